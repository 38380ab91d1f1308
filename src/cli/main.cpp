// The fdpreserve executable: turns the command line into a call and an exit
// status.
#include <filesystem>
#include <iostream>
#include <vector>

#include "cli/command_line.h"
#include "io/process_guard.h"
#include "messages/messages.h"

#ifdef _WIN32
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <system_error>

#include "io/file_io.h"

namespace {

// Text is built as UTF-8, the encoding of display names and of the
// explanation on Windows. A console shows it only when it arrives as UTF-16
// through the console API; a redirected stream gets the UTF-8 bytes. The
// console's own code page is left alone, since it outlives the process.
// Returns false when the text could not be written.
bool write_text(DWORD handle_id, std::FILE* stream, const std::string& utf8) {
  if (utf8.empty()) return true;
  const HANDLE handle = GetStdHandle(handle_id);
  DWORD console_mode = 0;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &console_mode)) {
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    DWORD written = 0;
    return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  }
  // Through WriteFile, whose full disk reads as ENOSPC; the C runtime's
  // own write says EINVAL or EBADF. Line ends as the text mode of the C
  // runtime writes them.
  std::string text;
  text.reserve(utf8.size() + utf8.size() / 16);
  for (char c : utf8) {
    if (c == '\n') text += '\r';
    text += c;
  }
  errno = 0;
  const std::error_code error = fdpreserve::write_all(_fileno(stream), text);
  if (error) errno = error.value();
  return !error;
}

// Text kept until a flush, then written as write_text does: a flush of
// standard output is where its failure shows, while the report can still
// be cut back.
class TextBuffer final : public std::stringbuf {
 public:
  TextBuffer(DWORD handle_id, std::FILE* stream) : handle_id_(handle_id), stream_(stream) {}

 protected:
  int sync() override {
    const std::string text = str();
    str(std::string());
    return write_text(handle_id_, stream_, text) ? 0 : -1;
  }

 private:
  DWORD handle_id_;
  std::FILE* stream_;
};

}  // namespace

// The wide entry point (linked with -municode): the ANSI argv would turn
// every character outside the system code page into '?'.
int wmain(int argc, wchar_t** argv) {
  fdpreserve::set_message_locale(fdpreserve::locale_from_environment());
  fdpreserve::guard_process();
  const std::vector<std::filesystem::path> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  TextBuffer out_buffer(STD_OUTPUT_HANDLE, stdout);
  std::ostream out(&out_buffer);
  std::ostringstream err;
  int status = fdpreserve::run_command_line(arguments, out, err);
  errno = 0;
  if (!out.flush()) {
    const int error = errno != 0 ? errno : EIO;
    if (const int failed = fdpreserve::status_after_output_failure(arguments, status);
        failed != status) {
      err << "fdpreserve: "
          << fdpreserve::filled(
                 fdpreserve::tr("write error: {0}"),
                 {fdpreserve::reason(std::error_code(error, std::generic_category()))})
          << '\n';
      status = failed;
    }
  }
  write_text(STD_ERROR_HANDLE, stderr, err.str());
  return status;
}

#else

int main(int argc, char** argv) {
  // Closed standard descriptors, a file-size limit, TERM, INT, HUP and
  // PIPE: see io/process_guard.h. The language first, which their messages
  // speak.
  fdpreserve::set_message_locale(fdpreserve::locale_from_environment());
  fdpreserve::guard_process();
  const std::vector<std::filesystem::path> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return fdpreserve::run_command_line(arguments, std::cout, std::cerr);
}

#endif
