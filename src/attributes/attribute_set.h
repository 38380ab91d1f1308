// Attribute names, the set of them, and the set operations.
//
// An attribute name is a byte string: any byte but the comma, the empty name
// included. Names are compared byte-wise with bytes taken as unsigned values
// (std::string_view's own order), so "B" < "a" < "ab" and the empty name
// comes first.
#ifndef FDPRESERVE_ATTRIBUTES_ATTRIBUTE_SET_H_
#define FDPRESERVE_ATTRIBUTES_ATTRIBUTE_SET_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <string_view>

#include "attributes/internal/packed_block.h"

namespace fdpreserve {

class AttributeSetBuilder;

// An ordered set of attribute names, each at most once, ascending in name
// order. A plain value: copies are deep, swap is constant time. Inserting a
// name the set holds leaves it as it is, so the order of inserts leaves no
// trace.
//
// Set order compares the ascending name sequences lexicographically:
// {} < {a} < {a, b} < {a, c} < {b}.
//
// The names live packed in one allocation: their bytes back to back in
// ascending order, and the offset where each begins. Look-up is a binary
// search; a walk reads one buffer front to back. The parser and the set
// operations build every set in one pass, in this form.
//
// A single insert finds its place by that search. After the last name it is
// an append, amortised constant time, and the set stays packed; inside a set
// of up to one leaf's worth of names (64 names, 1 KiB) the names after it
// move up. An insert inside a larger set turns it into a B+ tree of such
// packed blocks (attributes/internal/set_tree.h), once, in linear time; from
// then on an insert takes O(log n) time and a look-up O(log n) comparisons,
// in any order of inserts. A copy of a tree is one packed block again, as
// the parser would build it; a move or a swap takes the tree along. At most
// 2^32 - 2 names fit in one set, and 4 GiB of name bytes in a packed one;
// an insert or a copy beyond that fails as when memory runs out, and leaves
// the set as it was.
class AttributeSet {
 public:
  // The allocations that hold the names; only the set's own functions see
  // inside them, but for the inline walk of a packed set.
  using Block = internal::PackedBlock;
  struct Leaf;

  // Walks the names in ascending order; each is a view into the set, valid
  // until the set changes. Bidirectional: a tree set is walked leaf by leaf.
  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    const_iterator() = default;
    std::string_view operator*() const {
      return {bytes_ + offset_[0], static_cast<std::size_t>(offset_[1] - offset_[0])};
    }
    const_iterator& operator++() {
      if (++offset_ == stop_) enter_next_leaf();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    const_iterator& operator--() {
      if (leaf_ == nullptr) {
        --offset_;
      } else {
        step_back();
      }
      return *this;
    }
    const_iterator operator--(int) {
      const_iterator old = *this;
      --*this;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.offset_ == b.offset_;
    }

   private:
    friend class AttributeSet;
    const_iterator(const std::uint32_t* offset, const char* bytes)
        : offset_(offset), bytes_(bytes) {}
    // At the first name of the leaf, or after its last one.
    const_iterator(const Leaf* leaf, bool at_end);
    void enter_next_leaf();
    void step_back();

    const std::uint32_t* offset_ = nullptr;  // where the name begins; its end follows
    const char* bytes_ = nullptr;
    const std::uint32_t* stop_ = nullptr;  // the end of a tree leaf; null in a packed set
    const Leaf* leaf_ = nullptr;           // null in a packed set
  };

  AttributeSet() = default;
  AttributeSet(std::initializer_list<std::string_view> names);
  AttributeSet(const AttributeSet& other);
  AttributeSet(AttributeSet&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  AttributeSet& operator=(const AttributeSet& other);
  AttributeSet& operator=(AttributeSet&& other) noexcept {
    swap(other);
    return *this;
  }
  ~AttributeSet();

  // Returns true when the name was new; an equal name leaves the set as it is.
  bool insert(std::string_view name);
  bool contains(std::string_view name) const;

  std::size_t size() const { return block_ == nullptr ? 0 : block_->count; }
  bool empty() const { return block_ == nullptr; }
  const_iterator begin() const {
    if (block_ == nullptr) return {};
    if (block_->is_tree()) return tree_begin();
    return const_iterator(block_->offsets(), block_->bytes());
  }
  const_iterator end() const {
    if (block_ == nullptr) return {};
    if (block_->is_tree()) return tree_end();
    return const_iterator(block_->offsets() + block_->count, block_->bytes());
  }

  void swap(AttributeSet& other) noexcept {
    Block* block = block_;
    block_ = other.block_;
    other.block_ = block;
  }
  friend void swap(AttributeSet& a, AttributeSet& b) noexcept { a.swap(b); }

  friend bool operator==(const AttributeSet& a, const AttributeSet& b);
  friend std::strong_ordering operator<=>(const AttributeSet& a, const AttributeSet& b);

 private:
  friend class AttributeSetBuilder;
  friend AttributeSet attribute_union(const AttributeSet& first, const AttributeSet& second);
  friend AttributeSet attribute_intersection(const AttributeSet& first, const AttributeSet& second);
  friend bool is_subset(const AttributeSet& first, const AttributeSet& second);

  explicit AttributeSet(Block* block) : block_(block) {}
  const_iterator tree_begin() const;
  const_iterator tree_end() const;

  Block* block_ = nullptr;  // null for the empty set
};

// Prints {a, b} with names quoted and unprintable bytes escaped, for test
// failure messages and diagnostics.
std::ostream& operator<<(std::ostream& out, const AttributeSet& set);

// The names that are in either set.
AttributeSet attribute_union(const AttributeSet& first, const AttributeSet& second);

// The names of the first set that the second set also holds.
AttributeSet attribute_intersection(const AttributeSet& first, const AttributeSet& second);

// True when every name of the first set is in the second; an empty first set
// is a subset of every set.
bool is_subset(const AttributeSet& first, const AttributeSet& second);

// True when both sets hold the same names; differing counts answer at once.
bool is_equal(const AttributeSet& first, const AttributeSet& second);

}  // namespace fdpreserve

#endif  // FDPRESERVE_ATTRIBUTES_ATTRIBUTE_SET_H_
