// How input bytes appear in messages, warnings and the explanation: as
// written, except that what would be invisible or garbled on a terminal is
// shown as \xNN (two lowercase hex digits a byte).
#ifndef FDPRESERVE_FORMAT_ESCAPING_H_
#define FDPRESERVE_FORMAT_ESCAPING_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace fdpreserve {

// Which bytes are shown as \xNN.
enum class Escapes {
  // The control bytes below 0x20 and DEL. Every other byte stays as it is,
  // so a line in any 8-bit code page reads as written: the quote of a
  // refused line.
  controls,
  // Also the bytes that are not UTF-8, the C1 controls and the byte-order
  // mark: names in warnings and in the explanation, which are UTF-8 text.
  text,
};

// The length of the UTF-8 sequence at the start of `bytes` (not empty), with
// its code point; 0 when it is not one (an overlong form, a surrogate, past
// U+10FFFF, cut short).
std::size_t utf8_sequence(std::string_view bytes, char32_t& code_point);

// True when `bytes` are all valid UTF-8 (no overlong form, no surrogate,
// nothing past U+10FFFF, nothing cut short).
bool is_utf8(std::string_view bytes);

// Appends `bytes` to `out` with `escapes`, and a backslash before each
// backslash and before each `quote` ('\0' for none). Returns whether the
// bytes needed no escape and hold no space: whether they can stand without
// quotes.
bool append_escaped(std::string& out, std::string_view bytes, Escapes escapes, char quote = '\0');

// A message shows at most this many bytes of a name or a line, then the
// size, so that a huge one still gives a short message.
inline constexpr std::size_t kShownBytes = 200;

// `bytes` for a message: escaped and between two `quote`s (which may be
// empty), and when there are more than kShownBytes of them, only the first
// kShownBytes, then the size: 'AAAA...'... (5000000 bytes).
std::string shown_in_message(std::string_view bytes, Escapes escapes, std::string_view quote);

// The same for the first bytes of a longer text of `size` bytes, which is
// all that need be kept of it for a message (see ShownBytes).
std::string shown_in_message(std::string_view head, std::size_t size, Escapes escapes,
                             std::string_view quote);

// What a message shows of some bytes: the first kShownBytes, and how many
// there are. A warning keeps a name in this form, so that a huge name costs
// no more than a short one.
class ShownBytes {
 public:
  ShownBytes() = default;
  explicit ShownBytes(std::string_view bytes)
      : head_(bytes.substr(0, kShownBytes)), size_(bytes.size()) {}

  // All the bytes when size() <= kShownBytes.
  std::string_view head() const { return head_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  friend bool operator==(const ShownBytes&, const ShownBytes&) = default;

 private:
  std::string head_;
  std::size_t size_ = 0;
};

inline std::string shown_in_message(const ShownBytes& bytes, Escapes escapes,
                                    std::string_view quote) {
  return shown_in_message(bytes.head(), bytes.size(), escapes, quote);
}

}  // namespace fdpreserve

#endif  // FDPRESERVE_FORMAT_ESCAPING_H_
