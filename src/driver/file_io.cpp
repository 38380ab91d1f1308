/*
 * Puts C stdio streams behind the byte source and sink, with helpers for comparing and showing
 * paths. Each stream operation clears errno first, so that last_error reports the reason of that
 * call and not a stale one. The handles close themselves on destruction, but that drops any error;
 * a writer that must know its bytes arrived calls FileSink::close, and uses the sink no more after
 * it.
 */
#include "driver/file_io.h"

#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>

namespace fdpreserve {

namespace {

// The reason of the C library call that just failed. Not every C library
// sets errno for every failure, so there is a fallback.
std::error_code last_error() {
  // An error_code of value 0 reads as success, so a zero errno must not be passed on as it is.
  return errno ? std::error_code(errno, std::generic_category())
               : std::make_error_code(std::errc::io_error);
}

std::FILE* open_file(const std::filesystem::path& path, bool for_writing) {
#ifdef _WIN32
  // Paths are wide strings on Windows, and the wide call keeps characters that the code page
  // lacks.
  return _wfopen(path.c_str(), for_writing ? L"wb" : L"rb");
#else
  return std::fopen(path.c_str(), for_writing ? "wb" : "rb");
#endif
}

bool is_directory(std::FILE* file) {
  struct stat status {};
  // A failed fstat counts as no directory; the open then goes on, and a real problem is left for
  // the first read to report.
  return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::unique_ptr<FileSource> FileSource::open(const std::filesystem::path& path,
                                             std::error_code& error) {
  errno = 0;
  internal::FileHandle file(open_file(path, false));
  if (!file) {
    error = last_error();
    return nullptr;
  }
  // On POSIX systems such as Linux, fopen can open a directory for reading without an error.
  if (is_directory(file.get())) {
    error = std::make_error_code(std::errc::is_a_directory);
    return nullptr;
  }
  return std::unique_ptr<FileSource>(new FileSource(std::move(file)));
}

std::size_t FileSource::read(std::span<char> buffer, std::error_code& error) {
  errno = 0;
  const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file_.get());
  // Bytes that arrived before a failure are returned without an error, as the interface ties an
  // error to a return of 0. The stream's error flag stays set, so a later read that gets nothing
  // reports it. At a plain end of file `error` is left untouched.
  if (count == 0 && std::ferror(file_.get())) {
    error = last_error();
  }
  return count;
}

std::unique_ptr<FileSink> FileSink::create(const std::filesystem::path& path,
                                           std::error_code& error) {
  errno = 0;
  internal::FileHandle file(open_file(path, true));
  if (!file) {
    error = last_error();
    return nullptr;
  }
  return std::unique_ptr<FileSink>(new FileSink(std::move(file)));
}

std::error_code FileSink::write(std::string_view bytes) {
  errno = 0;
  // Success may only mean that the bytes are in the stream's buffer; a full disk can show up as
  // late as flush or close.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
    return last_error();
  }
  return {};
}

std::error_code FileSink::flush() {
  errno = 0;
  if (std::fflush(file_.get()) != 0) {
    return last_error();
  }
  return {};
}

std::error_code FileSink::close() {
  errno = 0;
  // Released first, because fclose ends the stream even when it fails and the destructor must not
  // close it again.
  if (std::fclose(file_.release()) != 0) {
    return last_error();
  }
  return {};
}

bool is_same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  // A path that cannot be examined, such as a report that does not exist yet, gives false and no
  // exception.
  return std::filesystem::equivalent(a, b, error) && !error;
}

std::string display_name(const std::filesystem::path& path) {
#ifdef _WIN32
  // UTF-8, whatever the code page. Windows names may hold unpaired
  // surrogates; this conversion shows them as U+FFFD where path::u8string()
  // would throw.
  const std::wstring& wide = path.native();
  const int wide_size = static_cast<int>(wide.size());
  // The first call only measures and the second fills the string. The length is passed explicitly,
  // so no terminating null is counted.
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
