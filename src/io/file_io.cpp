#include "io/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <windows.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>

#include "io/process_guard.h"

namespace fdpreserve {

std::error_code last_system_error() {
  return errno ? std::error_code(errno, std::generic_category())
               : std::make_error_code(std::errc::io_error);
}

namespace {

#ifdef _WIN32
using FileStatus = struct _stat64;
int file_status(int descriptor, FileStatus& status) { return _fstat64(descriptor, &status); }
bool is_regular(const FileStatus& status) { return (status.st_mode & _S_IFMT) == _S_IFREG; }
bool is_directory(const FileStatus& status) { return (status.st_mode & _S_IFMT) == _S_IFDIR; }

// The CRT takes an unsigned int count; larger requests move in parts.
constexpr std::size_t kLargestCall = INT_MAX;

std::int64_t system_read(int descriptor, char* bytes, std::size_t size) {
  return _read(descriptor, bytes, static_cast<unsigned>(std::min(size, kLargestCall)));
}
// WriteFile itself rather than _write: the C runtime reports a write that
// filled the disk as a failure of the whole, with errno EINVAL, and hides
// how many bytes went out.
std::int64_t system_write(int descriptor, const char* bytes, std::size_t size) {
  DWORD written = 0;
  if (WriteFile(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)), bytes,
                static_cast<DWORD>(std::min(size, kLargestCall)), &written, nullptr)) {
    return written;
  }
  switch (GetLastError()) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION:
      errno = EACCES;
      break;
    default:
      errno = EIO;
  }
  return -1;
}
int system_truncate(int descriptor, std::uint64_t size) {
  errno = _chsize_s(descriptor, static_cast<__int64>(size));
  return errno == 0 ? 0 : -1;
}
int system_close(int descriptor) { return _close(descriptor); }

int open_descriptor(const std::filesystem::path& path, bool for_writing) {
  int descriptor = -1;
  const int flags = for_writing ? _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT
                                : _O_RDONLY | _O_BINARY | _O_NOINHERIT;
  errno = _wsopen_s(&descriptor, path.c_str(), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE);
  return errno == 0 ? descriptor : -1;
}

// Windows locks are mandatory: a locked byte cannot be read by anyone else.
// So the lock covers one byte far beyond any report, as SQLite does, and a
// viewer can still read the report while the run writes it.
bool lock_is_held_elsewhere(int descriptor) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  OVERLAPPED place{};
  place.Offset = 0xFFFFFFFE;
  place.OffsetHigh = 0x7FFFFFFF;
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) {
    return false;
  }
  return GetLastError() == ERROR_LOCK_VIOLATION;
}
int duplicate(int descriptor) { return _dup(descriptor); }
std::int64_t seek_position(int descriptor) { return _lseeki64(descriptor, 0, SEEK_CUR); }
// The C runtime keeps its append flag to itself; the position decides.
bool appends(int) { return false; }
#else
using FileStatus = struct stat;
int file_status(int descriptor, FileStatus& status) { return fstat(descriptor, &status); }
bool is_regular(const FileStatus& status) { return S_ISREG(status.st_mode); }
bool is_directory(const FileStatus& status) { return S_ISDIR(status.st_mode); }

std::int64_t system_read(int descriptor, char* bytes, std::size_t size) {
  return ::read(descriptor, bytes, size);
}
std::int64_t system_write(int descriptor, const char* bytes, std::size_t size) {
  return ::write(descriptor, bytes, size);
}
int system_truncate(int descriptor, std::uint64_t size) {
  return ftruncate(descriptor, static_cast<off_t>(size));
}
int system_close(int descriptor) { return ::close(descriptor); }

int open_descriptor(const std::filesystem::path& path, bool for_writing) {
  return ::open(path.c_str(), for_writing ? O_WRONLY | O_CREAT | O_CLOEXEC : O_RDONLY | O_CLOEXEC,
                0666);
}

// An advisory lock: it keeps out a second run of the tool, nothing else. A
// file system without locks gets no lock rather than no report.
bool lock_is_held_elsewhere(int descriptor) {
  while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return errno == EWOULDBLOCK;
  }
  return false;
}
int duplicate(int descriptor) { return fcntl(descriptor, F_DUPFD_CLOEXEC, 0); }
std::int64_t seek_position(int descriptor) { return lseek(descriptor, 0, SEEK_CUR); }
bool appends(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFL);
  return flags >= 0 && (flags & O_APPEND) != 0;
}
#endif

const FileCalls kSystemFileCalls{system_read, system_write, system_truncate, system_close};

}  // namespace

const FileCalls& system_file_calls() { return kSystemFileCalls; }

std::unique_ptr<FileSource> FileSource::open(const std::filesystem::path& path,
                                             std::error_code& error, const FileCalls& calls) {
  errno = 0;
  const int descriptor = open_descriptor(path, false);
  if (descriptor < 0) {
    error = last_system_error();
    return nullptr;
  }
  FileStatus status{};
  if (file_status(descriptor, status) != 0 || is_directory(status)) {
    error = is_directory(status) ? std::make_error_code(std::errc::is_a_directory)
                                 : last_system_error();
    calls.close(descriptor);
    return nullptr;
  }
  const std::int64_t size = is_regular(status) ? static_cast<std::int64_t>(status.st_size) : -1;
  return std::unique_ptr<FileSource>(new FileSource(descriptor, size, calls));
}

FileSource::~FileSource() { calls_.close(descriptor_); }

std::size_t FileSource::read(std::span<char> buffer, std::error_code& error) {
  for (;;) {
    errno = 0;
    const std::int64_t count = calls_.read(descriptor_, buffer.data(), buffer.size());
    if (count > 0) {
      bytes_read_ += count;
      return static_cast<std::size_t>(count);
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      error = last_system_error();
    } else if (size_at_open_ >= 0) {
      FileStatus status{};
      if (bytes_read_ < size_at_open_ || file_status(descriptor_, status) != 0 ||
          static_cast<std::int64_t>(status.st_size) != size_at_open_) {
        error = input_changed_error();
      }
    }
    return 0;
  }
}

std::unique_ptr<FileSink> FileSink::create(const std::filesystem::path& path,
                                           std::error_code& error, const FileCalls& calls) {
  errno = 0;
  const int descriptor = open_descriptor(path, true);
  if (descriptor < 0) {
    error = last_system_error();
    return nullptr;
  }
  const auto give_up = [&](std::error_code reason) {
    error = reason;
    calls.close(descriptor);
    return nullptr;
  };
  FileStatus status{};
  if (file_status(descriptor, status) != 0) return give_up(last_system_error());
  // Devices (/dev/null and its links, /dev/stdout on a pipe) are shared by
  // right: only a regular file is locked, and emptied.
  const bool regular = is_regular(status);
  if (regular && lock_is_held_elsewhere(descriptor)) return give_up(report_in_use_error());
  // Only now, under the lock, may the old report go.
  errno = 0;
  if (regular && calls.truncate(descriptor, 0) != 0) return give_up(last_system_error());
  return std::unique_ptr<FileSink>(new FileSink(descriptor, regular, true, 0, calls));
}

std::unique_ptr<FileSink> FileSink::adopt(int descriptor, std::error_code& error,
                                          const FileCalls& calls) {
  errno = 0;
  FileStatus status{};
  if (file_status(descriptor, status) != 0) {
    error = last_system_error();
    return nullptr;
  }
  std::uint64_t start = 0;
  bool at_end = false;
  if (is_regular(status)) {
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const std::int64_t position = seek_position(descriptor);
    // Written at its end, the file can be cut back to its size; written
    // over the middle (1<>file), the bytes after it would go as well.
    at_end = appends(descriptor) || (position >= 0 && static_cast<std::uint64_t>(position) == size);
    start = size;
  }
  return std::unique_ptr<FileSink>(new FileSink(descriptor, at_end, false, start, calls));
}

FileSink::FileSink(int descriptor, bool regular, bool owned, std::uint64_t start,
                   const FileCalls& calls)
    : descriptor_(descriptor),
      regular_(regular),
      owned_(owned),
      calls_(calls),
      written_(start),
      flushed_(start),
      last_line_start_(start) {
  buffer_.reserve(kBufferSize);
}

FileSink::~FileSink() {
  if (descriptor_ < 0) return;
  // Not closed: a verdict, held behind the cut point, does not stand.
  if (regular_ && cut_held_ && flushed_ != held_size_) {
    calls_.truncate(descriptor_, held_size_);
  } else if (regular_ && written_ != flushed_) {
    calls_.truncate(descriptor_, flushed_);
  }
  stop_guard();
  if (owned_) calls_.close(descriptor_);
}

void FileSink::guard() {
  if (!regular_ || descriptor_ < 0) return;
  guarded_ = true;
  guard_report(descriptor_, flushed_);
}

void FileSink::hold_cut() {
  cut_held_ = true;
  held_size_ = flushed_;
}

void FileSink::stop_guard() {
  if (guarded_) unguard_report();
  guarded_ = false;
}

std::error_code FileSink::take_back(std::uint64_t size) {
  if (!failure_ && (!regular_ || descriptor_ < 0)) {
    failure_ = std::make_error_code(std::errc::not_supported);
  }
  if (failure_) return failure_;
  errno = 0;
  if (calls_.truncate(descriptor_, size) != 0) {
    failure_ = last_system_error();
    return failure_;
  }
  buffer_.clear();
  written_ = flushed_ = last_line_start_ = size;
  if (guarded_) move_report_cut(size);
  return {};
}

std::error_code FileSink::write_through(std::string_view bytes) {
  return write_all(descriptor_, bytes, calls_, &written_);
}

std::error_code FileSink::fail(std::error_code error) {
  // The system keeps what it accepted of a failed write (a full disk takes
  // the bytes that fit): those bytes are the start of a line, and go. The
  // cut is made even when no byte was counted: a write layer may report a
  // short write as a failure of the whole.
  if (regular_) {
    calls_.truncate(descriptor_, flushed_);
    written_ = flushed_;
  }
  failure_ = error;
  return error;
}

std::error_code FileSink::write(std::string_view bytes) {
  if (failure_) return failure_;
  if (buffer_.size() + bytes.size() <= kBufferSize) {
    buffer_.append(bytes);
    return {};
  }
  if (std::error_code error = write_through(buffer_)) return fail(error);
  buffer_.clear();
  if (bytes.size() <= kBufferSize) {
    buffer_.append(bytes);
    return {};
  }
  if (std::error_code error = write_through(bytes)) return fail(error);
  return {};
}

std::error_code FileSink::flush() {
  if (failure_) return failure_;
  if (written_ == flushed_ && buffer_.empty()) return {};  // no new line to mark
  if (std::error_code error = write_through(buffer_)) return fail(error);
  buffer_.clear();
  last_line_start_ = flushed_;
  flushed_ = written_;
  if (guarded_ && !cut_held_) move_report_cut(flushed_);
  return {};
}

std::error_code FileSink::close() {
  if (descriptor_ < 0) {
    return failure_ ? failure_ : std::make_error_code(std::errc::bad_file_descriptor);
  }
  if (!failure_) flush();  // on a failure, fail() has cut the file back already
  const int descriptor = std::exchange(descriptor_, -1);
  if (!failure_) {
    errno = 0;
    const int probe = duplicate(descriptor);
    if (probe < 0) {
      failure_ = last_system_error();
    } else if (calls_.close(probe) != 0) {
      failure_ = last_system_error();
      if (regular_) calls_.truncate(descriptor, last_line_start_);
    }
  }
  // Past the first close nothing can be taken back.
  if (guarded_ && !failure_) {
    guarded_ = false;
    release_report();
  }
  stop_guard();
  errno = 0;
  if (owned_ && calls_.close(descriptor) != 0 && !failure_) failure_ = last_system_error();
  return failure_;
}

std::error_code write_all(int descriptor, std::string_view bytes, const FileCalls& calls,
                          std::uint64_t* written) {
  while (!bytes.empty()) {
    errno = 0;
    const std::int64_t count = calls.write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    // A write that moves nothing and reports nothing would repeat forever.
    if (count <= 0) {
      const std::error_code error =
          count < 0 ? last_system_error() : std::make_error_code(std::errc::io_error);
      note_write_error(error);
      return error;
    }
    if (written != nullptr) *written += static_cast<std::uint64_t>(count);
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return {};
}

bool is_same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

std::string display_name(const std::filesystem::path& path) {
#ifdef _WIN32
  // UTF-8, whatever the code page. Windows names may hold unpaired
  // surrogates; this conversion shows them as U+FFFD where path::u8string()
  // would throw.
  const std::wstring& wide = path.native();
  const int wide_size = static_cast<int>(wide.size());
  std::string utf8(
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, utf8.data(),
                      static_cast<int>(utf8.size()), nullptr, nullptr);
  return utf8;
#else
  return path.string();
#endif
}

}  // namespace fdpreserve
