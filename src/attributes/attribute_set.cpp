#include "attributes/attribute_set.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <vector>

#include "attributes/name_sort.h"

namespace fdpreserve {

AttributeSet::AttributeSet(std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) insert(name);
}

bool AttributeSet::insert(std::string_view name) {
  auto place = names_.lower_bound(name);
  if (place != names_.end() && *place == name) return false;
  names_.emplace_hint(place, name);
  return true;
}

void AttributeSet::insert_ascending(std::span<const std::string_view> names) {
  // A merge: the hint walks along the set a few names at a time, so each
  // insert lands next to its neighbours in constant time, and only a name
  // that many names of the set precede is placed by a search from the root.
  constexpr std::size_t kAhead = 8;
  constexpr int kMaxSteps = 8;
  auto hint = names_.begin();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i + kAhead < names.size()) prefetch(names[i + kAhead].data());
    const std::string_view name = names[i];
    int order = 1;  // of the name at the hint against the new one
    for (int step = 0; hint != names_.end() && (order = hint->compare(name)) < 0; ++step) {
      if (step == kMaxSteps) {
        hint = names_.lower_bound(name);
        order = hint == names_.end() || *hint != name ? 1 : 0;
        break;
      }
      ++hint;
    }
    if (hint != names_.end() && order == 0) continue;
    hint = std::next(names_.emplace_hint(hint, name));
  }
}

bool AttributeSet::contains(std::string_view name) const {
  return names_.find(name) != names_.end();
}

namespace {

void print_name(std::ostream& out, std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  out << '"';
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      out << '\\' << c;
    } else if (byte < 0x20 || byte >= 0x7f) {
      out << "\\x" << kHex[byte >> 4] << kHex[byte & 0xf];
    } else {
      out << c;
    }
  }
  out << '"';
}

// The position of the next comma from `position`, or the text's size. Most
// fields are short, and a plain scan finds a near comma faster than a call
// to memchr, which takes over for a long field.
std::size_t next_comma(std::string_view text, std::size_t position) {
  constexpr std::size_t kScannedBytes = 16;
  const std::size_t scan_end = std::min(text.size(), position + kScannedBytes);
  for (; position < scan_end; ++position) {
    if (text[position] == ',') return position;
  }
  return std::min(text.find(',', position), text.size());
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const AttributeSet& set) {
  out << '{';
  const char* separator = "";
  for (const AttributeName& name : set) {
    out << separator;
    print_name(out, name);
    separator = ", ";
  }
  return out << '}';
}

std::ostream& operator<<(std::ostream& out, const Dependency& dependency) {
  return out << dependency.left << " -> " << dependency.right;
}

AttributeSet parse_attribute_list(std::string_view text) {
  // Fields are inserted in sorted batches: names in ascending order are
  // merged into the tree in one walk along it, searching from the root only
  // past a long gap, which is what makes a line of millions of distinct names affordable. A
  // batch may grow as large as the set itself: the views then never take
  // more memory than the names they lead to, even when most fields repeat,
  // and a line of n distinct names needs only about log n batches.
  constexpr std::size_t kMinBatchSize = 1 << 12;
  std::vector<std::string_view> batch;
  AttributeSet result;
  const auto insert_batch = [&] {
    result.insert_ascending(std::span(batch).first(sort_unique_names(batch)));
    batch.clear();
  };
  std::size_t position = 0;
  // A field equal to the one before it is in the result already; skipping
  // it keeps a run of repeats such as ",,,,," as cheap as a scan.
  std::optional<std::string_view> previous;
  // The loop condition drops the field after a final comma, and an empty
  // text never enters the loop.
  while (position < text.size()) {
    const std::size_t comma = next_comma(text, position);
    const std::string_view name = text.substr(position, comma - position);
    if (previous != name) {
      batch.push_back(name);
      previous = name;
      if (batch.size() >= std::max(kMinBatchSize, result.size())) insert_batch();
    }
    position = comma + 1;
  }
  insert_batch();
  return result;
}

AttributeSet attribute_union(const AttributeSet& first, const AttributeSet& second) {
  AttributeSet result = first;
  for (const AttributeName& name : second) result.insert(name);
  return result;
}

AttributeSet attribute_intersection(const AttributeSet& first, const AttributeSet& second) {
  AttributeSet result;
  for (const AttributeName& name : first) {
    if (second.contains(name)) result.insert(name);
  }
  return result;
}

bool is_subset(const AttributeSet& first, const AttributeSet& second) {
  return std::all_of(first.begin(), first.end(),
                     [&](const AttributeName& name) { return second.contains(name); });
}

bool is_equal(const AttributeSet& first, const AttributeSet& second) {
  return first.size() == second.size() && std::equal(first.begin(), first.end(), second.begin());
}

}  // namespace fdpreserve
