// Byte sources and sinks: the only I/O the run sees. Files and, in tests,
// memory buffers and faulty devices all sit behind these two interfaces, so
// a whole run can be driven from bytes in memory.
#ifndef FDPRESERVE_IO_BYTE_IO_H_
#define FDPRESERVE_IO_BYTE_IO_H_

#include <cstddef>
#include <span>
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

// The read error of an input file that got shorter, or changed its size,
// while it was read: what was read is not what the file held.
std::error_code input_changed_error();
// The reason given when another run holds the lock of the report.
std::error_code report_in_use_error();

}  // namespace fdpreserve

#endif  // FDPRESERVE_IO_BYTE_IO_H_
