// Printing of attribute sets and dependencies.
#include <ostream>
#include <string_view>

#include "attributes/attribute_set.h"
#include "attributes/dependency.h"

namespace fdpreserve {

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

}  // namespace

std::ostream& operator<<(std::ostream& out, const AttributeSet& set) {
  out << '{';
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
