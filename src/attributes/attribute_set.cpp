#include "attributes/attribute_set.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "attributes/internal/name_sort.h"
#include "attributes/internal/packed_block.h"
#include "attributes/internal/set_builder.h"
#include "attributes/internal/set_tree.h"

namespace fdpreserve {

namespace {

using Block = AttributeSet::Block;
using internal::compare_names;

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

// The names of a packed block in order: what a set's own iterator does for
// a packed set, without the test for the end of a tree leaf, for the loops
// that the parser and the set operations spend their time in.
class PackedNames {
 public:
  PackedNames(const Block& block, std::uint32_t index)
      : offset_(block.offsets() + index), bytes_(block.bytes()) {}
  std::string_view operator*() const {
    return {bytes_ + offset_[0], static_cast<std::size_t>(offset_[1] - offset_[0])};
  }
  PackedNames& operator++() {
    ++offset_;
    return *this;
  }
  friend bool operator==(const PackedNames& a, const PackedNames& b) = default;

 private:
  const std::uint32_t* offset_;
  const char* bytes_;
};

// Calls walk(begin, end) with the names of a non-empty set: a packed
// set's through PackedNames, a tree set's through its iterator.
template <typename Walk>
decltype(auto) with_names(const Block& block, const AttributeSet& set, Walk&& walk) {
  if (block.is_tree()) return walk(set.begin(), set.end());
  return walk(PackedNames(block, 0), PackedNames(block, block.count));
}

std::size_t byte_size_of(const Block& block) {
  return block.is_tree() ? set_tree::byte_size(block) : block.byte_size();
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

// Calls found(name, held) for the names of `names`, ascending, with whether
// the set `in` holds each, until found returns false or a name comes after
// the last name of `in`. A packed set starts each search where the last one
// ended.
template <typename Names, typename Found>
void look_up_each(Names name, Names end, const Block& in, Found&& found) {
  if (in.is_tree()) {
    for (; name != end; ++name) {
      if (!found(*name, set_tree::contains(in, *name))) return;
    }
    return;
  }
  std::uint32_t place = 0;
  for (; name != end; ++name) {
    place = in.lower_bound(*name, place);
    if (place == in.count) {
      found(*name, false);  // and so is every name after it
      return;
    }
    if (!found(*name, in.name(place) == *name)) return;
  }
}

}  // namespace

AttributeSet::AttributeSet(std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) insert(name);
}

AttributeSet::AttributeSet(const AttributeSet& other) {
  if (other.block_ == nullptr) return;
  const Block& from = *other.block_;
  if (from.is_tree()) {
    block_ = set_tree::flattened(from);
    return;
  }
  // A copy is one exact allocation and two copies, whatever the spare room
  // of the original.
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
  if (block_ == nullptr) return;
  if (block_->is_tree()) {
    set_tree::destroy(block_);
  } else {
    Block::free(block_);
  }
}

AttributeSet::const_iterator AttributeSet::tree_begin() const {
  return const_iterator(set_tree::first_leaf(*block_), false);
}

AttributeSet::const_iterator AttributeSet::tree_end() const {
  return const_iterator(set_tree::last_leaf(*block_), true);
}

bool AttributeSet::contains(std::string_view name) const {
  if (block_ == nullptr) return false;
  if (block_->is_tree()) return set_tree::contains(*block_, name);
  const std::uint32_t place = block_->lower_bound(name);
  return place != block_->count && block_->name(place) == name;
}

bool AttributeSet::insert(std::string_view name) {
  if (block_ != nullptr && block_->is_tree()) return set_tree::insert(*block_, name);
  const std::uint32_t index = block_ == nullptr ? 0 : block_->lower_bound(name);
  const std::uint32_t count = static_cast<std::uint32_t>(size());
  if (index < count && block_->name(index) == name) return false;
  const std::size_t bytes = block_ == nullptr ? 0 : block_->byte_size();
  if (index < count && !set_tree::fits_one_leaf(count + 1, bytes + name.size())) {
    // Inside a set larger than a leaf, where a move of the names after the
    // new one would be linear: from now on the set is a tree.
    Block* tree = set_tree::from_packed(*block_);
    try {
      set_tree::insert(*tree, name);
    } catch (...) {
      set_tree::destroy(tree);
      throw;
    }
    Block::free(block_);
    block_ = tree;
    return true;
  }
  if (block_ == nullptr || count == block_->name_capacity() ||
      bytes + name.size() > block_->byte_capacity) {
    // Doubling both capacities keeps a run of appends amortised constant.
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
  block_->insert_at(index, name);
  return true;
}

bool operator==(const AttributeSet& a, const AttributeSet& b) {
  if (a.size() != b.size()) return false;
  if (a.size() == 0) return true;
  const Block& x = *a.block_;
  const Block& y = *b.block_;
  if (x.is_tree() || y.is_tree()) return std::equal(a.begin(), a.end(), b.begin());
  return std::memcmp(x.offsets(), y.offsets(), (x.count + 1) * sizeof(std::uint32_t)) == 0 &&
         (x.byte_size() == 0 || std::memcmp(x.bytes(), y.bytes(), x.byte_size()) == 0);
}

std::strong_ordering operator<=>(const AttributeSet& a, const AttributeSet& b) {
  const std::size_t common = std::min(a.size(), b.size());
  if (common != 0) {
    if (a.block_->is_tree() || b.block_->is_tree()) {
      // Name by name (not every libc++ has lexicographical_compare_three_way).
      const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
      if (x != a.end() && y != b.end()) return (*x).compare(*y) <=> 0;
      return a.size() <=> b.size();
    }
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
  constexpr std::size_t kAhead = 8;
  if (set.empty()) {
    Block* block = Block::allocate(names.size(), bytes_of(names));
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
  Block* block = Block::allocate(held.count + names.size(), byte_size_of(held) + bytes_of(names));
  AttributeSet result(block);
  with_names(held, set, [&](auto held_name, auto held_end) {
    std::size_t next = 0;
    while (held_name != held_end && next < names.size()) {
      if (next + kAhead < names.size()) prefetch(names[next + kAhead].data());
      const std::string_view a = *held_name;
      const std::string_view b = names[next];
      const int order = compare_names(a, b);
      block->append(order <= 0 ? a : b);
      if (order <= 0) ++held_name;
      if (order >= 0) ++next;
    }
    for (; held_name != held_end; ++held_name) block->append(*held_name);
    for (; next < names.size(); ++next) block->append(names[next]);
  });
  if (block->count == held.count) return set;
  if (4 * block->count < 3 * (held.count + names.size())) return AttributeSet(result);
  return result;
}

AttributeSet attribute_union(const AttributeSet& first, const AttributeSet& second) {
  if (second.empty()) return first;
  if (first.empty()) return second;
  return AttributeSet(build([&](auto emit) {
    with_names(*first.block_, first, [&](auto a, auto a_end) {
      with_names(*second.block_, second,
                 [&](auto b, auto b_end) { merge_names(a, a_end, b, b_end, emit); });
    });
  }));
}

AttributeSet attribute_intersection(const AttributeSet& first, const AttributeSet& second) {
  if (first.empty() || second.empty()) return AttributeSet();
  return AttributeSet(build([&](auto emit) {
    with_names(*first.block_, first, [&](auto name, auto end) {
      look_up_each(name, end, *second.block_, [&](std::string_view found, bool held) {
        if (held) emit(found);
        return true;
      });
    });
  }));
}

bool is_subset(const AttributeSet& first, const AttributeSet& second) {
  if (first.size() > second.size()) return false;
  if (first.empty()) return true;
  bool subset = true;
  with_names(*first.block_, first, [&](auto name, auto end) {
    look_up_each(name, end, *second.block_, [&](std::string_view, bool held) {
      subset = held;
      return held;
    });
  });
  return subset;
}

bool is_equal(const AttributeSet& first, const AttributeSet& second) { return first == second; }

}  // namespace fdpreserve
