#include "cli/command_line.h"

#include <cerrno>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "io/process_guard.h"
#include "report/explanation_text.h"
#include "report/warning_text.h"
#include "run/file_run.h"

namespace fdpreserve {

namespace {

int report_error(std::ostream& err, const std::string& message) {
  // A reader that went away ends the process as SIGPIPE would have.
  end_if_pipe_broken();
  err << "fdpreserve: " << message << '\n';
  return kExitFailure;
}

int usage_error(std::ostream& err, const std::string& message) {
  err << "fdpreserve: " << message << "\nTry 'fdpreserve --help' for more information.\n";
  return kExitUsage;
}

// Writes `text` to `out` and flushes it. The reason of a failure is the
// errno of the write that failed: the stream makes no call after it.
std::error_code write_out(std::ostream& out, std::string_view text) {
  errno = 0;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (out) return {};
  const std::error_code error = errno ? std::error_code(errno, std::generic_category())
                                      : std::make_error_code(std::errc::io_error);
  note_write_error(error);
  return error;
}

// Writes `text` and turns a failure into a message and status 1, as
// coreutils do for a full disk or a closed pipe.
int write_checked(std::ostream& out, std::ostream& err, std::string_view text) {
  const std::error_code error = write_out(out, text);
  return error ? report_error(err, "write error: " + error.message()) : kExitSuccess;
}

// The warnings and the explanation of a run that reaches its verdict, made
// before the verdict line is written and written before the report is
// closed, so that running out of memory for them, or a full or closed
// standard output, leaves no verdict in the report.
class ShownSequel final : public VerdictSequel {
 public:
  ShownSequel(std::ostream& out, std::ostream& err, const std::string& input_name, bool warnings)
      : out_(out), err_(err), input_name_(input_name), warnings_(warnings) {}

  void prepare(const RunResult& result) override {
    const auto warnings = [&](std::ostream& text) {
      write_warnings(text, result.warnings, input_name_);
    };
    if (warnings_) warnings_text_ = made(warnings);
    if (result.accounts)
      explanation_ = made([&](std::ostream& text) { write_explanation(text, result); });
  }
  std::error_code deliver() override {
    delivered_ = true;
    // Standard error's own failures are not the run's (coreutils ignore them too).
    err_ << warnings_text_ << std::flush;
    return explanation_.empty() ? std::error_code() : write_out(out_, explanation_);
  }
  bool delivered() const { return delivered_; }

 private:
  // The text that `write` writes. A string stream that cannot grow drops
  // the rest of the text and only sets its state: that is running out of
  // memory too.
  template <typename Write>
  static std::string made(const Write& write) {
    std::ostringstream text;
    write(text);
    if (!text) throw std::bad_alloc();
    return std::move(text).str();
  }

  std::ostream& out_;
  std::ostream& err_;
  const std::string& input_name_;
  bool warnings_;
  std::string warnings_text_;
  std::string explanation_;
  bool delivered_ = false;
};

void warn_about_ignored_operands(const CommandLine& command, std::ostream& err) {
  if (command.quiet || command.ignored_operands.empty()) return;
  err << "fdpreserve: warning: ignoring extra operand"
      << (command.ignored_operands.size() == 1 ? " " : "s ");
  const char* separator = "";
  for (const std::string& operand : command.ignored_operands) {
    err << separator << '\'' << operand << '\'';
    separator = ", ";
  }
  err << '\n';
}

}  // namespace

int run_command_line(const std::vector<std::filesystem::path>& arguments, std::ostream& out,
                     std::ostream& err) {
  // Copying the paths already allocates, so the whole run is inside the try.
  try {
    const CommandLine command = parse_command_line(arguments);
    switch (command.action) {
      case CommandLine::Action::help:
        return write_checked(out, err, kHelpText);
      case CommandLine::Action::version:
        return write_checked(out, err, kVersionText);
      case CommandLine::Action::usage_error:
        return usage_error(err, command.error);
      case CommandLine::Action::run:
        break;
    }
    warn_about_ignored_operands(command, err);
    RunOptions options = kToolRun;
    options.warnings = !command.quiet;
    options.warnings_kept = kShownWarnings;
    options.accounts = command.explain;
    // Named before the run, so that a run whose report is complete needs
    // no memory to say it has nothing to warn about.
    const std::string input_name = options.warnings ? display_name(command.input) : std::string();
    ShownSequel sequel(out, err, input_name, options.warnings);
    const RunResult result =
        run_files(command.input, command.report, options, system_file_calls(), &sequel);
    if (options.warnings && !sequel.delivered()) write_warnings(err, result.warnings, input_name);
    if (!result.ok()) return report_error(err, result.error);
    return kExitSuccess;
  } catch (const std::bad_alloc&) {
    // The report keeps the lines flushed before; it gets no verdict.
    err << "fdpreserve: out of memory\n";
    return kExitFailure;
  } catch (const std::length_error&) {
    // A name or line too long for one string is the same failure.
    err << "fdpreserve: out of memory\n";
    return kExitFailure;
  }
}

}  // namespace fdpreserve
