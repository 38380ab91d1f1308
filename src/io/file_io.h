// Files behind the byte source and sink interfaces, on plain descriptors in
// binary mode: the line reader and the report writer do the text-mode
// translation themselves, identically on every platform.
#ifndef FDPRESERVE_IO_FILE_IO_H_
#define FDPRESERVE_IO_FILE_IO_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "io/byte_io.h"

namespace fdpreserve {

// The reason of the system call that just failed. Not every C library sets
// errno for every failure, so there is a fallback.
std::error_code last_system_error();

// The system calls that move bytes, in one table, so that a test can make
// any single one of them fail. Each returns -1 and sets errno on failure, as
// the POSIX calls do; write and read may move fewer bytes than asked.
struct FileCalls {
  std::int64_t (*read)(int descriptor, char* bytes, std::size_t size);
  std::int64_t (*write)(int descriptor, const char* bytes, std::size_t size);
  int (*truncate)(int descriptor, std::uint64_t size);
  int (*close)(int descriptor);
};

// The operating system's own calls.
const FileCalls& system_file_calls();

class FileSource final : public ByteSource {
 public:
  // Opens an existing file for reading. A directory is refused here rather
  // than failing at the first read, so that no report gets created for it.
  static std::unique_ptr<FileSource> open(const std::filesystem::path& path, std::error_code& error,
                                          const FileCalls& calls = system_file_calls());
  ~FileSource() override;

  // At the end of a regular file, fails with input_changed_error() when
  // fewer bytes were read than the file held at open, or when its size has
  // changed since: the lines read may then never have been in the file.
  std::size_t read(std::span<char> buffer, std::error_code& error) override;

 private:
  FileSource(int descriptor, std::int64_t size_at_open, const FileCalls& calls)
      : descriptor_(descriptor), size_at_open_(size_at_open), calls_(calls) {}

  int descriptor_;
  std::int64_t size_at_open_;  // negative when the file is no regular file
  std::int64_t bytes_read_ = 0;
  const FileCalls& calls_;
};

// The report. It holds whole lines only: the bytes of a line go out with the
// flush that ends it, and when a write, a flush or the close fails, a regular
// file is cut back to the end of the last line flushed before. Bytes that
// reached a pipe or a device cannot be taken back.
class FileSink final : public ByteSink {
 public:
  // Bytes kept for the next flush before they are written through; a longer
  // line goes out in a write of its own.
  static constexpr std::size_t kBufferSize = 64 * 1024;

  // Opens the file, creating it when it does not exist, takes the lock that
  // keeps a second run off it, and only then empties it: a report that
  // another run is writing is refused with report_in_use_error() and left as
  // it is.
  static std::unique_ptr<FileSink> create(const std::filesystem::path& path, std::error_code& error,
                                          const FileCalls& calls = system_file_calls());
  // Writes to a descriptor that is already open, standard output, and
  // leaves it open. A regular file written at its end (the shell's > or >>)
  // is cut back as a created report is, down to its size at the start; any
  // other file keeps what it took.
  static std::unique_ptr<FileSink> adopt(int descriptor, std::error_code& error,
                                         const FileCalls& calls = system_file_calls());
  // Without a successful close(), cuts the file back to the last line
  // flushed and closes it.
  ~FileSink() override;

  std::error_code write(std::string_view bytes) override;
  std::error_code flush() override;
  // Closes the file and returns the error of that last step, if any. When
  // the system reports a failed write at the close, the file is cut back to
  // the lines before the last one, so that a report whose close failed holds
  // no verdict. A descriptor's first close is where the system reports
  // deferred write errors (network file systems); it is made on a duplicate,
  // while the file can still be cut. The final close can then fail only
  // after the bytes have been accepted; that error is returned as well.
  std::error_code close();

  // Hands the report to the signal handlers (guard_report): a signal cuts
  // it back to the end of its last flushed line.
  void guard();
  // The next line is the verdict: from here on a signal, or the end of the
  // sink without a successful close(), cuts the report back to where it is
  // now.
  void hold_cut();
  // Where the last flushed line ends, a size to take_back() to.
  std::uint64_t size() const { return flushed_; }
  // Cuts the file back to `size` bytes, taking back the lines flushed
  // after it (the verdict, when what follows it failed). Fails on a file
  // that cannot be cut, or when the truncation fails; then every later
  // call fails as well.
  std::error_code take_back(std::uint64_t size);

 private:
  FileSink(int descriptor, bool regular, bool owned, std::uint64_t start, const FileCalls& calls);

  std::error_code write_through(std::string_view bytes);
  std::error_code fail(std::error_code error);

  void stop_guard();

  int descriptor_;
  bool regular_;  // only a regular file written at its end can be cut back
  bool owned_;    // closed at the end; standard output is left open
  bool guarded_ = false;
  bool cut_held_ = false;
  const FileCalls& calls_;
  std::string buffer_;
  std::uint64_t written_;          // end of the bytes handed to the system
  std::uint64_t flushed_;          // end of the last flushed line
  std::uint64_t last_line_start_;  // where the last flushed line begins
  std::uint64_t held_size_ = 0;    // the size at hold_cut()
  std::error_code failure_;        // once set, every later call returns it
};

// Writes all of `bytes` to an open descriptor, retrying short writes and
// EINTR, and returns the reason of a failure. `written`, when given, grows
// by every byte the system took, those of a write that failed later too.
std::error_code write_all(int descriptor, std::string_view bytes,
                          const FileCalls& calls = system_file_calls(),
                          std::uint64_t* written = nullptr);

// True when both paths name one existing file, through any spelling or link.
bool is_same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// The path as it should appear in a message.
std::string display_name(const std::filesystem::path& path);

}  // namespace fdpreserve

#endif  // FDPRESERVE_IO_FILE_IO_H_
