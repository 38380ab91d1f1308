/*
 * Serves reads from a view of bytes held elsewhere, which must outlive the source; each read drops
 * what it copied from the front, so an exhausted view returns 0, the end of the input.
 */
#include "driver/byte_io.h"

#include <algorithm>
#include <cstring>

namespace fdpreserve {

std::size_t MemorySource::read(std::span<char> buffer, std::error_code&) {
  const std::size_t count = std::min(buffer.size(), rest_.size());
  std::memcpy(buffer.data(), rest_.data(), count);
  rest_.remove_prefix(count);
  return count;
}

}  // namespace fdpreserve
