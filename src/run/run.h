// One run of the tool, from input bytes to report bytes: read the
// decomposition section and the dependency section, echo every consumed line
// to the report before parsing it, test preservation, write the verdict.
#ifndef FDPRESERVE_RUN_RUN_H_
#define FDPRESERVE_RUN_RUN_H_

#include <optional>
#include <string>

#include "attributes/containers.h"
#include "engine/preservation.h"
#include "format/verdict.h"
#include "io/byte_io.h"
#include "run/intake.h"
#include "run/report_writer.h"
#include "run/run_observer.h"

namespace fdpreserve {

// Names of the two files, used only in error messages.
struct RunNames {
  std::string input;
  std::string report;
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
  out_of_memory,
};

// Either the verdict that was written, or why the run stopped: its kind and
// a one-line message without the program name. A run that stops writes no
// verdict; the report keeps the lines written before.
struct RunResult {
  std::optional<Verdict> verdict;
  ErrorKind kind = ErrorKind::none;
  std::string error;

  bool ok() const { return verdict.has_value(); }
};

// Whether the lines are parsed and analysed on a second thread while the
// next ones are read and echoed. The report, the observer's calls and the
// result are the same either way; with one thread, allocations come in the
// same order at every run, which the tests that fail each one in turn need.
enum class RunThreads { one, two };

// `observer`, when given, sees the lines and the outcome (warnings, the
// explanation); the report is the same with or without it.
RunResult run_report(ByteSource& input, ByteSink& report, const RunNames& names,
                     LineEnd line_end = kPlatformLineEnd,
                     PreservationTest preserves = preserves_dependencies,
                     RunObserver* observer = nullptr, RunThreads threads = RunThreads::one);

}  // namespace fdpreserve

#endif  // FDPRESERVE_RUN_RUN_H_
