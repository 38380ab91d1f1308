#include "attributes/internal/set_tree.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace fdpreserve {

namespace set_tree {
namespace {

using internal::big_endian_word;
using internal::compare_names;

static_assert(offsetof(Leaf, block) + sizeof(Block) == sizeof(Leaf),
              "a leaf's arrays follow its struct");

// Every inner node but the last of its level holds at least kFanout / 2
// children, so even 2^32 leaves, more than a set's names, take at most 9
// levels.
constexpr int kMaxHeight = 16;

// The first names of children 1 on, the separators, all begin with the
// first `shared` bytes of any of them; the key of each is the eight bytes
// after those. Generated names share long prefixes, and the separators of
// one node share more of them the lower it is, so these keys tell apart
// what keys of the first eight bytes would not.
struct Inner {
  std::uint32_t count = 0;
  std::uint32_t shared = 0;
  std::array<void*, kFanout> children;      // Leaf* at height 1, Inner* above
  std::array<const Leaf*, kFanout> firsts;  // leftmost leaf of each child
  std::array<std::uint64_t, kFanout> keys;  // of the first name after `shared` bytes
};

// A tree set: this header is where the set's block pointer points.
struct Tree {
  Block header;  // count is the set's size; byte_capacity kTreeMark marks a tree
  void* root = nullptr;
  int height = 0;  // of inner levels above the leaves
  Leaf* first = nullptr;
  Leaf* last = nullptr;
  std::size_t bytes = 0;
  // Inner nodes allocated ahead, chained through children[0], so that an
  // insert allocates everything it may need before it changes anything.
  Inner* spares = nullptr;
  int spare_count = 0;
};
static_assert(offsetof(Tree, header) == 0);

Tree& tree_of(Block& header) { return *reinterpret_cast<Tree*>(&header); }
const Tree& tree_of(const Block& header) { return *reinterpret_cast<const Tree*>(&header); }

// The first eight bytes of a name, zero-padded, as a number: a name before
// another never has the greater key.
std::uint64_t key_of(std::string_view name) {
  if (name.size() >= 8) return big_endian_word(name.data());
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    key = key << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  }
  return key;
}

std::string_view first_name(const Leaf* leaf) { return leaf->block.name(0); }

struct LeafDeleter {
  void operator()(Leaf* leaf) const { ::operator delete(leaf); }
};
using LeafPtr = std::unique_ptr<Leaf, LeafDeleter>;

// A leaf with room for `names` names and `bytes` bytes.
LeafPtr new_leaf(std::size_t names, std::size_t bytes) {
  void* memory = ::operator new(offsetof(Leaf, block) + Block::footprint(names, bytes));
  Leaf* leaf = static_cast<Leaf*>(memory);
  leaf->next = nullptr;
  leaf->previous = nullptr;
  leaf->name_room = static_cast<std::uint32_t>(names);
  leaf->unused = 0;
  Block::create_at(&leaf->block, names, bytes);
  return LeafPtr(leaf);
}

// A leaf for `names`: an ordinary one, or one exactly the size of a single
// name too long for it.
LeafPtr leaf_for(const std::string_view* names, std::size_t count) {
  LeafPtr leaf = count == 1 && names[0].size() > kLeafBytes ? new_leaf(1, names[0].size())
                                                            : new_leaf(kLeafNames, kLeafBytes);
  for (std::size_t i = 0; i < count; ++i) leaf->block.append(names[i]);
  return leaf;
}

std::size_t common_prefix(std::string_view a, std::string_view b) {
  const std::size_t length = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < length && a[i] == b[i]) ++i;
  return i;
}

// Sets the node's shared prefix and keys from its separators.
void refresh_keys(Inner& node) {
  if (node.count < 2) return;
  const std::string_view low = first_name(node.firsts[1]);
  node.shared =
      static_cast<std::uint32_t>(common_prefix(low, first_name(node.firsts[node.count - 1])));
  for (std::uint32_t i = 1; i < node.count; ++i) {
    node.keys[i] = key_of(first_name(node.firsts[i]).substr(node.shared));
  }
}

// The child of `node` that `name` belongs to: the last whose first name is
// not above it, or the first child.
std::uint32_t child_for(const Inner& node, std::string_view name) {
  if (node.count < 2) return 0;
  // Against the shared prefix first, which decides for a name outside it.
  const std::string_view shared = first_name(node.firsts[1]).substr(0, node.shared);
  const int order = compare_names(name.substr(0, shared.size()), shared);
  if (order < 0) return 0;
  if (order > 0) return node.count - 1;
  const std::string_view rest = name.substr(shared.size());
  const std::uint64_t key = key_of(rest);
  std::uint32_t lo = 1;
  std::uint32_t hi = node.count;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    const bool not_above =
        node.keys[mid] != key
            ? node.keys[mid] < key
            : compare_names(first_name(node.firsts[mid]).substr(shared.size()), rest) <= 0;
    if (not_above) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo - 1;
}

struct Step {
  Inner* node;
  std::uint32_t index;
};

// The leaf that `name` belongs to, and the way down to it in `path`.
Leaf* descend(const Tree& tree, std::string_view name, Step* path) {
  void* node = tree.root;
  for (int level = 0; level < tree.height; ++level) {
    Inner* inner = static_cast<Inner*>(node);
    const std::uint32_t child = child_for(*inner, name);
    if (path != nullptr) path[level] = {inner, child};
    node = inner->children[child];
  }
  return static_cast<Leaf*>(node);
}

void insert_child(Inner& node, std::uint32_t index, void* child, const Leaf* first) {
  // A new separator that shares less with the others shortens the prefix.
  bool refresh = false;
  if (index > 0) {
    const std::string_view name = first_name(first);
    if (node.count < 2) {
      node.shared = static_cast<std::uint32_t>(name.size());
    } else {
      const std::size_t common = common_prefix(name, first_name(node.firsts[1]));
      if (common < node.shared) {
        node.shared = static_cast<std::uint32_t>(common);
        refresh = true;
      }
    }
  }
  std::copy_backward(node.children.begin() + index, node.children.begin() + node.count,
                     node.children.begin() + node.count + 1);
  std::copy_backward(node.firsts.begin() + index, node.firsts.begin() + node.count,
                     node.firsts.begin() + node.count + 1);
  std::copy_backward(node.keys.begin() + index, node.keys.begin() + node.count,
                     node.keys.begin() + node.count + 1);
  node.children[index] = child;
  node.firsts[index] = first;
  ++node.count;
  if (refresh) {
    refresh_keys(node);
  } else if (index > 0) {
    node.keys[index] = key_of(first_name(first).substr(node.shared));
  }
}

Inner* take_spare(Tree& tree) {
  Inner* node = tree.spares;
  tree.spares = static_cast<Inner*>(node->children[0]);
  --tree.spare_count;
  node->count = 0;
  return node;
}

// Enough spare inner nodes for `inserts` leaves more: each may split a node
// on every level and add a root.
void reserve_spares(Tree& tree, int inserts) {
  const int needed = inserts * (tree.height + 2);
  while (tree.spare_count < needed) {
    Inner* node = new Inner;
    node->children[0] = tree.spares;
    tree.spares = node;
    ++tree.spare_count;
  }
}

// Enters `leaf`, already linked into the chain, into the index right after
// the leaf before it. Takes its nodes from the spares.
void index_leaf(Tree& tree, Leaf* leaf) {
  if (tree.height == 0) {
    Inner* root = take_spare(tree);
    insert_child(*root, 0, tree.root, static_cast<const Leaf*>(tree.root));
    insert_child(*root, 1, leaf, leaf);
    tree.root = root;
    tree.height = 1;
    return;
  }
  Step path[kMaxHeight];
  descend(tree, first_name(leaf), path);
  void* child = leaf;
  const Leaf* first = leaf;
  for (int level = tree.height - 1;; --level) {
    if (level < 0) {
      Inner* root = take_spare(tree);
      insert_child(*root, 0, tree.root, tree.first);
      insert_child(*root, 1, child, first);
      tree.root = root;
      ++tree.height;
      return;
    }
    Inner& node = *path[level].node;
    const std::uint32_t at = path[level].index + 1;
    if (node.count < kFanout) {
      insert_child(node, at, child, first);
      return;
    }
    // After the last child of the last node the leaves likely come in
    // order: keep this node full and start the next with the new child.
    const bool last = at == kFanout && (leaf->next == nullptr);
    const std::uint32_t keep = last ? kFanout : kFanout / 2;
    Inner* split = take_spare(tree);
    std::copy(node.children.begin() + keep, node.children.end(), split->children.begin());
    std::copy(node.firsts.begin() + keep, node.firsts.end(), split->firsts.begin());
    std::copy(node.keys.begin() + keep, node.keys.end(), split->keys.begin());
    split->count = kFanout - keep;
    node.count = keep;
    // Each half spans fewer names, which may share more.
    refresh_keys(node);
    refresh_keys(*split);
    if (at < keep || (at == keep && keep < kFanout)) {
      insert_child(node, at, child, first);
    } else {
      insert_child(*split, at - keep, child, first);
    }
    child = split;
    first = split->firsts[0];
  }
}

// Puts `replacement` where `old` is in the index reached by `path`.
void replace_in_index(Tree& tree, const Step* path, const Leaf* old, Leaf* replacement) {
  if (tree.height == 0) {
    tree.root = replacement;
    return;
  }
  Inner& parent = *path[tree.height - 1].node;
  parent.children[path[tree.height - 1].index] = replacement;
  // The leaf is the leftmost of every ancestor it is the first child's
  // leftmost of.
  for (int level = tree.height - 1; level >= 0; --level) {
    Inner& node = *path[level].node;
    if (node.firsts[path[level].index] != old) break;
    node.firsts[path[level].index] = replacement;
  }
}

// Where a full leaf's names, with the new one among them, are cut into
// leaves: the ends of up to three parts, each of which fits a leaf.
struct Cuts {
  std::array<std::uint32_t, 3> ends;
  int parts;
};

bool fits(const std::string_view* names, std::uint32_t count) {
  if (count == 1) return true;
  std::size_t bytes = 0;
  for (std::uint32_t i = 0; i < count; ++i) bytes += names[i].size();
  return count <= kLeafNames && bytes <= kLeafBytes;
}

Cuts cut(const std::string_view* names, std::uint32_t count, std::uint32_t index, bool first_leaf,
         bool last_leaf) {
  // Names that come in order fill the leaf at the end or the start of the
  // whole chain and start a new one beside it.
  if (last_leaf && index == count - 1) return {{count - 1, count}, 2};
  if (first_leaf && index == 0) return {{1, count}, 2};
  // Two parts as even as the limits allow, or three when no cut in two fits
  // both: around a new name longer than a leaf, or a leaf of long names and
  // a new name as long. The old names fit a leaf together, so the greedy
  // parts are then the names before a long new name, that name, and the
  // names after it; or else, with every name within a leaf's bytes and all
  // of them within two leaves', the first two greedy parts take more than
  // a leaf's bytes and the third fits.
  std::size_t total = 0;
  for (std::uint32_t i = 0; i < count; ++i) total += names[i].size();
  const auto fill = [](std::uint32_t n, std::size_t bytes) {
    if (n == 1) return 0.0;  // a single name always fits
    return std::max(static_cast<double>(n) / kLeafNames, static_cast<double>(bytes) / kLeafBytes);
  };
  std::uint32_t best = 0;
  double best_fill = 1;
  std::size_t left = 0;
  for (std::uint32_t end = 1; end < count; ++end) {
    left += names[end - 1].size();
    const double worst = std::max(fill(end, left), fill(count - end, total - left));
    if (worst <= 1 && (best == 0 || worst < best_fill)) {
      best_fill = worst;
      best = end;
    }
  }
  if (best != 0) return {{best, count}, 2};
  Cuts cuts{{}, 0};
  std::uint32_t begin = 0;
  while (begin < count) {
    std::uint32_t end = begin + 1;
    while (end < count && fits(names + begin, end + 1 - begin)) ++end;
    cuts.ends[cuts.parts++] = end;
    begin = end;
  }
  return cuts;
}

// The full `leaf`, reached by `path`, with `name` at `index`: its names and
// the new one go into two or three leaves in its place.
void split(Tree& tree, const Step* path, Leaf* leaf, std::uint32_t index, std::string_view name) {
  const Block& old = leaf->block;
  std::array<std::string_view, kLeafNames + 1> names;
  const std::uint32_t count = old.count + 1;
  for (std::uint32_t i = 0, from = 0; i < count; ++i) {
    names[i] = i == index ? name : old.name(from++);
  }
  const Cuts cuts =
      cut(names.data(), count, index, leaf->previous == nullptr, leaf->next == nullptr);
  // The first part is the old leaf itself when it ends where the old names
  // do, before the new name; else a new leaf replaces it.
  const bool keep_old = cuts.ends[0] == old.count && index == old.count;

  // Everything that can fail comes first.
  reserve_spares(tree, cuts.parts - 1);
  std::array<LeafPtr, 3> parts;
  for (int part = keep_old ? 1 : 0, begin = part == 0 ? 0 : cuts.ends[0]; part < cuts.parts;
       begin = cuts.ends[part++]) {
    parts[part] = leaf_for(names.data() + begin, cuts.ends[part] - begin);
  }

  // Chain the new leaves in order in place of the old one, or after it.
  Leaf* before = keep_old ? leaf : leaf->previous;
  Leaf* after = leaf->next;
  for (int part = keep_old ? 1 : 0; part < cuts.parts; ++part) {
    Leaf* current = parts[part].get();
    current->previous = before;
    if (before != nullptr) {
      before->next = current;
    } else {
      tree.first = current;
    }
    before = current;
  }
  before->next = after;
  if (after != nullptr) {
    after->previous = before;
  } else {
    tree.last = before;
  }
  if (!keep_old) {
    replace_in_index(tree, path, leaf, parts[0].release());
    ::operator delete(leaf);
  }
  for (int part = 1; part < cuts.parts; ++part) index_leaf(tree, parts[part].release());
}

void destroy_inner(void* node, int height) {
  if (height == 0) return;
  Inner* inner = static_cast<Inner*>(node);
  for (std::uint32_t i = 0; i < inner->count; ++i) destroy_inner(inner->children[i], height - 1);
  delete inner;
}

}  // namespace

Block* from_packed(const Block& packed) {
  auto tree = std::make_unique<Tree>();
  tree->header = Block{0, Block::kTreeMark};
  struct Cleanup {
    Tree* tree;
    std::vector<Inner*> nodes;
    ~Cleanup() {
      if (tree == nullptr) return;
      for (Inner* node : nodes) delete node;
      for (Leaf* leaf = tree->first; leaf != nullptr;) {
        Leaf* next = leaf->next;
        ::operator delete(leaf);
        leaf = next;
      }
    }
  } cleanup{tree.get(), {}};

  // Leaves filled to three quarters, so that the inserts to come split few.
  constexpr std::uint32_t kFillNames = kLeafNames * 3 / 4;
  constexpr std::uint32_t kFillBytes = kLeafBytes * 3 / 4;
  std::vector<std::pair<void*, const Leaf*>> level;
  Leaf* current = nullptr;
  for (std::uint32_t i = 0; i < packed.count; ++i) {
    const std::string_view name = packed.name(i);
    if (current == nullptr || current->name_room == 1 || current->block.count >= kFillNames ||
        current->block.byte_size() + name.size() > kFillBytes) {
      // Chained before it is listed, so that the cleanup finds it.
      LeafPtr leaf = leaf_for(&name, 1);
      leaf->previous = current;
      if (current != nullptr) {
        current->next = leaf.get();
      } else {
        tree->first = leaf.get();
      }
      current = leaf.release();
      level.emplace_back(current, current);
    } else {
      current->block.append(name);
    }
  }
  tree->last = current;
  // Inner levels from the bottom up, each node with an even share of the
  // level below.
  while (level.size() > 1) {
    const std::size_t nodes = (level.size() + kFanout - 1) / kFanout;
    std::vector<std::pair<void*, const Leaf*>> above;
    above.reserve(nodes);
    cleanup.nodes.reserve(cleanup.nodes.size() + nodes);
    for (std::size_t node = 0, begin = 0; node < nodes; ++node) {
      const std::size_t end = level.size() * (node + 1) / nodes;
      Inner* inner = new Inner;
      cleanup.nodes.push_back(inner);
      for (std::size_t i = begin; i < end; ++i) {
        inner->children[inner->count] = level[i].first;
        inner->firsts[inner->count++] = level[i].second;
      }
      refresh_keys(*inner);
      above.emplace_back(inner, level[begin].second);
      begin = end;
    }
    level = std::move(above);
    ++tree->height;
  }
  tree->root = level[0].first;
  tree->header.count = packed.count;
  tree->bytes = packed.byte_size();
  cleanup.tree = nullptr;
  return &tree.release()->header;
}

Block* flattened(const Block& header) {
  const Tree& tree = tree_of(header);
  Block* block = Block::allocate(header.count, tree.bytes);
  for (const Leaf* leaf = tree.first; leaf != nullptr; leaf = leaf->next) {
    const Block& names = leaf->block;
    // Leaf after leaf, the offsets shift by the bytes before the leaf.
    const std::uint32_t base = block->byte_size();
    std::memcpy(block->bytes() + base, names.bytes(), names.byte_size());
    std::uint32_t* offsets = block->offsets() + block->count;
    for (std::uint32_t i = 1; i <= names.count; ++i) offsets[i] = base + names.offsets()[i];
    block->count += names.count;
  }
  return block;
}

void destroy(Block* header) {
  Tree* tree = &tree_of(*header);
  destroy_inner(tree->root, tree->height);
  for (Leaf* leaf = tree->first; leaf != nullptr;) {
    Leaf* next = leaf->next;
    ::operator delete(leaf);
    leaf = next;
  }
  while (tree->spare_count > 0) delete take_spare(*tree);
  delete tree;
}

bool insert(Block& header, std::string_view name) {
  Tree& tree = tree_of(header);
  Step path[kMaxHeight];
  Leaf* leaf = descend(tree, name, path);
  Block& block = leaf->block;
  const std::uint32_t index = block.lower_bound(name);
  if (index < block.count && block.name(index) == name) return false;
  if (header.count == std::numeric_limits<std::uint32_t>::max() - 1) throw std::bad_alloc();
  if (block.has_room_for(name, leaf->name_room)) {
    block.insert_at(index, name);
  } else {
    split(tree, path, leaf, index, name);
  }
  ++header.count;
  tree.bytes += name.size();
  return true;
}

bool contains(const Block& header, std::string_view name) {
  const Block& block = descend(tree_of(header), name, nullptr)->block;
  const std::uint32_t index = block.lower_bound(name);
  return index < block.count && block.name(index) == name;
}

std::size_t byte_size(const Block& tree) { return tree_of(tree).bytes; }
const Leaf* first_leaf(const Block& tree) { return tree_of(tree).first; }
const Leaf* last_leaf(const Block& tree) { return tree_of(tree).last; }
int height(const Block& tree) { return tree_of(tree).height; }

std::size_t leaf_count(const Block& tree) {
  std::size_t count = 0;
  for (const Leaf* leaf = tree_of(tree).first; leaf != nullptr; leaf = leaf->next) ++count;
  return count;
}

}  // namespace set_tree

// The walk of a tree set moves from leaf to leaf.
void AttributeSet::const_iterator::enter_next_leaf() {
  if (leaf_ == nullptr || leaf_->next == nullptr) return;  // the end of the set
  leaf_ = leaf_->next;
  offset_ = leaf_->block.offsets();
  bytes_ = leaf_->block.bytes();
  stop_ = offset_ + leaf_->block.count;
}

void AttributeSet::const_iterator::step_back() {
  if (offset_ == leaf_->block.offsets()) {
    leaf_ = leaf_->previous;
    bytes_ = leaf_->block.bytes();
    stop_ = leaf_->block.offsets() + leaf_->block.count;
    offset_ = stop_;
  }
  --offset_;
}

AttributeSet::const_iterator::const_iterator(const Leaf* leaf, bool at_end)
    : offset_(leaf->block.offsets() + (at_end ? leaf->block.count : 0)),
      bytes_(leaf->block.bytes()),
      stop_(leaf->block.offsets() + leaf->block.count),
      leaf_(leaf) {}

}  // namespace fdpreserve
