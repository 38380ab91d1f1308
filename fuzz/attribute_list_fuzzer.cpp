// Fuzzes the comma-list parser and the set operations. The input is cut at
// its first LF into two texts; each is parsed, and the sets are checked
// against an independent split of the text and against each other. Inputs
// may grow to 12 KiB (fuzz/targets.sh): a text of more than 4096 fields,
// not counting a field equal to the one before it, is parsed in two
// batches, the second merged into a set that is no longer empty.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "attributes/attribute_set.h"
#include "attributes/parse_attribute_list.h"
#include "fuzz_check.h"

namespace {

using fdpreserve::AttributeSet;
using fdpreserve::fuzz::check;

// Name order written out byte by byte, independent of std::string's.
bool name_less(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

// The fields of a comma list: cut at every comma, except that an empty text
// has no fields and the empty field after a final comma is dropped.
std::vector<std::string> fields_of(std::string_view text) {
  std::vector<std::string> fields;
  if (text.empty()) return fields;
  std::string field;
  for (char c : text) {
    if (c == ',') {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  if (text.back() != ',') fields.push_back(field);
  return fields;
}

std::string joined(const std::vector<std::string>& fields) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += ',';
    text += fields[i];
  }
  return text;
}

std::vector<std::string> names_of(const AttributeSet& set) { return {set.begin(), set.end()}; }

// Parses `text` and checks the set against the fields; returns the set.
AttributeSet checked_parse(std::string_view text) {
  const std::vector<std::string> fields = fields_of(text);
  // The split itself must lose nothing: joining the fields gives the text
  // back, less the one final comma that ends the last field.
  const std::string rebuilt = joined(fields);
  check(rebuilt == text || (rebuilt + ',' == text), "the fields rebuild the text");

  const AttributeSet set = fdpreserve::parse_attribute_list(text);
  std::vector<std::string> expected = fields;
  std::sort(expected.begin(), expected.end(), name_less);
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  const std::vector<std::string> names = names_of(set);
  check(names == expected, "the parsed names are the fields, sorted and unique");
  check(set.size() == names.size(), "size() counts the names");
  for (const std::string& field : fields) check(set.contains(field), "every field is contained");

  AttributeSet reversed;
  for (auto field = fields.rbegin(); field != fields.rend(); ++field) reversed.insert(*field);
  check(reversed == set, "the order of inserts leaves no trace");
  return set;
}

void check_operations(const AttributeSet& a, const AttributeSet& b) {
  const AttributeSet united = fdpreserve::attribute_union(a, b);
  const AttributeSet common = fdpreserve::attribute_intersection(a, b);
  for (std::string_view name : united) {
    check(a.contains(name) || b.contains(name), "a name of the union is in either set");
  }
  for (std::string_view name : common) {
    check(a.contains(name) && b.contains(name), "a name of the intersection is in both sets");
  }
  check(united.size() + common.size() == a.size() + b.size(), "|a u b| + |a n b| = |a| + |b|");
  check(fdpreserve::is_subset(a, united) && fdpreserve::is_subset(b, united),
        "both sets are subsets of their union");
  check(fdpreserve::is_subset(common, a) && fdpreserve::is_subset(common, b),
        "the intersection is a subset of both sets");
  check(fdpreserve::is_equal(united, fdpreserve::attribute_union(b, a)), "union commutes");
  check(fdpreserve::is_equal(common, fdpreserve::attribute_intersection(b, a)),
        "intersection commutes");

  const bool a_in_b = fdpreserve::is_subset(a, b);
  check(a_in_b == fdpreserve::is_equal(common, a), "a <= b exactly when a n b = a");
  check(a_in_b == fdpreserve::is_equal(united, b), "a <= b exactly when a u b = b");
  const bool equal = fdpreserve::is_equal(a, b);
  check(equal == (a_in_b && fdpreserve::is_subset(b, a)), "equal exactly when subsets both ways");
  check(equal == (a == b), "is_equal agrees with ==");

  const std::vector<std::string> names_a = names_of(a);
  const std::vector<std::string> names_b = names_of(b);
  const bool a_first = std::lexicographical_compare(names_a.begin(), names_a.end(), names_b.begin(),
                                                    names_b.end(), name_less);
  const bool b_first = std::lexicographical_compare(names_b.begin(), names_b.end(), names_a.begin(),
                                                    names_a.end(), name_less);
  const std::strong_ordering order = a <=> b;
  check((order < 0) == a_first && (order > 0) == b_first && (order == 0) == equal,
        "set order compares the ascending name sequences");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = std::min(input.find('\n'), input.size());
  const AttributeSet a = checked_parse(input.substr(0, cut));
  const AttributeSet b = checked_parse(input.substr(std::min(cut + 1, input.size())));
  check_operations(a, b);
  return 0;
}
