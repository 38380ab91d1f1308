// Splits a byte source into lines the way Windows text mode reads a file, on
// every platform, so one input file gives the same lines everywhere:
//   - a line ends at LF; a CR directly before that LF is not part of the line;
//   - any other CR is an ordinary byte;
//   - a byte 0x1A ends the input, and nothing after it is read;
//   - the last line needs no line end.
#ifndef FDPRESERVE_RUN_LINE_READER_H_
#define FDPRESERVE_RUN_LINE_READER_H_

#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

#include "io/byte_io.h"

namespace fdpreserve {

class LineReader {
 public:
  // The bytes asked for in one read of the source.
  static constexpr std::size_t kBufferSize = 64 * 1024;

  explicit LineReader(ByteSource& source, std::size_t buffer_size = kBufferSize);

  // Replaces `line` with the next line and returns true; returns false at the
  // end of the input or on a read error (see error()). Once it has returned
  // false it keeps returning false. A line cut short by a read error is
  // dropped.
  bool next_line(std::string& line);

  // Passes over the next line without keeping it, so that even a huge line
  // costs no memory; `empty` tells whether it was empty. Returns false as
  // next_line() does.
  bool skip_line(bool& empty);

  // The read error that ended the input, if any.
  const std::error_code& error() const { return error_; }

 private:
  bool refill();

  ByteSource& source_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;
  bool at_end_ = false;
  std::error_code error_;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_RUN_LINE_READER_H_
