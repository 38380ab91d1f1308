#include "attributes/attribute_set.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "attributes/internal/name_sort.h"
#include "attributes/internal/set_builder.h"

namespace fdpreserve {

// The allocation of a set: this header, then byte_capacity bytes, then, at
// the next multiple of four bytes, the offsets. Name i is bytes
// [offsets[i], offsets[i + 1]). The room for offsets is not stored: every
// block has room for the power of two at or above the names it was made
// for, so a block of `count` names always has room for bit_ceil(count).
// An 8-byte header keeps a set of one short name in a 32-byte chunk of the
// allocator, where a third word would take it to 48.
struct AttributeSet::Block {
  std::uint32_t count;
  std::uint32_t byte_capacity;

  char* bytes() { return reinterpret_cast<char*>(this + 1); }
  const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
  std::uint32_t* offsets() {
    return reinterpret_cast<std::uint32_t*>(bytes() + padded(byte_capacity));
  }
  const std::uint32_t* offsets() const {
    return reinterpret_cast<const std::uint32_t*>(bytes() + padded(byte_capacity));
  }
  std::uint32_t byte_size() const { return offsets()[count]; }
  std::size_t name_capacity() const { return std::bit_ceil(std::max<std::size_t>(count, 1)); }

  static std::size_t padded(std::size_t bytes) { return (bytes + 3) & ~std::size_t{3}; }

  static Block* allocate(std::size_t names, std::size_t bytes) {
    constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
    if (names >= kMax || bytes > kMax) throw std::bad_alloc();
    const std::size_t room = std::bit_ceil(std::max<std::size_t>(names, 1));
    void* memory =
        ::operator new(sizeof(Block) + padded(bytes) + (room + 1) * sizeof(std::uint32_t));
    Block* block = new (memory) Block{0, static_cast<std::uint32_t>(bytes)};
    block->offsets()[0] = 0;
    return block;
  }
  static void free(Block* block) { ::operator delete(block); }

  // Needs room for the name.
  void append(std::string_view name) {
    std::uint32_t* at = offsets() + count;
    if (!name.empty()) std::memcpy(bytes() + at[0], name.data(), name.size());
    at[1] = at[0] + static_cast<std::uint32_t>(name.size());
    ++count;
  }
};

namespace {

using Block = AttributeSet::Block;

std::size_t bytes_of(std::span<const std::string_view> names) {
  std::size_t total = 0;
  for (std::string_view name : names) total += name.size();
  return total;
}

// Builds a set in two passes of `emit_all`, which calls its argument with
// every name of the result in ascending order: one to size the block
// exactly, one to fill it.
template <typename EmitAll>
Block* build(EmitAll emit_all) {
  std::size_t count = 0;
  std::size_t bytes = 0;
  emit_all([&](std::string_view name) {
    ++count;
    bytes += name.size();
  });
  if (count == 0) return nullptr;
  Block* block = Block::allocate(count, bytes);
  emit_all([block](std::string_view name) { block->append(name); });
  return block;
}

std::uint64_t big_endian_word(const char* bytes) {
  std::uint64_t word = 0;  // compilers make this one load and a byte swap
  for (int i = 0; i < 8; ++i) word = word << 8 | static_cast<unsigned char>(bytes[i]);
  return word;
}

// Name order, as std::string_view::compare gives it, eight bytes a step
// without a call: names that share a long prefix, such as generated ones,
// are the ones that a merge compares longest.
int compare_names(std::string_view a, std::string_view b) {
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

// Calls emit with the names of both ascending ranges in ascending order, a
// name they share once.
template <typename First, typename Second, typename Emit>
void merge_names(First first, First first_end, Second second, Second second_end, Emit&& emit) {
  while (first != first_end && second != second_end) {
    const std::string_view a = *first;
    const std::string_view b = *second;
    const int order = compare_names(a, b);
    emit(order <= 0 ? a : b);
    if (order <= 0) ++first;
    if (order >= 0) ++second;
  }
  for (; first != first_end; ++first) emit(*first);
  for (; second != second_end; ++second) emit(*second);
}

}  // namespace

AttributeSet::AttributeSet(std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) insert(name);
}

AttributeSet::AttributeSet(const AttributeSet& other) {
  if (other.block_ == nullptr) return;
  // A copy is one exact allocation and two copies, whatever the spare room
  // of the original.
  const Block& from = *other.block_;
  block_ = Block::allocate(from.count, from.byte_size());
  std::memcpy(block_->offsets(), from.offsets(), (from.count + 1) * sizeof(std::uint32_t));
  if (from.byte_size() != 0) std::memcpy(block_->bytes(), from.bytes(), from.byte_size());
  block_->count = from.count;
}

AttributeSet& AttributeSet::operator=(const AttributeSet& other) {
  if (this != &other) {
    AttributeSet copy(other);
    swap(copy);
  }
  return *this;
}

AttributeSet::~AttributeSet() {
  if (block_ != nullptr) Block::free(block_);
}

std::size_t AttributeSet::size() const { return block_ == nullptr ? 0 : block_->count; }

AttributeSet::const_iterator AttributeSet::begin() const {
  if (block_ == nullptr) return {};
  return const_iterator(block_->offsets(), block_->bytes());
}

AttributeSet::const_iterator AttributeSet::end() const {
  if (block_ == nullptr) return {};
  return const_iterator(block_->offsets() + block_->count, block_->bytes());
}

bool AttributeSet::contains(std::string_view name) const {
  const const_iterator place = std::lower_bound(begin(), end(), name);
  return place != end() && *place == name;
}

bool AttributeSet::insert(std::string_view name) {
  const const_iterator place = std::lower_bound(begin(), end(), name);
  if (place != end() && *place == name) return false;
  const std::uint32_t index = static_cast<std::uint32_t>(place - begin());
  const std::uint32_t count = static_cast<std::uint32_t>(size());
  const std::size_t bytes = block_ == nullptr ? 0 : block_->byte_size();
  if (block_ == nullptr || count == block_->name_capacity() ||
      bytes + name.size() > block_->byte_capacity) {
    // Doubling both capacities keeps a run of inserts amortised constant
    // apart from the move of the names after each.
    const std::size_t names = std::max<std::size_t>(count + 1, 2 * count);
    const std::size_t room = std::max(bytes + name.size(), 2 * bytes);
    Block* grown = Block::allocate(names, room);
    if (block_ != nullptr) {
      std::memcpy(grown->offsets(), block_->offsets(), (count + 1) * sizeof(std::uint32_t));
      if (bytes != 0) std::memcpy(grown->bytes(), block_->bytes(), bytes);
      grown->count = count;
      Block::free(block_);
    }
    block_ = grown;
  }
  std::uint32_t* offsets = block_->offsets();
  char* data = block_->bytes();
  const std::uint32_t at = offsets[index];
  const auto length = static_cast<std::uint32_t>(name.size());
  std::memmove(data + at + length, data + at, bytes - at);
  if (length != 0) std::memcpy(data + at, name.data(), length);
  // The offsets from the insertion point on move up one place and grow by
  // the new name's length.
  for (std::uint32_t i = count + 1; i > index; --i) offsets[i] = offsets[i - 1] + length;
  ++block_->count;
  return true;
}

bool operator==(const AttributeSet& a, const AttributeSet& b) {
  if (a.size() != b.size()) return false;
  if (a.size() == 0) return true;
  const Block& x = *a.block_;
  const Block& y = *b.block_;
  return std::memcmp(x.offsets(), y.offsets(), (x.count + 1) * sizeof(std::uint32_t)) == 0 &&
         (x.byte_size() == 0 || std::memcmp(x.bytes(), y.bytes(), x.byte_size()) == 0);
}

std::strong_ordering operator<=>(const AttributeSet& a, const AttributeSet& b) {
  const std::size_t common = std::min(a.size(), b.size());
  if (common != 0) {
    const std::uint32_t* x = a.block_->offsets();
    const std::uint32_t* y = b.block_->offsets();
    const char* x_bytes = a.block_->bytes();
    const char* y_bytes = b.block_->bytes();
    for (std::size_t i = 0; i < common; ++i) {
      const std::uint32_t x_length = x[i + 1] - x[i];
      const std::uint32_t y_length = y[i + 1] - y[i];
      const std::uint32_t length = std::min(x_length, y_length);
      const int order = length == 0 ? 0 : std::memcmp(x_bytes + x[i], y_bytes + y[i], length);
      if (order != 0) return order <=> 0;
      if (x_length != y_length) return x_length <=> y_length;
    }
  }
  return a.size() <=> b.size();
}

AttributeSet AttributeSetBuilder::merged(AttributeSet set,
                                         std::span<const std::string_view> names) {
  if (names.empty()) return set;
  if (set.empty()) {
    Block* block = Block::allocate(names.size(), bytes_of(names));
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Sorted names lie all over the text: asking for a few ahead overlaps
      // the waits for them.
      if (i + kAhead < names.size()) prefetch(names[i + kAhead].data());
      block->append(names[i]);
    }
    return AttributeSet(block);
  }
  // One merge into a block with room for every name of both: a second pass
  // to size it exactly would compare every pair of names again. When the
  // names repeat much of the set, the room left over is given back.
  const Block& held = *set.block_;
  Block* block = Block::allocate(held.count + names.size(), held.byte_size() + bytes_of(names));
  AttributeSet result(block);
  auto held_name = set.begin();
  std::size_t next = 0;
  constexpr std::size_t kAhead = 8;
  while (held_name != set.end() && next < names.size()) {
    if (next + kAhead < names.size()) prefetch(names[next + kAhead].data());
    const std::string_view a = *held_name;
    const std::string_view b = names[next];
    const int order = compare_names(a, b);
    block->append(order <= 0 ? a : b);
    if (order <= 0) ++held_name;
    if (order >= 0) ++next;
  }
  for (; held_name != set.end(); ++held_name) block->append(*held_name);
  for (; next < names.size(); ++next) block->append(names[next]);
  if (block->count == held.count) return set;
  if (4 * block->count < 3 * (held.count + names.size())) return AttributeSet(result);
  return result;
}

AttributeSet attribute_union(const AttributeSet& first, const AttributeSet& second) {
  if (second.empty()) return first;
  if (first.empty()) return second;
  return AttributeSet(build([&](auto emit) {
    merge_names(first.begin(), first.end(), second.begin(), second.end(), emit);
  }));
}

AttributeSet attribute_intersection(const AttributeSet& first, const AttributeSet& second) {
  return AttributeSet(build([&](auto emit) {
    // Both ascend, so each search starts where the last one ended.
    auto place = second.begin();
    for (std::string_view name : first) {
      place = std::lower_bound(place, second.end(), name);
      if (place == second.end()) return;
      if (*place == name) emit(name);
    }
  }));
}

bool is_subset(const AttributeSet& first, const AttributeSet& second) {
  if (first.size() > second.size()) return false;
  auto place = second.begin();
  for (std::string_view name : first) {
    place = std::lower_bound(place, second.end(), name);
    if (place == second.end() || *place != name) return false;
  }
  return true;
}

bool is_equal(const AttributeSet& first, const AttributeSet& second) { return first == second; }

}  // namespace fdpreserve
