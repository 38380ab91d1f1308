#include "run/file_run.h"

#include <cstdint>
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

// Around the caller's sequel: the report's signal cut stays before the
// verdict line, and where that line begins is kept to take it back.
class HeldVerdict final : public VerdictSequel {
 public:
  HeldVerdict(FileSink& report, VerdictSequel* sequel) : report_(report), sequel_(sequel) {}

  void prepare(const RunResult& result) override {
    if (sequel_ != nullptr) sequel_->prepare(result);
    report_.hold_cut();
    verdict_start_ = report_.size();
  }
  std::error_code deliver() override {
    return sequel_ != nullptr ? sequel_->deliver() : std::error_code();
  }
  std::uint64_t verdict_start() const { return verdict_start_; }

 private:
  FileSink& report_;
  VerdictSequel* sequel_;
  std::uint64_t verdict_start_ = 0;
};

// The run once both files are open. Its one return is of one named
// result, which the caller's takes the place of: once the verdict is out, no
// copy or move of the result, which could run out of memory, follows.
RunResult run_opened(ByteSource& input, FileSink& report, const RunNames& names,
                     const RunOptions& options, VerdictSequel* sequel) {
  HeldVerdict held(report, sequel);
  RunResult result = run_report(input, report, names, options, &held);
  if (!result.ok()) {
    // Nothing to add.
  } else if (std::error_code sequel_error = held.deliver()) {
    // Without what follows it, the verdict does not stand: it goes again.
    report.take_back(held.verdict_start());
    result.verdict.reset();
    result.kind = ErrorKind::output_write;
    result.error = filled(tr("write error: {0}"), {reason(sequel_error)});
  } else if (std::error_code close_error = report.close()) {
    // The verdict does not stand; what the run found before it does.
    result.verdict.reset();
    result.kind = ErrorKind::report_write;
    result.error = filled(tr("cannot write {0}: {1}"), {names.report_file(), reason(close_error)});
  }
  return result;
}

RunResult run_files_or_throw(const std::filesystem::path& input_path,
                             const std::filesystem::path& report_path, const RunOptions& options,
                             const FileCalls& calls, VerdictSequel* sequel) {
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
                     filled(tr("cannot open {0}: {1}"), {names.input_file(), reason(error)}));
    }
  }
  if (report_is_input(input_path, report_path)) {
    return failure(
        ErrorKind::report_is_input,
        filled(names.standard_input ? tr("{0} is the file of {1}; refusing to overwrite it")
                                    : tr("{0} is the {1}; refusing to overwrite it"),
               {names.report_file(), names.input_file()}));
  }
  // Standard output, when it is a regular file, is cut back as a named
  // report is.
  const bool to_stdout = is_standard_stream(report_path);
  std::unique_ptr<FileSink> report =
      to_stdout ? FileSink::adopt(standard_output_descriptor(), error, standard_output_calls(calls))
                : FileSink::create(report_path, error, calls);
  if (!report) {
    return failure(
        error == report_in_use_error() ? ErrorKind::report_in_use : ErrorKind::report_create,
        filled(to_stdout ? tr("cannot write {0}: {1}") : tr("cannot create {0}: {1}"),
               {names.report_file(), reason(error)}));
  }
  report->guard();
  return run_opened(*input, *report, names, options, sequel);
}

}  // namespace

RunResult run_files(const std::filesystem::path& input, const std::filesystem::path& report,
                    const RunOptions& options, const FileCalls& calls, VerdictSequel* sequel) {
  try {
    return run_files_or_throw(input, report, options, calls, sequel);
  } catch (const std::bad_alloc&) {
    // A name or line too long for one string (length_error) is the same failure.
    return failure(ErrorKind::out_of_memory, std::string(tr("out of memory")));
  } catch (const std::length_error&) {
    return failure(ErrorKind::out_of_memory, std::string(tr("out of memory")));
  }
}

}  // namespace fdpreserve
