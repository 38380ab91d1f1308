// Input bytes as UTF-8 text, for outputs that must be valid UTF-8 (the
// JSON): UTF-8 stays as written, and anything else is read as ISO 8859-2,
// the encoding of the report's verdict and of the Hungarian inputs that
// are not UTF-8.
#ifndef FDPRESERVE_REPORT_UTF8_TEXT_H_
#define FDPRESERVE_REPORT_UTF8_TEXT_H_

#include <string>
#include <string_view>

#include "format/escaping.h"  // is_utf8

namespace fdpreserve {

// Each byte of `bytes` as the ISO 8859-2 character it is, in UTF-8: bytes
// below 0x80 stay, 0x80 to 0x9F are the C1 controls, and 0xF5 is U+0151 (ő).
std::string utf8_from_iso8859_2(std::string_view bytes);

// Appends the ISO 8859-2 character of `byte` to `out`, in UTF-8.
void append_iso8859_2(std::string& out, unsigned char byte);

// `bytes` when they are UTF-8, else utf8_from_iso8859_2(bytes): "Tan\xE1r"
// (ISO 8859-2) and "Tan\xC3\xA1r" (UTF-8) both give "Tanár".
std::string as_utf8(std::string_view bytes);

}  // namespace fdpreserve

#endif  // FDPRESERVE_REPORT_UTF8_TEXT_H_
