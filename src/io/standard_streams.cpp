/*
 * Supplies standard input as a byte source, picks the calls that write standard output, and tells
 * whether two files reached by different routes are one. On Windows, output bound for a console
 * passes through wide_text() and console_write(); elsewhere the caller's table is returned
 * unchanged. The sameness checks reduce each stream or path to an Identity and compare the two, so
 * a pipe or a missing file, having none, equals nothing. They must run before the report is
 * created, which empties it.
 */
#include "io/standard_streams.h"

#include <sys/stat.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "io/file_io.h"

namespace fdpreserve {

namespace {

std::FILE* file_of(StandardStream stream) {
  return stream == StandardStream::input ? stdin : stdout;
}

#ifdef _WIN32

struct Identity {
  ULONGLONG volume = 0;
  FILE_ID_128 id{};
};

// The 128-bit file id: GetFileInformationByHandle fails on inherited
// standard handles under wine, this query does not.
bool identity_of(HANDLE handle, Identity& identity) {
  FILE_ID_INFO information{};
  FILE_BASIC_INFO basic{};
  // Pipes and consoles are turned away before any file query, and `identity` is written only once
  // every check has passed.
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
      (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      !GetFileInformationByHandleEx(handle, FileIdInfo, &information, sizeof information)) {
    return false;
  }
  identity = {information.VolumeSerialNumber, information.FileId};
  return true;
}

#endif

}  // namespace

StandardInput::StandardInput() {
#ifdef _WIN32
  // Text mode would turn CR LF into LF and end the input at a Ctrl-Z byte.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
}

std::size_t StandardInput::read(std::span<char> buffer, std::error_code& error) {
  // A value left by an earlier call must not pass for the reason of this failure.
  errno = 0;
  const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), stdin);
  // Bytes read before a failure are returned without an error; the stream's error flag stays set,
  // so a later call that gets nothing reports it.
  if (count == 0 && std::ferror(stdin)) error = last_system_error();
  return count;
}

int standard_output_descriptor() {
#ifdef _WIN32
  return _fileno(stdout);
#else
  return fileno(stdout);
#endif
}

#ifdef _WIN32

namespace {

// Windows' code page for ISO 8859-2.
constexpr UINT kIso8859_2CodePage = 28592;

// The bytes as UTF-16: UTF-8 when they are, else ISO 8859-2, which maps
// every byte. Empty when neither conversion is there.
std::wstring wide_text(const char* bytes, int size) {
  // Strict UTF-8 has to come first: a lone byte F5 fails there and becomes U+0151 through ISO
  // 8859-2, which would also accept UTF-8 text, as wrong characters.
  for (const auto& [code_page, flags] : {std::pair<UINT, DWORD>{CP_UTF8, MB_ERR_INVALID_CHARS},
                                         std::pair<UINT, DWORD>{kIso8859_2CodePage, 0}}) {
    const int wide_size = MultiByteToWideChar(code_page, flags, bytes, size, nullptr, 0);
    if (wide_size == 0) continue;
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    MultiByteToWideChar(code_page, flags, bytes, size, wide.data(), wide_size);
    return wide;
  }
  return {};
}

// A write of report bytes to the console, as its characters. The console
// takes at most so many characters a call, and a call never ends between
// the two halves of a surrogate pair.
std::int64_t console_write(int descriptor, const char* bytes, std::size_t size) {
  constexpr std::size_t kLargestCall = 1 << 30;
  constexpr std::size_t kConsoleChunk = 16 * 1024;
  const int count = static_cast<int>(std::min(size, kLargestCall));
  const std::wstring wide = wide_text(bytes, count);
  if (wide.empty()) {
    errno = EILSEQ;
    return -1;
  }
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  for (std::size_t at = 0; at < wide.size();) {
    std::size_t chunk = std::min(wide.size() - at, kConsoleChunk);
    // With 20000 units and a high surrogate at index 16383, this call sends 16383 units and the
    // pair opens the next one.
    if (at + chunk < wide.size() && IS_HIGH_SURROGATE(wide[at + chunk - 1])) --chunk;
    DWORD written = 0;
    // Success with nothing written counts as a failure, or the loop would never end.
    if (!WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(chunk), &written, nullptr) ||
        written == 0) {
      errno = EIO;
      return -1;
    }
    at += written;
  }
  // Counted in bytes, as the caller advances: a two-byte UTF-8 letter is one UTF-16 unit but
  // counts 2.
  return count;
}

}  // namespace

const FileCalls& standard_output_calls(const FileCalls& calls) {
  const FileCalls& system = system_file_calls();
  // Static, because FileSink keeps a reference to its table.
  static const FileCalls console{system.read, console_write, system.truncate, system.close};
  DWORD mode = 0;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(standard_output_descriptor()));
  // Compared by address, so a test's own table is never replaced; GetConsoleMode fails on files
  // and pipes.
  if (&calls != &system || !GetConsoleMode(handle, &mode)) return calls;
  return console;
}

#else

const FileCalls& standard_output_calls(const FileCalls& calls) { return calls; }

#endif

namespace {

#ifdef _WIN32
bool identity_of(StandardStream stream, Identity& identity) {
  return identity_of(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file_of(stream)))), identity);
}

// Wine reports volume 0 for inherited handles; the file id still decides.
bool operator==(const Identity& a, const Identity& b) {
  return (a.volume == b.volume || a.volume == 0 || b.volume == 0) &&
         std::memcmp(a.id.Identifier, b.id.Identifier, sizeof a.id.Identifier) == 0;
}
#else
using Identity = struct stat;

bool is_regular(const Identity& identity) { return S_ISREG(identity.st_mode); }

bool identity_of(StandardStream stream, Identity& identity) {
  return fstat(fileno(file_of(stream)), &identity) == 0 && is_regular(identity);
}

// Inode numbers are unique only within one device.
bool operator==(const Identity& a, const Identity& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
#endif

}  // namespace

bool is_same_file(StandardStream stream, const std::filesystem::path& path) {
  Identity open{};
  if (!identity_of(stream, open)) return false;
  Identity named{};
#ifdef _WIN32
  // Access 0 asks for no right to the contents; backup semantics let a directory open, which
  // identity_of() then refuses.
  const HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool known = identity_of(handle, named);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
#else
  // stat follows symbolic links, so a link to the stream's file counts as that file.
  const bool known = stat(path.c_str(), &named) == 0 && is_regular(named);
#endif
  return known && open == named;
}

// True for `< a >> a`; false when both are the same terminal, which has no identity here.
bool standard_streams_are_one_file() {
  Identity input{};
  Identity output{};
  return identity_of(StandardStream::input, input) && identity_of(StandardStream::output, output) &&
         input == output;
}

}  // namespace fdpreserve
