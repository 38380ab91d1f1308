// What a run is asked to do beside writing the report: what it records in
// its result, and how it takes the lines in. The run records only what is
// asked for, so a plain run pays for nothing it does not show.
#ifndef FDPRESERVE_RUN_RUN_OPTIONS_H_
#define FDPRESERVE_RUN_RUN_OPTIONS_H_

#include <cstddef>

#include "attributes/containers.h"
#include "format/verdict.h"
#include "run/input_warning.h"
#include "run/report_writer.h"

namespace fdpreserve {

// A test that decides the verdict in place of the tool's engine, so that
// benchmarks can run the same sequence with another engine, or with none.
using PreservationTest = bool (*)(const Decomposition&, const DependencyTable&);

// Whether the lines are parsed and analysed on a second thread while the
// next ones are read and echoed. The report and the result are the same
// either way; with one thread, allocations come in the same order at every
// run, which the tests that fail each one in turn need.
enum class RunThreads { one, two };

struct RunOptions {
  LineEnd line_end = kPlatformLineEnd;
  // The encoding of the verdict line; with `warnings`, also which mismatch
  // of the input's encoding is warned about: a UTF-8 input under an
  // ISO 8859-2 verdict, or an input that is not UTF-8 under a UTF-8 one.
  ReportEncoding report_encoding = ReportEncoding::iso8859_2;
  RunThreads threads = RunThreads::one;
  // Whether the input is checked for warnings (RunResult::warnings), and
  // how many of them are kept in full; the rest are only counted.
  bool warnings = false;
  std::size_t warnings_kept = InputWarnings::kAll;
  // Whether a warning is an error: with `warnings`, a run whose input has
  // any ends with ErrorKind::warnings before the verdict would be written.
  bool strict = false;
  // Hears each warning kept, as it is found, so that it can be shown while
  // the run goes on; the result keeps the records all the same. Called on
  // the intake's thread while lines are taken in, and on the calling thread
  // once they are all in, never on both at once.
  WarningSink* warning_sink = nullptr;
  // Whether the result holds a record of every line (RunResult::lines).
  bool lines = false;
  // Whether the result holds the engine's account of every dependency
  // (RunResult::accounts), and so the record of every line too, which maps
  // each line to its account; without `lines`, the record keeps no text.
  // The verdict is then the accounts' own.
  bool accounts = false;
  // Decides the verdict instead of the tool's engine, from the containers;
  // null for the engine. Not with the accounts, which are the engine's.
  PreservationTest test = nullptr;
};

// The tool's own runs: the lines taken in on a second thread.
inline constexpr RunOptions kToolRun{.threads = RunThreads::two};

}  // namespace fdpreserve

#endif  // FDPRESERVE_RUN_RUN_OPTIONS_H_
