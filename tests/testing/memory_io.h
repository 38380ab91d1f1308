// In-memory byte sources and sinks, so a test, a fuzzer or a benchmark can
// drive a whole run from bytes, faulty devices included.
#ifndef FDPRESERVE_TESTS_TESTING_MEMORY_IO_H_
#define FDPRESERVE_TESTS_TESTING_MEMORY_IO_H_

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "io/byte_io.h"

namespace fdpreserve::testing_support {

// Hands out the bytes, at most `chunk` per read.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes,
                        std::size_t chunk = std::numeric_limits<std::size_t>::max())
      : rest_(bytes), chunk_(chunk) {}
  std::size_t read(std::span<char> buffer, std::error_code& error) override;

 private:
  std::string_view rest_;
  std::size_t chunk_;
};

// Hands out the first `fail_after` bytes, at most `chunk` per read, and then
// fails every read, as a disk that goes bad does.
class FailingSource final : public ByteSource {
 public:
  FailingSource(std::string_view bytes, std::size_t fail_after,
                std::size_t chunk = std::numeric_limits<std::size_t>::max())
      : bytes_(bytes.substr(0, fail_after), chunk) {}
  std::size_t read(std::span<char> buffer, std::error_code& error) override;

 private:
  MemorySource bytes_;
};

// Keeps every byte written.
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

}  // namespace fdpreserve::testing_support

#endif  // FDPRESERVE_TESTS_TESTING_MEMORY_IO_H_
