// OrderedSet: the ordered container behind Decomposition and
// DependencyTable.
#ifndef FDPRESERVE_ATTRIBUTES_ORDERED_SET_H_
#define FDPRESERVE_ATTRIBUTES_ORDERED_SET_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>

namespace fdpreserve {

// An order key that tells nothing: every comparison reads the elements.
struct NoOrderKey {
  template <typename Element>
  static std::uint64_t of(const Element&) {
    return 0;
  }
};

// An ordered set of values with the insertion rule shared by the containers
// of a run: an element equal to one present is not stored again.
//
// A B+ tree: elements sit in leaves of up to kLeafCapacity, chained in
// order for the walk, so a node costs a few pointers per kLeafCapacity
// elements instead of a node per element. Inner nodes hold no copies of
// elements: each child after the first is found by the first element of
// its leftmost leaf, which never changes, since a new element lands before
// every element of a leaf only in the leftmost leaf of the whole tree, and
// a split keeps the lower half in place. An insert takes O(log n)
// comparisons and moves at most a leaf's elements and a node's children per
// level; an insert after every element fills each leaf before starting the
// next, so input in order packs the leaves full.
//
// Comparisons go through OrderKey::of(element), a 64-bit key that is
// monotone in the element order (a <= b implies key(a) <= key(b)): keys
// kept beside the elements and the firsts decide most comparisons without
// reading the elements, which lie elsewhere in memory, and only equal keys
// compare the elements themselves.
//
// Element must be default-constructible and nothrow-movable, and ordered
// by <=>.
template <typename Element, typename OrderKey = NoOrderKey>
class OrderedSet {
  // A leaf of 32 dependencies and their keys is 768 bytes: a dozen cache
  // lines, and short moves for an insert.
  static constexpr std::size_t kLeafCapacity = 32;
  static constexpr std::size_t kFanout = 32;

  struct Leaf {
    std::array<Element, kLeafCapacity> elements;
    std::array<std::uint64_t, kLeafCapacity> keys;
    std::uint32_t count = 0;
    Leaf* next = nullptr;
  };
  struct Inner {
    std::array<void*, kFanout> children;      // Leaf* at height 1, Inner* above
    std::array<const Leaf*, kFanout> firsts;  // leftmost leaf of each child
    std::array<std::uint64_t, kFanout> first_keys;
    std::uint32_t count = 0;
  };

 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Element;
    using difference_type = std::ptrdiff_t;
    using pointer = const Element*;
    using reference = const Element&;

    const_iterator() = default;
    reference operator*() const { return leaf_->elements[index_]; }
    pointer operator->() const { return &leaf_->elements[index_]; }
    const_iterator& operator++() {
      if (++index_ == leaf_->count) {
        leaf_ = leaf_->next;
        index_ = 0;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const const_iterator&, const const_iterator&) = default;

   private:
    friend class OrderedSet;
    const_iterator(const Leaf* leaf, std::uint32_t index) : leaf_(leaf), index_(index) {}
    const Leaf* leaf_ = nullptr;
    std::uint32_t index_ = 0;
  };

  OrderedSet() = default;
  OrderedSet(const OrderedSet& other) {
    OrderedSet copy;  // freed by its own destructor if an insert fails
    for (const Element& element : other) copy.insert(element);
    swap(copy);
  }
  OrderedSet(OrderedSet&& other) noexcept { swap(other); }
  OrderedSet& operator=(OrderedSet other) noexcept {
    swap(other);
    return *this;
  }
  ~OrderedSet() { destroy(root_, height_); }

  // Returns true when the element was new.
  bool insert(const Element& element) { return insert_value(element); }
  bool insert(Element&& element) { return insert_value(std::move(element)); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const_iterator begin() const { return const_iterator(first_, 0); }
  const_iterator end() const { return const_iterator(); }

  // Hands every element, in order, to `take` as an rvalue, and frees each
  // leaf once its elements are taken, so that a caller that builds something
  // else from the elements never holds both in full. The set is empty
  // afterwards, also when `take` throws.
  template <typename Take>
  void drain(Take take) {
    destroy_inner(root_, height_);
    Leaf* leaf = first_;
    root_ = first_ = nullptr;
    height_ = 0;
    size_ = 0;
    try {
      for (; leaf != nullptr; delete std::exchange(leaf, leaf->next)) {
        for (std::uint32_t i = 0; i < leaf->count; ++i) take(std::move(leaf->elements[i]));
      }
    } catch (...) {
      while (leaf != nullptr) delete std::exchange(leaf, leaf->next);
      throw;
    }
  }

  void swap(OrderedSet& other) noexcept {
    std::swap(root_, other.root_);
    std::swap(first_, other.first_);
    std::swap(height_, other.height_);
    std::swap(size_, other.size_);
  }
  friend void swap(OrderedSet& a, OrderedSet& b) noexcept { a.swap(b); }

 private:
  struct Step {
    Inner* node;
    std::uint32_t index;
  };
  // Fanout 32 keeps a tree of 2^64 elements within 13 levels.
  static constexpr int kMaxHeight = 16;

  // Where `element`, of key `key`, goes against `other`, of key `other_key`.
  static std::strong_ordering order(std::uint64_t key, const Element& element,
                                    std::uint64_t other_key, const Element& other) {
    if (key != other_key) return key <=> other_key;
    return element <=> other;
  }

  // The child of `node` that the element belongs to: the last whose first
  // element is not above it, or the first child.
  static std::uint32_t child_for(const Inner& node, std::uint64_t key, const Element& element) {
    std::uint32_t lo = 1;
    std::uint32_t hi = node.count;
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      if (order(key, element, node.first_keys[mid], node.firsts[mid]->elements[0]) >= 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo - 1;
  }

  // The position of the first element of `leaf` not below the element.
  static std::uint32_t position_in(const Leaf& leaf, std::uint64_t key, const Element& element) {
    std::uint32_t lo = 0;
    std::uint32_t hi = leaf.count;
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      if (order(key, element, leaf.keys[mid], leaf.elements[mid]) > 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }

  template <typename Value>
  bool insert_value(Value&& element) {
    const std::uint64_t key = OrderKey::of(element);
    Step path[kMaxHeight];
    Leaf* leaf = nullptr;
    std::uint32_t index = 0;
    if (root_ != nullptr) {
      void* node = root_;
      for (int level = 0; level < height_; ++level) {
        Inner* inner = static_cast<Inner*>(node);
        const std::uint32_t child = child_for(*inner, key, element);
        path[level] = {inner, child};
        node = inner->children[child];
      }
      leaf = static_cast<Leaf*>(node);
      index = position_in(*leaf, key, element);
      if (index < leaf->count && leaf->keys[index] == key && leaf->elements[index] == element)
        return false;
    }
    // Everything that can fail comes first: the copy, then every node the
    // insert needs. What follows only moves elements and pointers, so a
    // failed allocation leaves the set as it was.
    Element value(std::forward<Value>(element));
    if (leaf == nullptr) {
      leaf = new Leaf;
      root_ = first_ = leaf;
    }
    if (leaf->count < kLeafCapacity) {
      insert_into(*leaf, index, key, std::move(value));
      ++size_;
      return true;
    }
    int full_levels = 0;  // inner nodes up the path that must split too
    while (full_levels < height_ && path[height_ - 1 - full_levels].node->count == kFanout)
      ++full_levels;
    auto right = std::make_unique<Leaf>();
    std::unique_ptr<Inner> spare[kMaxHeight + 1];
    for (int i = 0; i < full_levels + (full_levels == height_ ? 1 : 0); ++i)
      spare[i] = std::make_unique<Inner>();

    // After the last element of the last leaf the input is likely in order:
    // keep this leaf full and start the next with the new element.
    const std::uint32_t keep =
        index == kLeafCapacity && leaf->next == nullptr ? kLeafCapacity : kLeafCapacity / 2;
    std::move(leaf->elements.begin() + keep, leaf->elements.end(), right->elements.begin());
    std::copy(leaf->keys.begin() + keep, leaf->keys.end(), right->keys.begin());
    right->count = kLeafCapacity - keep;
    leaf->count = keep;
    if (index < keep || (index == keep && keep < kLeafCapacity)) {
      insert_into(*leaf, index, key, std::move(value));
    } else {
      insert_into(*right, index - keep, key, std::move(value));
    }
    right->next = leaf->next;
    leaf->next = right.get();
    ++size_;

    void* child = right.get();
    const Leaf* first = right.release();
    for (int level = height_ - 1, used = 0;; --level) {
      if (level < 0) {
        Inner* root = spare[used].release();
        insert_child(*root, 0, root_, first_);
        insert_child(*root, 1, child, first);
        root_ = root;
        ++height_;
        return true;
      }
      Inner& node = *path[level].node;
      const std::uint32_t at = path[level].index + 1;
      if (node.count < kFanout) {
        insert_child(node, at, child, first);
        return true;
      }
      Inner* split = spare[used++].release();
      constexpr std::uint32_t kKeep = kFanout / 2;
      std::copy(node.children.begin() + kKeep, node.children.end(), split->children.begin());
      std::copy(node.firsts.begin() + kKeep, node.firsts.end(), split->firsts.begin());
      std::copy(node.first_keys.begin() + kKeep, node.first_keys.end(), split->first_keys.begin());
      split->count = kFanout - kKeep;
      node.count = kKeep;
      if (at <= kKeep) {
        insert_child(node, at, child, first);
      } else {
        insert_child(*split, at - kKeep, child, first);
      }
      child = split;
      first = split->firsts[0];
    }
  }

  static void insert_into(Leaf& leaf, std::uint32_t index, std::uint64_t key, Element&& element) {
    std::move_backward(leaf.elements.begin() + index, leaf.elements.begin() + leaf.count,
                       leaf.elements.begin() + leaf.count + 1);
    std::copy_backward(leaf.keys.begin() + index, leaf.keys.begin() + leaf.count,
                       leaf.keys.begin() + leaf.count + 1);
    leaf.elements[index] = std::move(element);
    leaf.keys[index] = key;
    ++leaf.count;
  }

  static void insert_child(Inner& node, std::uint32_t index, void* child, const Leaf* first) {
    std::copy_backward(node.children.begin() + index, node.children.begin() + node.count,
                       node.children.begin() + node.count + 1);
    std::copy_backward(node.firsts.begin() + index, node.firsts.begin() + node.count,
                       node.firsts.begin() + node.count + 1);
    std::copy_backward(node.first_keys.begin() + index, node.first_keys.begin() + node.count,
                       node.first_keys.begin() + node.count + 1);
    node.children[index] = child;
    node.firsts[index] = first;
    node.first_keys[index] = first->keys[0];
    ++node.count;
  }

  static void destroy(void* node, int height) {
    if (node == nullptr) return;
    if (height == 0) {
      delete static_cast<Leaf*>(node);
      return;
    }
    Inner* inner = static_cast<Inner*>(node);
    for (std::uint32_t i = 0; i < inner->count; ++i) destroy(inner->children[i], height - 1);
    delete inner;
  }

  // The inner nodes only; the leaves stay.
  static void destroy_inner(void* node, int height) {
    if (height == 0) return;
    Inner* inner = static_cast<Inner*>(node);
    for (std::uint32_t i = 0; i < inner->count; ++i) destroy_inner(inner->children[i], height - 1);
    delete inner;
  }

  void* root_ = nullptr;
  Leaf* first_ = nullptr;
  int height_ = 0;  // of inner levels above the leaves
  std::size_t size_ = 0;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_ATTRIBUTES_ORDERED_SET_H_
