// Attribute names, sets of them, functional dependencies, and the two
// containers that hold one run's decomposition and dependencies.
//
// An attribute name is a byte string: any byte but the comma, the empty name
// included. Names are compared byte-wise with bytes taken as unsigned values
// (std::string's own order), so "B" < "a" < "ab" and the empty name comes
// first. Every container here is ordered by value and ignores an insert of an
// element it already holds, so the order of inserts leaves no trace.
#ifndef FDPRESERVE_ATTRIBUTES_ATTRIBUTE_SET_H_
#define FDPRESERVE_ATTRIBUTES_ATTRIBUTE_SET_H_

#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace fdpreserve {

using AttributeName = std::string;

// An ordered set of attribute names, each at most once, ascending in name
// order. A plain value: copies are deep, swap is constant time.
//
// Set order compares the ascending name sequences lexicographically:
// {} < {a} < {a, b} < {a, c} < {b}.
class AttributeSet {
 public:
  using const_iterator = std::set<AttributeName>::const_iterator;

  AttributeSet() = default;
  AttributeSet(std::initializer_list<std::string_view> names);

  // Returns true when the name was new; an equal name leaves the set as it is.
  bool insert(std::string_view name);
  // Inserts names that come in ascending order, each at most once; faster
  // than one insert() each for long runs.
  void insert_ascending(std::span<const std::string_view> names);
  bool contains(std::string_view name) const;

  std::size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }
  const_iterator begin() const { return names_.begin(); }
  const_iterator end() const { return names_.end(); }

  void swap(AttributeSet& other) noexcept { names_.swap(other.names_); }
  friend void swap(AttributeSet& a, AttributeSet& b) noexcept { a.swap(b); }

  friend bool operator==(const AttributeSet&, const AttributeSet&) = default;
  friend std::strong_ordering operator<=>(const AttributeSet& a, const AttributeSet& b) {
    return a.names_ <=> b.names_;
  }

 private:
  // std::less<> lets contains() look up a string_view without building a string.
  std::set<AttributeName, std::less<>> names_;
};

// Prints {a, b} with names quoted and unprintable bytes escaped, for test
// failure messages and diagnostics.
std::ostream& operator<<(std::ostream& out, const AttributeSet& set);

// A functional dependency left -> right. Ordered by left, then by right.
struct Dependency {
  AttributeSet left;   // the determining attributes
  AttributeSet right;  // the determined attributes

  friend bool operator==(const Dependency&, const Dependency&) = default;
  friend std::strong_ordering operator<=>(const Dependency&, const Dependency&) = default;
};

std::ostream& operator<<(std::ostream& out, const Dependency& dependency);

// An ordered set of values with the insertion rule shared by the containers
// of a run: an element equal to one present is not stored again.
template <typename Element>
class OrderedSet {
 public:
  using const_iterator = typename std::set<Element>::const_iterator;

  OrderedSet() = default;
  OrderedSet(std::initializer_list<Element> elements) : elements_(elements) {}

  // Returns true when the element was new.
  bool insert(const Element& element) { return elements_.insert(element).second; }
  bool insert(Element&& element) { return elements_.insert(std::move(element)).second; }

  std::size_t size() const { return elements_.size(); }
  bool empty() const { return elements_.empty(); }
  const_iterator begin() const { return elements_.begin(); }
  const_iterator end() const { return elements_.end(); }

 private:
  std::set<Element> elements_;
};

// The sub-schemes of a decomposition, in set order, no two equal.
using Decomposition = OrderedSet<AttributeSet>;

// The functional dependencies, in dependency order. Several entries may share
// one left side; only an entry equal in both sides to one present adds nothing.
using DependencyTable = OrderedSet<Dependency>;

// Splits a comma list into its names. Every comma ends a field and every
// field is a name, an empty field the empty name, with two exceptions: an
// empty text has no names, and the empty field after a final comma is
// dropped. So "a,b," gives {a, b}, but "a,," and ",a" also hold the empty
// name. Nothing is trimmed: "a, b" gives "a" and " b".
AttributeSet parse_attribute_list(std::string_view text);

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
