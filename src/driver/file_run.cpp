/*
 * Performs one run from input file to report file and turns each failure into a RunResult with a
 * kind and a message. The order of the steps protects the user's files: the input is opened and
 * compared with the report path before the report is created, so a missing input or a swapped-in
 * same file leaves an existing report as it was. run_files wraps this sequence only to turn memory
 * failures into results.
 */
#include "driver/file_run.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace fdpreserve {

namespace {

RunResult failure(ErrorKind kind, std::string message) {
  return RunResult{std::nullopt, kind, std::move(message)};
}

RunResult run_files_or_throw(const std::filesystem::path& input_path,
                             const std::filesystem::path& report_path, PreservationTest preserves,
                             const FileCalls& calls) {
  // Built before any file is touched, so running out of memory here leaves the report as it was.
  const RunNames names{display_name(input_path), display_name(report_path)};
  std::error_code error;
  std::unique_ptr<FileSource> input = FileSource::open(input_path, error, calls);
  if (!input) {
    return failure(ErrorKind::input_open,
                   "cannot open input file '" + names.input + "': " + error.message());
  }
  // Creating the report empties it: check first that this cannot destroy the input.
  if (is_same_file(input_path, report_path)) {
    return failure(ErrorKind::report_is_input, "report file '" + names.report +
                                                   "' is the input file '" + names.input +
                                                   "'; refusing to overwrite it");
  }
  std::unique_ptr<FileSink> report = FileSink::create(report_path, error, calls);
  if (!report) {
    return failure(
        error == report_in_use_error() ? ErrorKind::report_in_use : ErrorKind::report_create,
        "cannot create report file '" + names.report + "': " + error.message());
  }
  RunResult result = run_report(*input, *report, names, kPlatformLineEnd, preserves);
  // The first error wins: the report is then closed by its destructor, and a further error from
  // closing is not reported.
  if (!result.ok()) return result;
  // Buffered bytes may fail to reach the file only now, so the result counts as a success only
  // after the close.
  if (std::error_code close_error = report->close()) {
    return failure(ErrorKind::report_write,
                   "cannot write report file '" + names.report + "': " + close_error.message());
  }
  return result;
}

}  // namespace

RunResult run_files(const std::filesystem::path& input, const std::filesystem::path& report,
                    PreservationTest preserves, const FileCalls& calls) {
  try {
    // When an exception leaves this call, unwinding has already closed both files, and the report
    // keeps whatever reached it.
    return run_files_or_throw(input, report, preserves, calls);
  } catch (const std::bad_alloc&) {
    // A name or line too long for one string (length_error) is the same failure.
    return failure(ErrorKind::out_of_memory, "out of memory");
  } catch (const std::length_error&) {
    return failure(ErrorKind::out_of_memory, "out of memory");
  }
}

}  // namespace fdpreserve
