// One run from an input file to a report file: opening both, the checks
// that keep the input and another run's report safe, and the close that
// decides whether the verdict stands. An input or report named "-" is
// standard input or standard output.
#ifndef FDPRESERVE_RUN_FILE_RUN_H_
#define FDPRESERVE_RUN_FILE_RUN_H_

#include <filesystem>

#include "io/file_io.h"
#include "run/run.h"

namespace fdpreserve {

// Runs the input file and writes the report file, as run_report says. On
// any failure the result names its kind and says why in one line; the
// report then holds whole lines only and no verdict (see FileSink for the
// one exception, a failed final close). Running out of memory is a failure
// like the others. A report on standard output that is a regular file gets
// the same promise; a pipe or a device keeps what it took.
//
// `sequel` is prepared before the verdict line is written and delivered
// after it, before the report is closed; when its delivery fails, the
// verdict line is cut away again and the run fails with
// ErrorKind::output_write. While the run writes the report, a signal
// handled by guard_process() cuts it back to whole lines and no verdict.
RunResult run_files(const std::filesystem::path& input, const std::filesystem::path& report,
                    const RunOptions& options = kToolRun,
                    const FileCalls& calls = system_file_calls(), VerdictSequel* sequel = nullptr);

}  // namespace fdpreserve

#endif  // FDPRESERVE_RUN_FILE_RUN_H_
