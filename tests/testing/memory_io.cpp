/*
 * Byte sources that copy from the front of a view and then shrink it, so each read goes on where
 * the last one stopped.
 */
#include "testing/memory_io.h"

#include <algorithm>
#include <cstring>

namespace fdpreserve::testing_support {

std::size_t MemorySource::read(std::span<char> buffer, std::error_code&) {
  const std::size_t count = std::min({buffer.size(), rest_.size(), chunk_});
  std::memcpy(buffer.data(), rest_.data(), count);
  rest_.remove_prefix(count);
  return count;
}

std::size_t FailingSource::read(std::span<char> buffer, std::error_code& error) {
  // Only a read of 0 bytes becomes the error.
  if (const std::size_t count = bytes_.read(buffer, error)) return count;
  error = std::make_error_code(std::errc::io_error);
  return 0;
}

}  // namespace fdpreserve::testing_support
