// Byte sources and sinks: the only I/O the run sees. Files, memory buffers
// and, in tests, faulty devices all sit behind these two interfaces, so a
// whole run can be driven from bytes in memory.
#ifndef FDPRESERVE_DRIVER_BYTE_IO_H_
#define FDPRESERVE_DRIVER_BYTE_IO_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace fdpreserve {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills a prefix of `buffer` and returns its length; 0 means the end of the
  // input. On a failure sets `error` and returns 0.
  virtual std::size_t read(std::span<char> buffer, std::error_code& error) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Both return an empty error_code on success.
  virtual std::error_code write(std::string_view bytes) = 0;
  // Pushes every byte written so far to its destination (the file on disk).
  virtual std::error_code flush() = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : rest_(bytes) {}
  std::size_t read(std::span<char> buffer, std::error_code& error) override;

 private:
  std::string_view rest_;
};

class StringSink final : public ByteSink {
 public:
  std::error_code write(std::string_view bytes) override {
    bytes_.append(bytes);
    return {};
  }
  std::error_code flush() override { return {}; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_DRIVER_BYTE_IO_H_
