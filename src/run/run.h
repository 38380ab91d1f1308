// One run of the tool, from input bytes to report bytes: read the
// decomposition section and the dependency section, echo every consumed line
// to the report before parsing it, test preservation, write the verdict.
#ifndef FDPRESERVE_RUN_RUN_H_
#define FDPRESERVE_RUN_RUN_H_

#include <optional>
#include <string>

#include "attributes/containers.h"
#include "format/verdict.h"
#include "io/byte_io.h"
#include "messages/messages.h"
#include "run/input_lines.h"
#include "run/intake.h"
#include "run/report_writer.h"
#include "run/run_accounts.h"
#include "run/run_options.h"

namespace fdpreserve {

// Names of the two files, used only in messages, which call a standard
// stream by its name: "cannot read standard input", "(standard input):3".
struct RunNames {
  std::string input;
  std::string report;
  bool standard_input = false;   // then `input` is not shown
  bool standard_output = false;  // then `report` is not shown

  // "input file 'in.txt'" or "standard input", in the messages' language.
  std::string input_file() const {
    return standard_input ? std::string(tr("standard input"))
                          : filled(tr("input file '{0}'"), {input});
  }
  // "report file 'r.txt'" or "standard output", in the messages' language.
  std::string report_file() const {
    return standard_output ? std::string(tr("standard output"))
                           : filled(tr("report file '{0}'"), {report});
  }
  // What comes before ":LINE" where a message names a line of the input.
  std::string input_place() const {
    return standard_input ? std::string(tr("(standard input)")) : input;
  }
};

// What stopped a run; each kind has a message of its own.
enum class ErrorKind {
  none,
  input_open,       // the input cannot be opened
  input_read,       // reading the input failed midway
  input_changed,    // the input changed size while it was read
  report_is_input,  // the report path names the input file
  report_create,    // the report cannot be created, opened or emptied
  report_in_use,    // another run holds the report's lock
  report_write,     // writing, flushing or closing the report failed
  dependency_line,  // a dependency line has no "->"
  warnings,         // RunOptions::strict, and the input has warnings
  out_of_memory,
  output_write,  // what follows the verdict (the explanation) could not be written
};

// What a run found: either the verdict that was written, or why the run
// stopped, its kind and a one-line message without the program name; and
// what the options asked it to record. A run that stops writes no verdict;
// the report keeps the lines written before, and the records hold what was
// found up to there.
struct RunResult {
  std::optional<Verdict> verdict;
  ErrorKind kind = ErrorKind::none;
  std::string error;
  InputWarnings warnings = {};  // when RunOptions::warnings
  InputLines lines = {};        // when RunOptions::lines or RunOptions::accounts
  // When RunOptions::accounts, once the run reached its verdict; kept when
  // the report then fails to close.
  std::optional<RunAccounts> accounts = {};

  bool ok() const { return verdict.has_value(); }
};

// What a caller writes elsewhere about a run that reaches its verdict (the
// warnings, the explanation), in two steps around the verdict line, so that
// the report holds a verdict only once all of it is out.
class VerdictSequel {
 public:
  virtual ~VerdictSequel() = default;
  // Called with the result once the verdict is known and before its line
  // is written: everything that needs memory is made here. What it throws
  // ends the run with no verdict, as running out of memory does.
  virtual void prepare(const RunResult& result) = 0;
  // Called once the verdict line is in the report, before the report is
  // closed (see run_files). An error takes the verdict line back.
  virtual std::error_code deliver() = 0;
};

// Reads the input, writes the report and returns what the run found.
// Running out of memory ends the run like any other failure, with what was
// recorded before it. The report is the same whatever the options record.
// `sequel`, when given, is prepared before the verdict line is written.
RunResult run_report(ByteSource& input, ByteSink& report, const RunNames& names,
                     const RunOptions& options = {}, VerdictSequel* sequel = nullptr);

}  // namespace fdpreserve

#endif  // FDPRESERVE_RUN_RUN_H_
