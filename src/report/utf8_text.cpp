/*
 * Makes valid UTF-8 of bytes whose encoding is not known. as_utf8 decides once for the whole
 * string: is_utf8 walks it sequence by sequence, and one malformed sequence sends every byte
 * through the table and append_utf8.
 */
#include "report/utf8_text.h"

#include <array>
#include <cstddef>

#include "format/escaping.h"

namespace fdpreserve {

namespace {

// The characters of ISO 8859-2 from 0xA0 to 0xFF; below 0xA0 each byte is
// the code point of its own value.
// clang-format off
constexpr std::array<char16_t, 96> kIso8859_2High = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
// clang-format on

// Every character of ISO 8859-2 is below U+0800: one or two bytes.
void append_utf8(std::string& out, char16_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else {
    // U+0151 gives 0xC0 | 5 = 0xC5, then 0x80 | 0x11 = 0x91.
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

}  // namespace

bool is_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t code_point;
    const std::size_t length = utf8_sequence(bytes.substr(i), code_point);
    // Stopping here also matters for the loop, which would never advance on a length of 0.
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string utf8_from_iso8859_2(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // Where char is signed, 0xE1 would be negative, pass the test below and miss the table.
    const auto byte = static_cast<unsigned char>(c);
    append_utf8(text, byte < 0xA0 ? char16_t{byte} : kIso8859_2High[byte - 0xA0]);
  }
  return text;
}

std::string as_utf8(std::string_view bytes) {
  // One stray byte changes the reading of all the others: a valid two-byte "á" beside it comes out
  // as two characters.
  return is_utf8(bytes) ? std::string(bytes) : utf8_from_iso8859_2(bytes);
}

}  // namespace fdpreserve
