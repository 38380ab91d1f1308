#include "run/line_reader.h"

#include <algorithm>
#include <cstring>

namespace fdpreserve {

namespace {
constexpr char kEndOfFile = 0x1A;
}  // namespace

LineReader::LineReader(ByteSource& source, std::size_t buffer_size)
    : source_(source), buffer_(std::max<std::size_t>(buffer_size, 1)) {}

// Loads the next chunk. Truncates it at a 0x1A, which ends the input.
bool LineReader::refill() {
  if (at_end_) return false;
  begin_ = 0;
  end_ = source_.read(buffer_, error_);
  if (end_ == 0) {
    at_end_ = true;
    return false;
  }
  if (const void* eof = std::memchr(buffer_.data(), kEndOfFile, end_)) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(eof) - buffer_.data());
    at_end_ = true;
  }
  return end_ != 0;
}

bool LineReader::next_line(std::string& line) {
  line.clear();
  bool took_bytes = false;
  for (;;) {
    if (begin_ == end_ && !refill()) {
      // The end of the input completes a line that has bytes; a read error
      // drops it.
      return took_bytes && !error_;
    }
    const char* start = buffer_.data() + begin_;
    const std::size_t available = end_ - begin_;
    const void* newline = std::memchr(start, '\n', available);
    if (newline == nullptr) {
      line.append(start, available);
      begin_ = end_;
      took_bytes = true;
      continue;
    }
    const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
    line.append(start, length);
    begin_ += length + 1;
    // The CR of a CR LF pair may have arrived with the previous chunk, so
    // look at the assembled line rather than the buffer.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
}

bool LineReader::skip_line(bool& empty) {
  // Bytes seen so far, and whether the last of them is a CR that drops out
  // when an LF follows.
  std::size_t bytes = 0;
  bool ends_with_cr = false;
  for (;;) {
    if (begin_ == end_ && !refill()) {
      empty = false;
      return bytes > 0 && !error_;
    }
    const char* start = buffer_.data() + begin_;
    const std::size_t available = end_ - begin_;
    const void* newline = std::memchr(start, '\n', available);
    const std::size_t length =
        newline == nullptr ? available
                           : static_cast<std::size_t>(static_cast<const char*>(newline) - start);
    if (length > 0) ends_with_cr = start[length - 1] == '\r';
    bytes += length;
    if (newline == nullptr) {
      begin_ = end_;
      continue;
    }
    begin_ += length + 1;
    empty = bytes == 0 || (bytes == 1 && ends_with_cr);
    return true;
  }
}

}  // namespace fdpreserve
