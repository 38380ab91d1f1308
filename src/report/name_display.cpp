#include "report/name_display.h"

#include <cstddef>

namespace fdpreserve {

namespace {

// The length of the UTF-8 sequence at the start of `bytes`, or 0 when it is
// not one (an overlong form, a surrogate, past U+10FFFF, cut short).
std::size_t utf8_sequence(std::string_view bytes, char32_t& code_point) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  std::size_t length;
  char32_t minimum;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, code_point = lead & 0x07;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (byte(i) & 0x3F);
  }
  if (code_point < minimum || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return 0;
  }
  return length;
}

// Control characters (C0, DEL, C1) and the byte-order mark, which a
// terminal shows as nothing or as noise.
bool is_invisible(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F) || code_point == 0xFEFF;
}

void append_escaped_byte(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// Appends `bytes` with invisible characters and non-UTF-8 bytes as \xNN,
// and `quote` and the backslash escaped by a backslash. Returns whether
// anything needed an escape or is a space.
bool append_escaped(std::string& out, std::string_view bytes, char quote) {
  bool plain = true;
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t code_point = 0;
    const std::size_t length = utf8_sequence(bytes.substr(i), code_point);
    if (length == 0 || is_invisible(code_point)) {
      const std::size_t count = length == 0 ? 1 : length;
      for (std::size_t k = 0; k < count; ++k) {
        append_escaped_byte(out, static_cast<unsigned char>(bytes[i + k]));
      }
      i += count;
      plain = false;
      continue;
    }
    if (code_point == '\\' || code_point == static_cast<char32_t>(quote)) {
      out += '\\';
      plain = false;
    } else if (code_point == ' ') {
      plain = false;
    }
    out.append(bytes.substr(i, length));
    i += length;
  }
  return plain;
}

}  // namespace

std::string explained_name(std::string_view name) {
  std::string shown = "\"";
  const bool plain = append_escaped(shown, name, '"');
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
  std::string shown = "'";
  append_escaped(shown, bytes.substr(0, kQuotedInMessage), '\0');
  shown += '\'';
  if (bytes.size() > kQuotedInMessage) {
    shown += "... (" + std::to_string(bytes.size()) + " bytes)";
  }
  return shown;
}

}  // namespace fdpreserve
