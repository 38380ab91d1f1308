// Printing of attribute sets and dependencies.
#include <ostream>
#include <string>
#include <string_view>

#include "attributes/attribute_set.h"
#include "attributes/dependency.h"
#include "format/escaping.h"

namespace fdpreserve {

namespace {

void print_name(std::ostream& out, std::string_view name) {
  std::string shown = "\"";
  // The closing quote is handed over as the delimiter, so that a quote inside a name can be told
  // from the one that ends it.
  append_escaped(shown, name, Escapes::text, '"');
  shown += '"';
  out << shown;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const AttributeSet& set) {
  out << '{';
  // Empty before the first name only, so the empty set prints as {} and two names as {"a", "b"}.
  const char* separator = "";
  for (std::string_view name : set) {
    out << separator;
    print_name(out, name);
    separator = ", ";
  }
  return out << '}';
}

std::ostream& operator<<(std::ostream& out, const Dependency& dependency) {
  return out << dependency.left << " -> " << dependency.right;
}

}  // namespace fdpreserve
