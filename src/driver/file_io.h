// Files behind the byte source and sink interfaces. Both are opened in
// binary mode: the line reader and the report writer do the text-mode
// translation themselves, identically on every platform.
#ifndef FDPRESERVE_DRIVER_FILE_IO_H_
#define FDPRESERVE_DRIVER_FILE_IO_H_

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "driver/byte_io.h"

namespace fdpreserve {

namespace internal {
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace internal

class FileSource final : public ByteSource {
 public:
  // Opens an existing file for reading. A directory is refused here rather
  // than failing at the first read, so that no report gets created for it.
  static std::unique_ptr<FileSource> open(const std::filesystem::path& path,
                                          std::error_code& error);

  std::size_t read(std::span<char> buffer, std::error_code& error) override;

 private:
  explicit FileSource(internal::FileHandle file) : file_(std::move(file)) {}
  internal::FileHandle file_;
};

class FileSink final : public ByteSink {
 public:
  // Creates the file, or empties it when it exists.
  static std::unique_ptr<FileSink> create(const std::filesystem::path& path,
                                          std::error_code& error);

  std::error_code write(std::string_view bytes) override;
  std::error_code flush() override;
  // Closes the file and returns the error of that last step, if any.
  std::error_code close();

 private:
  explicit FileSink(internal::FileHandle file) : file_(std::move(file)) {}
  internal::FileHandle file_;
};

// True when both paths name one existing file, through any spelling or link.
bool is_same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// The path as it should appear in a message.
std::string display_name(const std::filesystem::path& path);

}  // namespace fdpreserve

#endif  // FDPRESERVE_DRIVER_FILE_IO_H_
