#include "report/name_display.h"

#include "format/escaping.h"

namespace fdpreserve {

std::string explained_name(std::string_view name) {
  std::string shown = "\"";
  const bool plain = append_escaped(shown, name, Escapes::text, '"');
  if (plain && !name.empty()) return std::string(name);
  shown += '"';
  return shown;
}

namespace {

template <typename Names>
std::string comma_list(const Names& names) {
  if (names.empty()) return "(none)";
  std::string shown;
  for (std::string_view name : names) {
    if (!shown.empty()) shown += ',';
    shown += explained_name(name);
  }
  return shown;
}

}  // namespace

std::string explained_list(const AttributeSet& set) { return comma_list(set); }

std::string explained_ordered_list(std::span<const std::string_view> names) {
  return comma_list(names);
}

std::string quoted_in_message(std::string_view bytes) {
  return shown_in_message(bytes, Escapes::text, "'");
}

}  // namespace fdpreserve
