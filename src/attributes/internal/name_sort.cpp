#include "attributes/internal/name_sort.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace fdpreserve {
namespace {

// A multikey quicksort on cached keys. A name's key holds its next kStep
// bytes from the current depth, zero-padded, and in the low byte how many of
// them the name has, kMore when more follow. Keys then compare as the names'
// tails do, except that equal keys with kMore leave the order to the bytes
// after them, and equal keys without it belong to equal names. Partitions
// compare keys in one array instead of names all over the input, and each
// name is read about once per step of its distinguishing prefix, however
// long a prefix the names share.
constexpr std::size_t kStep = 7;
constexpr std::uint64_t kMore = kStep + 1;
// Ranges this small are sorted by insertion.
constexpr std::size_t kSmall = 16;

std::uint64_t key_at(std::string_view name, std::size_t depth) {
  const std::size_t rest = name.size() - depth;
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data() + depth);
  std::uint64_t key = 0;
  if (rest > kStep) {
    // Eight bytes are there to read (compilers make this one load); the
    // last gives way to kMore.
    for (std::size_t i = 0; i < 8; ++i) key = key << 8 | bytes[i];
    return (key & ~std::uint64_t{0xff}) | kMore;
  }
  for (std::size_t i = 0; i < kStep; ++i) key = key << 8 | (i < rest ? bytes[i] : 0);
  return key << 8 | rest;
}

class Sorter {
 public:
  Sorter(std::span<std::string_view> names, std::vector<std::uint64_t>& keys,
         std::size_t split_size)
      : names_(names), keys_(keys), split_size_(split_size) {
    keys_.resize(names.size());
  }
  // A sort that fails midway still waits for its helper.
  ~Sorter() {
    if (helper_.joinable()) helper_.join();
  }

  std::size_t sort_unique() {
    load_keys(0, names_.size(), 0);
    sort(0, names_.size(), 0, budget_for(names_.size()), true, true);
    if (helper_.joinable()) helper_.join();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (keys_[i] == kKeep) names_[kept++] = names_[i];
    }
    return kept;
  }

 private:
  // Once a name is in its final place, its key says whether it stays: the
  // first of equal names does.
  static constexpr std::uint64_t kKeep = 0;
  static constexpr std::uint64_t kDrop = 1;

  // Partitions allowed before a range falls back to a comparison sort: a
  // bound that medians of three rarely reach, so that an order built to
  // defeat them still costs only n log n comparisons.
  static int budget_for(std::size_t size) { return 2 * static_cast<int>(std::bit_width(size)); }

  void load_keys(std::size_t lo, std::size_t hi, std::size_t depth) {
    // Below the first steps, sorted names lie all over the text; asking for
    // names ahead overlaps the memory waits.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = lo; i < hi; ++i) {
      if (i + kAhead < hi) prefetch(names_[i + kAhead].data() + depth);
      keys_[i] = key_at(names_[i], depth);
    }
  }

  // Moves the names whose keys satisfy `first` to the front of [lo, hi) and
  // returns where the others begin. Without a branch on the key: keys
  // compared with a pivot go either way at random, and a mispredicted branch
  // costs more than the swap.
  template <typename Predicate>
  std::size_t partition(std::size_t lo, std::size_t hi, Predicate first) {
    std::size_t end = lo;
    for (std::size_t i = lo; i < hi; ++i) {
      const std::uint64_t key = keys_[i];
      const std::string_view name = names_[i];
      keys_[i] = keys_[end];
      names_[i] = names_[end];
      keys_[end] = key;
      names_[end] = name;
      end += first(key) ? 1 : 0;
    }
    return end;
  }

  // How many leading bytes every name of [lo, hi) has, and has alike, from
  // the keys' depth: up to kStep; kStep when the keys are equal and more
  // bytes follow, and kStep + 1 when they are equal names.
  std::size_t shared_key_bytes(std::size_t lo, std::size_t hi) const {
    const std::uint64_t first = keys_[lo];
    std::uint64_t differ = 0;
    std::uint64_t shortest = kMore;
    for (std::size_t i = lo; i < hi; ++i) {
      differ |= keys_[i] ^ first;
      shortest = std::min(shortest, keys_[i] & 0xff);
    }
    if (differ == 0) return (first & 0xff) == kMore ? kStep : kStep + 1;
    // A byte is shared only where every name has one, not its padding.
    const auto alike = static_cast<std::size_t>(std::countl_zero(differ)) / 8;
    return std::min(alike, shortest == kMore ? kStep : static_cast<std::size_t>(shortest));
  }

  void mark_equal(std::size_t lo, std::size_t hi) {
    keys_[lo] = kKeep;
    std::fill(keys_.begin() + static_cast<std::ptrdiff_t>(lo + 1),
              keys_.begin() + static_cast<std::ptrdiff_t>(hi), kDrop);
  }

  // The names of [lo, hi) share their first `depth` bytes, and their keys
  // are loaded at that depth; `fresh` when no partition has moved them since.
  // `may_split` on the thread that called sort_unique, whose first large
  // split may go to a helper thread.
  void sort(std::size_t lo, std::size_t hi, std::size_t depth, int budget, bool fresh,
            bool may_split) {
    struct Range {
      std::size_t lo, hi, depth;
      int budget;
      bool fresh;
      std::size_t size() const { return hi - lo; }
    };
    while (hi - lo > 1) {
      if (budget-- == 0) return sort_by_comparison(lo, hi, depth);
      if (hi - lo <= kSmall) {
        sort_by_insertion(lo, hi);
        if (keys_[lo] != keys_[hi - 1] || (keys_[lo] & 0xff) != kMore)
          return sort_runs(lo, hi, depth, may_split);
        // All one run that goes on: a loop, not a call, so that equal long
        // names take no stack.
        depth += kStep;
        load_keys(lo, hi, depth);
        budget = budget_for(hi - lo);
        continue;
      }
      if (fresh) {
        // Bytes that every name of the range holds alike, such as the
        // common start of generated names, tell them nothing: one read of
        // the keys finds them, and the keys move past them, so that the
        // partitions and the deeper loads start where the names differ.
        fresh = false;
        const std::size_t shared = shared_key_bytes(lo, hi);
        if (shared == kStep + 1) return mark_equal(lo, hi);
        if (shared > 0) {
          depth += shared;
          load_keys(lo, hi, depth);
          budget = budget_for(hi - lo);
          fresh = true;
          continue;
        }
      }
      const std::uint64_t a = keys_[lo], b = keys_[lo + (hi - lo) / 2], c = keys_[hi - 1];
      const std::uint64_t pivot = std::max(std::min(a, b), std::min(std::max(a, b), c));
      const std::size_t lt = partition(lo, hi, [pivot](std::uint64_t key) { return key < pivot; });
      const std::size_t gt = partition(lt, hi, [pivot](std::uint64_t key) { return key == pivot; });
      // [lo, lt) sorts before the pivot, [lt, gt) equals it, [gt, hi) after.
      Range parts[3] = {{lo, lt, depth, budget, false},
                        {gt, hi, depth, budget, false},
                        {lt, lt, depth, 0, false}};
      if ((pivot & 0xff) == kMore && gt - lt > 1) {
        load_keys(lt, gt, depth + kStep);
        parts[2] = {lt, gt, depth + kStep, budget_for(gt - lt), true};
      } else {
        mark_equal(lt, gt);
      }
      // Recursing into the smaller parts only keeps the stack within log n
      // frames; the largest is sorted by this loop.
      std::sort(parts, parts + 3,
                [](const Range& x, const Range& y) { return x.size() < y.size(); });
      // The first split of a large range whose smaller parts hold a good
      // share of it sends them to a second thread: a long line is sorted
      // after it has been read, while the reading thread waits.
      const bool split =
          may_split && !helper_.joinable() && hi - lo >= split_size_ &&
          4 * (parts[0].size() + parts[1].size()) >= hi - lo &&
          start_helper([this, first = parts[0], second = parts[1]] {
            sort(first.lo, first.hi, first.depth, first.budget, first.fresh, false);
            sort(second.lo, second.hi, second.depth, second.budget, second.fresh, false);
          });
      if (!split) {
        sort(parts[0].lo, parts[0].hi, parts[0].depth, parts[0].budget, parts[0].fresh, may_split);
        sort(parts[1].lo, parts[1].hi, parts[1].depth, parts[1].budget, parts[1].fresh, may_split);
      }
      lo = parts[2].lo;
      hi = parts[2].hi;
      depth = parts[2].depth;
      budget = parts[2].budget;
      fresh = parts[2].fresh;
    }
    if (hi - lo == 1) keys_[lo] = kKeep;
  }

  // Cheaper than partitions for a few names.
  void sort_by_insertion(std::size_t lo, std::size_t hi) {
    for (std::size_t i = lo + 1; i < hi; ++i) {
      const std::uint64_t key = keys_[i];
      const std::string_view name = names_[i];
      std::size_t j = i;
      for (; j > lo && keys_[j - 1] > key; --j) {
        keys_[j] = keys_[j - 1];
        names_[j] = names_[j - 1];
      }
      keys_[j] = key;
      names_[j] = name;
    }
  }

  // Once [lo, hi) is in key order, sorts each run of equal keys deeper, or
  // marks it as equal names.
  void sort_runs(std::size_t lo, std::size_t hi, std::size_t depth, bool may_split) {
    for (std::size_t run = lo; run < hi;) {
      std::size_t end = run + 1;
      while (end < hi && keys_[end] == keys_[run]) ++end;
      if ((keys_[run] & 0xff) == kMore && end - run > 1) {
        load_keys(run, end, depth + kStep);
        sort(run, end, depth + kStep, budget_for(end - run), true, may_split);
      } else {
        mark_equal(run, end);
      }
      run = end;
    }
  }

  void sort_by_comparison(std::size_t lo, std::size_t hi, std::size_t depth) {
    const auto first = names_.begin() + static_cast<std::ptrdiff_t>(lo);
    const auto last = names_.begin() + static_cast<std::ptrdiff_t>(hi);
    std::sort(first, last, [depth](std::string_view x, std::string_view y) {
      return x.substr(depth) < y.substr(depth);
    });
    keys_[lo] = kKeep;
    for (std::size_t i = lo + 1; i < hi; ++i) {
      keys_[i] = names_[i].substr(depth) == names_[i - 1].substr(depth) ? kDrop : kKeep;
    }
  }

  // Runs `work` on the helper thread; false, and nothing run, when no
  // thread can be started: the caller then does the work itself.
  template <typename Work>
  bool start_helper(Work work) {
    try {
      helper_ = std::thread(std::move(work));
      return true;
    } catch (const std::system_error&) {
      return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  std::span<std::string_view> names_;
  std::vector<std::uint64_t>& keys_;
  const std::size_t split_size_;
  // Touched only by the thread that called sort_unique; the two threads
  // sort disjoint ranges of names_ and keys_.
  std::thread helper_;
};

}  // namespace

std::size_t sort_unique_names(std::span<std::string_view> names, std::vector<std::uint64_t>& keys,
                              std::size_t split_size) {
  return Sorter(names, keys, split_size).sort_unique();
}

}  // namespace fdpreserve
