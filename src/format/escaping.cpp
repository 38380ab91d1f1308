/*
 * Decodes UTF-8 strictly and turns raw bytes into text fit for a message. append_escaped walks the
 * input through append_character, which in text mode relies on utf8_sequence to tell characters
 * from stray bytes, and shown_in_message puts quotes around the result and cuts long input.
 * append_character consumes at least one byte even of malformed input, so the walk always ends.
 */
#include "format/escaping.h"

namespace fdpreserve {

// On a return of 0, code_point may be untouched or half built, so callers must check the length
// before they use it.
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
    // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong forms, and
    // 0xF5 and up would pass U+10FFFF.
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes 0xC0 | 0x29 = 0xE9.
    code_point = (code_point << 6) | (byte(i) & 0x3F);
  }
  // The lead byte does not settle this: E0 80 80 has a valid lead but decodes to 0, below its
  // minimum of 0x800.
  if (code_point < minimum || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return 0;
  }
  return length;
}

bool is_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    // Runs of ASCII, as most of a name is, one byte a step without a call.
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t code_point;
    const std::size_t length = utf8_sequence(bytes.substr(i), code_point);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

namespace {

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

// One character of `bytes` from `i` on, as `escapes` shows it. Returns its
// length in bytes; `plain` turns false when it needed an escape or is a space.
std::size_t append_character(std::string& out, std::string_view bytes, std::size_t i,
                             Escapes escapes, char quote, bool& plain) {
  char32_t code_point = static_cast<unsigned char>(bytes[i]);
  std::size_t length = 1;
  if (escapes == Escapes::text) {
    length = utf8_sequence(bytes.substr(i), code_point);
    if (length == 0 || is_invisible(code_point)) {
      // A stray byte is escaped alone and decoding resumes at the next one; an invisible character
      // is escaped whole, so U+FEFF becomes \xef\xbb\xbf.
      const std::size_t count = length == 0 ? 1 : length;
      for (std::size_t k = 0; k < count; ++k) {
        append_escaped_byte(out, static_cast<unsigned char>(bytes[i + k]));
      }
      plain = false;
      return count;
    }
  } else if (code_point < 0x20 || code_point == 0x7F) {
    append_escaped_byte(out, static_cast<unsigned char>(code_point));
    plain = false;
    return 1;
  }
  // Only the extra backslash goes out here; the character itself follows below.
  if (code_point == '\\' || (quote != '\0' && code_point == static_cast<char32_t>(quote))) {
    out += '\\';
    plain = false;
  } else if (code_point == ' ') {
    plain = false;
  }
  out.append(bytes.substr(i, length));
  return length;
}

}  // namespace

bool append_escaped(std::string& out, std::string_view bytes, Escapes escapes, char quote) {
  bool plain = true;
  for (std::size_t i = 0; i < bytes.size();) {
    i += append_character(out, bytes, i, escapes, quote, plain);
  }
  return plain;
}

std::string shown_in_message(std::string_view head, std::size_t size, Escapes escapes,
                             std::string_view quote) {
  std::string shown(quote);
  // The cut counts input bytes, before escaping: 200 control bytes show as 800 characters.
  append_escaped(shown, head.substr(0, kShownBytes), escapes);
  shown += quote;
  if (size > kShownBytes) shown += "... (" + std::to_string(size) + " bytes)";
  return shown;
}

std::string shown_in_message(std::string_view bytes, Escapes escapes, std::string_view quote) {
  return shown_in_message(bytes.substr(0, kShownBytes), bytes.size(), escapes, quote);
}

}  // namespace fdpreserve
