// The form that an AttributeSet takes once single inserts land inside a set
// too large for one leaf: a B+ tree of small packed blocks.
//
// Each leaf is a packed block (packed_block.h) of at most kLeafNames names
// and kLeafBytes name bytes, so an insert into it moves a bounded number of
// bytes; a name longer than kLeafBytes has a leaf to itself. The leaves are
// chained both ways for the walk. Inner nodes of up to kFanout children find
// a leaf by the first name of each child's leftmost leaf, read through a
// pointer to that leaf, with its first eight bytes kept beside the pointer so
// that most comparisons read nothing else. That first name never changes
// but in the leftmost leaf of the whole tree, which no comparison reads,
// since a name goes into the last leaf whose first name is not above it and
// a split keeps the first names in the leaf it splits. So an insert takes
// O(log n) comparisons, moves at most a leaf and a node per level, and a
// full leaf splits into two or three, each a new entry in its parent.
//
// A packed set turns into a tree on the first insert that would move names
// of a set larger than one leaf; the conversion is linear, and charged to
// whatever built the packed set. A copy of a tree is packed again.
#ifndef FDPRESERVE_ATTRIBUTES_INTERNAL_SET_TREE_H_
#define FDPRESERVE_ATTRIBUTES_INTERNAL_SET_TREE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "attributes/attribute_set.h"
#include "attributes/internal/packed_block.h"

namespace fdpreserve {

struct AttributeSet::Leaf {
  Leaf* next;
  Leaf* previous;
  std::uint32_t name_room;  // more than its block's count implies
  std::uint32_t unused;     // puts the block's arrays right after the struct
  Block block;
};

namespace set_tree {

// A leaf of 64 names and 1 KiB of bytes is a few hundred bytes to move at
// most, and holds about 30 of the 35-byte names of a generated schema.
inline constexpr std::uint32_t kLeafNames = 64;
inline constexpr std::uint32_t kLeafBytes = 1024;
inline constexpr std::uint32_t kFanout = 32;

// Whether a packed set of `names` names and `bytes` bytes still fits one
// leaf, so that an insert inside it moves no more than an insert into a leaf.
inline bool fits_one_leaf(std::size_t names, std::size_t bytes) {
  return names <= kLeafNames && bytes <= kLeafBytes;
}

using Block = AttributeSet::Block;
using Leaf = AttributeSet::Leaf;

// A tree holding the names of `packed`, which has more than one leaf's
// worth; returns its header. `packed` is left as it is.
Block* from_packed(const Block& packed);
// A packed block holding the names of the tree.
Block* flattened(const Block& tree);
void destroy(Block* tree);

// Returns true when the name was new. On failure the tree is as it was.
bool insert(Block& tree, std::string_view name);
bool contains(const Block& tree, std::string_view name);

std::size_t byte_size(const Block& tree);
const Leaf* first_leaf(const Block& tree);
const Leaf* last_leaf(const Block& tree);

// The number of inner levels above the leaves and the number of leaves, for
// tests that cross the size constants.
int height(const Block& tree);
std::size_t leaf_count(const Block& tree);

}  // namespace set_tree
}  // namespace fdpreserve

#endif  // FDPRESERVE_ATTRIBUTES_INTERNAL_SET_TREE_H_
