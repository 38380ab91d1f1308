// Fuzzes the comma-list parser, single inserts and the set operations. The
// input is cut at its first LF into two texts; each is parsed, and also
// built by single inserts in reverse order, which make a set of more than
// 64 names or 1 KiB a tree; the sets are checked against an independent
// split of the text and against each other, packed against packed and
// against built by inserts. Inputs
// may grow to 12 KiB (fuzz/targets.sh): a text of more than 4096 fields,
// not counting a field equal to the one before it, is parsed in two
// batches, the second merged into a set that is no longer empty.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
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

struct Parsed {
  AttributeSet set;       // as the parser builds it
  AttributeSet inserted;  // by single inserts, last field first
};

// Parses `text` and checks the set against the fields, and the same fields
// inserted one by one.
Parsed checked_parse(std::string_view text) {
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
  std::set<std::string> seen;
  for (auto field = fields.rbegin(); field != fields.rend(); ++field) {
    check(reversed.insert(*field) == seen.insert(*field).second,
          "insert tells whether the name was new");
  }
  check(reversed == set, "the order of inserts leaves no trace");
  check(names_of(reversed) == expected, "the inserted names are the fields, sorted and unique");
  check(std::vector<std::string>(std::make_reverse_iterator(reversed.end()),
                                 std::make_reverse_iterator(reversed.begin())) ==
            std::vector<std::string>(expected.rbegin(), expected.rend()),
        "the walk back gives the names in descending order");
  for (const std::string& field : fields) {
    check(reversed.contains(field), "every field is contained in the inserted set");
    check(reversed.contains(field + ',') == set.contains(field + ','),
          "a name after a field is contained as in the parsed set");
  }
  const AttributeSet copy = reversed;
  check(copy == reversed && names_of(copy) == expected, "a copy holds the same names");
  return {set, std::move(reversed)};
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
  const Parsed a = checked_parse(input.substr(0, cut));
  const Parsed b = checked_parse(input.substr(std::min(cut + 1, input.size())));
  check_operations(a.set, b.set);
  check_operations(a.inserted, b.set);
  check_operations(a.set, b.inserted);
  check_operations(a.inserted, b.inserted);
  return 0;
}
