// The fdpreserve executable: turns the command line into a call and an exit
// status.
#include <filesystem>
#include <iostream>
#include <vector>

#include "cli/command_line.h"

#ifdef _WIN32
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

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
  errno = 0;
  const bool written = std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
  return std::fflush(stream) == 0 && written;
}

}  // namespace

// The wide entry point (linked with -municode): the ANSI argv would turn
// every character outside the system code page into '?'.
int wmain(int argc, wchar_t** argv) {
  const std::vector<std::filesystem::path> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::ostringstream out;
  std::ostringstream err;
  int status = fdpreserve::run_command_line(arguments, out, err);
  if (!write_text(STD_OUTPUT_HANDLE, stdout, out.str())) {
    const int error = errno != 0 ? errno : EIO;
    if (const int failed = fdpreserve::status_after_output_failure(arguments, status);
        failed != status) {
      err << "fdpreserve: write error: " << std::strerror(error) << '\n';
      status = failed;
    }
  }
  write_text(STD_ERROR_HANDLE, stderr, err.str());
  return status;
}

#else

#include <csignal>

int main(int argc, char** argv) {
  // Past a file-size limit the kernel would kill the process with SIGXFSZ,
  // without a message and with half a line in the report; ignored, the write
  // fails with EFBIG and the run ends as on a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::filesystem::path> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return fdpreserve::run_command_line(arguments, std::cout, std::cerr);
}

#endif
