/*
 * Packs the order in which a line wrote its names into one byte per line, and reads it back. add()
 * has encode() lay each side in scratch_ as a size and its places, then picks byte order, a shared
 * pattern or an entry of the line's own. order() follows that byte back and side_of() cuts out one
 * side. Lines must come in ascending number, since bytes are found by position and own entries by
 * binary search.
 */
#include "run/written_orders.h"

#include <algorithm>
#include <optional>

#include "format/attribute_list.h"

namespace fdpreserve {

namespace {

// The names of a comma list one after another, as written_names() cuts
// them, calling `each(name)` until it returns false; false then.
template <typename Each>
bool each_name(std::string_view list, Each each) {
  if (list.empty()) return true;
  std::size_t start = 0;
  for (std::size_t comma; (comma = list.find(',', start)) != std::string_view::npos;
       start = comma + 1) {
    if (!each(list.substr(start, comma - start))) return false;
  }
  // A trailing comma adds no name, but an inner gap does: "A,,B" gives A, an empty name and B.
  return start == list.size() || each(list.substr(start));
}

}  // namespace

// A line in byte order, the most common, is told without a copy of its
// names.
bool WrittenOrders::encode(std::string_view list, std::vector<std::uint32_t>& code) {
  std::optional<std::string_view> last;
  std::uint32_t count = 0;
  const bool byte_order = each_name(list, [&](std::string_view name) {
    // Strictly less, so a repeat such as "A,A" also takes the sorting branch and counts as not in
    // byte order.
    if (last && !(*last < name)) return false;
    last = name;
    ++count;
    return true;
  });
  code.push_back(0);
  // An index, since the push_backs below may move the storage.
  const std::size_t size_at = code.size() - 1;
  if (byte_order) {
    for (std::uint32_t i = 0; i < count; ++i) code.push_back(i);
  } else {
    const std::vector<std::string_view> names = written_names(list);
    std::vector<std::string_view> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<char> seen(sorted.size(), 0);
    for (std::string_view name : names) {
      const auto place = static_cast<std::size_t>(
          std::lower_bound(sorted.begin(), sorted.end(), name) - sorted.begin());
      if (seen[place]) continue;
      seen[place] = 1;
      code.push_back(static_cast<std::uint32_t>(place));
    }
  }
  code[size_at] = static_cast<std::uint32_t>(code.size() - size_at - 1);
  return !byte_order;
}

void WrittenOrders::add(std::size_t number, std::string_view first,
                        std::optional<std::string_view> second) {
  if (codes_.size() < number - 1) codes_.resize(number - 1, kByteOrder);
  scratch_.clear();
  bool written = encode(first, scratch_);
  // encode() stands before the ||, so the second side is appended even when the first has already
  // settled the answer.
  if (second) written = encode(*second, scratch_) || written;
  if (!written) {
    codes_.push_back(kByteOrder);
    return;
  }
  if (const auto known = pattern_codes_.find(scratch_); known != pattern_codes_.end()) {
    codes_.push_back(known->second);
    return;
  }
  if (patterns_.size() < kPatterns) {
    patterns_.push_back(scratch_);
    // Taken after the push, so codes run from 1 to 254, clear of kByteOrder and kOther.
    const auto code = static_cast<std::uint8_t>(patterns_.size());
    pattern_codes_.emplace(scratch_, code);
    codes_.push_back(code);
    return;
  }
  codes_.push_back(kOther);
  other_lines_.emplace_back(static_cast<std::uint32_t>(number),
                            static_cast<std::uint32_t>(others_.size()));
  others_.insert(others_.end(), scratch_.begin(), scratch_.end());
}

std::span<const std::uint32_t> WrittenOrders::side_of(std::span<const std::uint32_t> code,
                                                      int side) const {
  // For "A,B" and "D,C" the code is 2, 0, 1, 2, 1, 0: the second size is at index 3 and its places
  // start at 4.
  const std::size_t first_size = code[0];
  if (side == 0) return code.subspan(1, first_size);
  return code.subspan(first_size + 2, code[first_size + 1]);
}

std::span<const std::uint32_t> WrittenOrders::order(std::size_t number, int side) const {
  if (number == 0 || number > codes_.size()) return {};
  const std::uint8_t code = codes_[number - 1];
  if (code == kByteOrder) return {};
  if (code != kOther) return side_of(patterns_[code - 1], side);
  // Offset 0 sorts no later than the line's real offset, so the search lands on its entry.
  const auto at = std::lower_bound(other_lines_.begin(), other_lines_.end(),
                                   std::pair(static_cast<std::uint32_t>(number), std::uint32_t{0}));
  return side_of(std::span<const std::uint32_t>(others_).subspan(at->second), side);
}

}  // namespace fdpreserve
