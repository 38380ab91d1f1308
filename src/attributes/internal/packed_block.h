// The packed block of names behind every AttributeSet that the parser and
// the set operations build, and behind each leaf of a set grown by single
// inserts (set_tree.h). The set's header includes it so that its walk of a
// packed set is inline.
#ifndef FDPRESERVE_ATTRIBUTES_INTERNAL_PACKED_BLOCK_H_
#define FDPRESERVE_ATTRIBUTES_INTERNAL_PACKED_BLOCK_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

namespace fdpreserve::internal {

// This header, then byte_capacity bytes, then, at the next multiple of four
// bytes, the offsets. Name i is bytes [offsets[i], offsets[i + 1]). The room
// for names is not stored: a block made for n names has room for the power
// of two at or above n, so a block of `count` names always has room for
// bit_ceil(count) (a tree leaf keeps its own, larger room beside it). An
// 8-byte header keeps a set of one short name in a 32-byte chunk of the
// allocator, where a third word would take it to 48. A block of a set always
// holds a name; a byte_capacity of kTreeMark marks the header of a tree
// instead.
struct PackedBlock {
  std::uint32_t count;
  std::uint32_t byte_capacity;

  static constexpr std::uint32_t kTreeMark = std::numeric_limits<std::uint32_t>::max();

  char* bytes() { return reinterpret_cast<char*>(this + 1); }
  const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
  std::uint32_t* offsets() {
    return reinterpret_cast<std::uint32_t*>(bytes() + padded(byte_capacity));
  }
  const std::uint32_t* offsets() const {
    return reinterpret_cast<const std::uint32_t*>(bytes() + padded(byte_capacity));
  }
  std::uint32_t byte_size() const { return offsets()[count]; }
  std::string_view name(std::uint32_t i) const {
    return {bytes() + offsets()[i], static_cast<std::size_t>(offsets()[i + 1] - offsets()[i])};
  }
  bool is_tree() const { return byte_capacity == kTreeMark; }
  // The names there is surely room for.
  std::size_t name_capacity() const { return name_room(count); }

  static std::size_t name_room(std::size_t names) {
    return std::bit_ceil(std::max<std::size_t>(names, 1));
  }
  static std::size_t padded(std::size_t bytes) { return (bytes + 3) & ~std::size_t{3}; }

  // The bytes that a block of this header and its arrays takes.
  static std::size_t footprint(std::size_t names, std::size_t bytes) {
    constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
    if (names >= kMax || bytes >= kMax) throw std::bad_alloc();
    return sizeof(PackedBlock) + padded(bytes) + (name_room(names) + 1) * sizeof(std::uint32_t);
  }
  // An empty block in `memory`, which has footprint(names, bytes) bytes.
  static PackedBlock* create_at(void* memory, std::size_t /*names*/, std::size_t bytes) {
    PackedBlock* block = new (memory) PackedBlock{0, static_cast<std::uint32_t>(bytes)};
    block->offsets()[0] = 0;
    return block;
  }
  static PackedBlock* allocate(std::size_t names, std::size_t bytes) {
    return create_at(::operator new(footprint(names, bytes)), names, bytes);
  }
  static void free(PackedBlock* block) { ::operator delete(block); }

  // Needs room for the name.
  void append(std::string_view name) {
    std::uint32_t* at = offsets() + count;
    if (!name.empty()) std::memcpy(bytes() + at[0], name.data(), name.size());
    at[1] = at[0] + static_cast<std::uint32_t>(name.size());
    ++count;
  }

  // The index of the first name from `from` on that is not below `name`.
  std::uint32_t lower_bound(std::string_view name, std::uint32_t from = 0) const {
    const std::uint32_t* at = offsets();
    const char* data = bytes();
    std::uint32_t first = from;
    std::uint32_t length = count - from;
    while (length > 0) {
      const std::uint32_t half = length / 2;
      const std::uint32_t mid = first + half;
      if (std::string_view(data + at[mid], at[mid + 1] - at[mid]) < name) {
        first = mid + 1;
        length -= half + 1;
      } else {
        length = half;
      }
    }
    return first;
  }

  // `names` is the room for names: name_capacity(), or a leaf's own.
  bool has_room_for(std::string_view name, std::size_t names) const {
    return count < names && byte_size() + name.size() <= byte_capacity;
  }

  // Puts the name at `index`, moving the names after it up: needs room.
  void insert_at(std::uint32_t index, std::string_view name) {
    std::uint32_t* at = offsets();
    char* data = bytes();
    const std::uint32_t start = at[index];
    const auto length = static_cast<std::uint32_t>(name.size());
    std::memmove(data + start + length, data + start, byte_size() - start);
    if (length != 0) std::memcpy(data + start, name.data(), length);
    // The offsets from the insertion point on move up one place and grow by
    // the new name's length.
    for (std::uint32_t i = count + 1; i > index; --i) at[i] = at[i - 1] + length;
    ++count;
  }
};

inline std::uint64_t big_endian_word(const char* bytes) {
  std::uint64_t word = 0;  // compilers make this one load and a byte swap
  for (int i = 0; i < 8; ++i) word = word << 8 | static_cast<unsigned char>(bytes[i]);
  return word;
}

// Name order, as std::string_view::compare gives it, eight bytes a step
// without a call: names that share a long prefix, such as generated ones,
// are the ones that a merge compares longest.
inline int compare_names(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (; i + 8 <= common; i += 8) {
    const std::uint64_t x = big_endian_word(a.data() + i);
    const std::uint64_t y = big_endian_word(b.data() + i);
    if (x != y) return x < y ? -1 : 1;
  }
  for (; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace fdpreserve::internal

#endif  // FDPRESERVE_ATTRIBUTES_INTERNAL_PACKED_BLOCK_H_
