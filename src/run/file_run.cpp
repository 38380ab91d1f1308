#include "run/file_run.h"

#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "io/standard_streams.h"

namespace fdpreserve {

namespace {

RunResult failure(ErrorKind kind, std::string message) {
  return RunResult{std::nullopt, kind, std::move(message)};
}

// Creating the report empties it, and a report on standard output appended
// to the input would grow it while it is read: both are refused.
bool report_is_input(const std::filesystem::path& input, const std::filesystem::path& report) {
  const bool from_stdin = is_standard_stream(input);
  const bool to_stdout = is_standard_stream(report);
  if (from_stdin && to_stdout) return standard_streams_are_one_file();
  if (from_stdin) return is_same_file(StandardStream::input, report);
  if (to_stdout) return is_same_file(StandardStream::output, input);
  return is_same_file(input, report);
}

RunResult run_files_or_throw(const std::filesystem::path& input_path,
                             const std::filesystem::path& report_path, const RunOptions& options,
                             const FileCalls& calls) {
  const RunNames names{display_name(input_path), display_name(report_path),
                       is_standard_stream(input_path), is_standard_stream(report_path)};
  std::error_code error;
  std::unique_ptr<ByteSource> input;
  if (is_standard_stream(input_path)) {
    input = std::make_unique<StandardInput>();
  } else {
    input = FileSource::open(input_path, error, calls);
    if (!input) {
      return failure(ErrorKind::input_open,
                     "cannot open " + names.input_file() + ": " + error.message());
    }
  }
  if (report_is_input(input_path, report_path)) {
    return failure(ErrorKind::report_is_input,
                   names.report_file() + " is the " + (names.standard_input ? "file of " : "") +
                       names.input_file() + "; refusing to overwrite it");
  }
  std::optional<StandardOutput> standard_output;
  std::unique_ptr<FileSink> report_file;
  ByteSink* report = nullptr;
  if (is_standard_stream(report_path)) {
    report = &standard_output.emplace();
  } else {
    report_file = FileSink::create(report_path, error, calls);
    if (!report_file) {
      return failure(
          error == report_in_use_error() ? ErrorKind::report_in_use : ErrorKind::report_create,
          "cannot create " + names.report_file() + ": " + error.message());
    }
    report = report_file.get();
  }
  RunResult result = run_report(*input, *report, names, options);
  if (!result.ok()) return result;
  if (std::error_code close_error = report_file ? report_file->close() : report->flush()) {
    // The verdict does not stand; what the run found before it does.
    result.verdict.reset();
    result.kind = ErrorKind::report_write;
    result.error = "cannot write " + names.report_file() + ": " + close_error.message();
  }
  return result;
}

}  // namespace

RunResult run_files(const std::filesystem::path& input, const std::filesystem::path& report,
                    const RunOptions& options, const FileCalls& calls) {
  try {
    return run_files_or_throw(input, report, options, calls);
  } catch (const std::bad_alloc&) {
    // A name or line too long for one string (length_error) is the same failure.
    return failure(ErrorKind::out_of_memory, "out of memory");
  } catch (const std::length_error&) {
    return failure(ErrorKind::out_of_memory, "out of memory");
  }
}

}  // namespace fdpreserve
