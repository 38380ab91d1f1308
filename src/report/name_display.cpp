#include "report/name_display.h"

#include "format/escaping.h"
#include "report/utf8_text.h"

namespace fdpreserve {

namespace {

// As append_escaped() with Escapes::text, for bytes that are not UTF-8: each
// is the ISO 8859-2 character it is, and the control bytes (C0, DEL, C1)
// are escaped.
bool append_escaped_iso8859_2(std::string& out, std::string_view bytes, char quote) {
  bool plain = true;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
      plain = false;
      continue;
    }
    if (c == '\\' || c == quote) {
      out += '\\';
      plain = false;
    } else if (c == ' ') {
      plain = false;
    }
    append_iso8859_2(out, byte);
  }
  return plain;
}

}  // namespace

std::string explained_name(std::string_view name) {
  std::string shown = "\"";
  // A name that needs no escape is UTF-8: only one that does is looked at
  // again.
  if (append_escaped(shown, name, Escapes::text, '"') && !name.empty()) return std::string(name);
  if (!is_utf8(name)) {
    shown.resize(1);
    if (append_escaped_iso8859_2(shown, name, '"')) return shown.substr(1);
  }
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
