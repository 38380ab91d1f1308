#include "run/input_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "format/attribute_list.h"
#include "format/dependency_line.h"
#include "format/escaping.h"

namespace fdpreserve {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

using internal::byte_classes;
using internal::kBlank;
using internal::kBracket;
using internal::kGreater;
using internal::kHigh;
using internal::kMarkByte;
using internal::kNul;
using internal::kSemicolon;
using internal::kSpaceLead;

// A Unicode space in UTF-8, other than the space and the tab: its code
// point and its length in bytes, or a length of 0.
struct UnicodeSpace {
  char32_t code = 0;
  std::size_t size = 0;
};

// The spaces that a copy from a web page or a word processor brings along:
// the no-break spaces, the typographic spaces and the zero-width ones.
UnicodeSpace unicode_space_in(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && at(0) == 0xC2 && at(1) == 0xA0) return {0xA0, 2};
  if (bytes.size() < 3) return {};
  const char32_t code = ((at(0) & 0x0Fu) << 12) | ((at(1) & 0x3Fu) << 6) | (at(2) & 0x3Fu);
  if ((at(0) & 0xF0u) != 0xE0 || (at(1) & 0xC0u) != 0x80 || (at(2) & 0xC0u) != 0x80) return {};
  const bool space = code == 0x1680 || (code >= 0x2000 && code <= 0x200B) || code == 0x202F ||
                     code == 0x205F || code == 0x3000 || code == 0xFEFF;
  return space ? UnicodeSpace{code, 3} : UnicodeSpace{};
}

UnicodeSpace unicode_space_at_front(std::string_view name) { return unicode_space_in(name); }

UnicodeSpace unicode_space_at_back(std::string_view name) {
  for (const std::size_t size : {std::size_t{2}, std::size_t{3}}) {
    if (name.size() < size) break;
    const UnicodeSpace space = unicode_space_in(name.substr(name.size() - size));
    if (space.size == size) return space;
  }
  return {};
}

// Whether the line holds "->", looked for from its rare '>' rather than
// from the '-' that names often hold.
bool holds_arrow(std::string_view line) {
  for (std::size_t at = 1; at < line.size(); ++at) {
    const void* found = std::memchr(line.data() + at, '>', line.size() - at);
    if (found == nullptr) return false;
    at = static_cast<std::size_t>(static_cast<const char*>(found) - line.data());
    if (line[at - 1] == '-') return true;
  }
  return false;
}

// The name without the spaces and tabs around it, and without the Unicode
// spaces around it too when `unicode`.
std::string_view trimmed(std::string_view name, bool unicode = false) {
  for (;;) {
    while (!name.empty() && is_blank(name.front())) name.remove_prefix(1);
    while (!name.empty() && is_blank(name.back())) name.remove_suffix(1);
    if (!unicode) return name;
    const std::size_t front = unicode_space_at_front(name).size;
    const std::size_t back = unicode_space_at_back(name.substr(front)).size;
    if (front == 0 && back == 0) return name;
    name = name.substr(front, name.size() - front - back);
  }
}

// A name as textbook notation writes it inside brackets, R1(A or B} or {A},
// without those brackets: "R1(A" gives "A".
std::string_view without_brackets(std::string_view name) {
  if (const std::size_t open = name.find_last_of("({["); open != std::string_view::npos) {
    name.remove_prefix(open + 1);
  }
  if (const std::size_t close = name.find_first_of(")}]"); close != std::string_view::npos) {
    name = name.substr(0, close);
  }
  return name;
}

bool holds_bracket(std::string_view name) {
  return name.find_first_of("({[)}]") != std::string_view::npos;
}

// The name without the spaces and brackets that often surround it by
// mistake: " B", "\u00A0B" and "R1(A" give "B", "B" and "A".
// A byte-order mark glued to the first name is such a mistake too.
std::string_view bare(std::string_view name) {
  if (name.starts_with(kUtf8Mark)) name.remove_prefix(kUtf8Mark.size());
  return trimmed(without_brackets(trimmed(name, true)), true);
}

bool is_separator(char c) { return c == ';' || is_blank(c); }

// The names joined by separators whose parts are kept for a hint: "A;B"
// and "R1 A B C" are, a pasted paragraph is not.
constexpr std::size_t kSeparatedNameBytes = 64;
constexpr std::size_t kSeparatedParts = 4;
constexpr std::size_t kSeparatedNamesKept = 1024;
constexpr std::size_t npos = std::string_view::npos;

// The parts of a name that ';', spaces or tabs join, as in "A;B" or "A B",
// written as a comma list: "A,B". Empty when the name holds no separator
// between two parts.
std::string separated(std::string_view name) {
  std::string list;
  bool joined = false;
  for (std::size_t start = 0; start < name.size();) {
    while (start < name.size() && is_separator(name[start])) ++start;
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    if (end == start) break;
    if (!list.empty()) {
      list += ',';
      joined = true;
    }
    list.append(name.substr(start, end - start));
    start = end;
  }
  return joined ? list : std::string();
}

// Calls `part` for each part of `name` that separated() joins with commas.
template <typename Part>
void for_each_separated(std::string_view name, Part part) {
  for (std::size_t start = 0; start < name.size();) {
    while (start < name.size() && is_separator(name[start])) ++start;
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    if (end > start) part(name.substr(start, end - start));
    start = end;
  }
}

// The comma list `list` without its empty names: "A,,B" gives "A,B".
std::string without_empty_names(std::string_view list) {
  std::string kept;
  for (const std::string_view name : written_names(list)) {
    if (name.empty()) continue;
    if (!kept.empty()) kept += ',';
    kept.append(name);
  }
  return kept;
}

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// `name` in ASCII lower case, upper case, or with only its first letter in
// upper case; other bytes are kept.
enum class LetterCase : unsigned char { lower, upper, capitalised };
std::string in_case(std::string_view name, LetterCase letter_case) {
  std::string result(name);
  bool first = true;
  for (char& c : result) {
    const bool upper =
        letter_case == LetterCase::upper || (letter_case == LetterCase::capitalised && first);
    if (upper && is_lower(c)) c = static_cast<char>(c - 'a' + 'A');
    if (!upper && is_upper(c)) c = static_cast<char>(c - 'A' + 'a');
    if (is_lower(c) || is_upper(c)) first = false;
  }
  return result;
}

}  // namespace

namespace internal {

namespace {

// Sixteen bytes at a time: the compiler makes each comparison one
// instruction for all of them where the target has vectors, and a loop
// where it has none. The bytes are read through copies, and those of a
// line that sixteen do not divide are read once more: the last sixteen
// overlap the ones before, and a line of 8 to 15 bytes is read as its first
// eight and its last eight. A byte seen twice is seen all the same.
using Bytes16 = unsigned char __attribute__((vector_size(16)));
using SignedBytes16 = signed char __attribute__((vector_size(16)));

// The or of `tags` over the sixteen-byte pieces of the line.
template <typename Tags>
[[gnu::always_inline]] inline Bytes16 tags_over(std::string_view line, const Tags& tags) {
  const char* const data = line.data();
  const std::size_t size = line.size();
  constexpr std::size_t kWidth = sizeof(Bytes16);
  Bytes16 bytes;
  if (size >= kWidth) {
    std::memcpy(&bytes, data + size - kWidth, kWidth);
    Bytes16 seen = tags(bytes);
    for (std::size_t at = 0; at + kWidth < size; at += kWidth) {
      std::memcpy(&bytes, data + at, kWidth);
      seen |= tags(bytes);
    }
    return seen;
  }
  if (size >= kWidth / 2) {
    std::memcpy(&bytes, data, kWidth / 2);
    std::memcpy(reinterpret_cast<char*>(&bytes) + kWidth / 2, data + size - kWidth / 2, kWidth / 2);
  } else {
    std::memset(&bytes, 'a', kWidth);
    std::memcpy(&bytes, data, size);
  }
  return tags(bytes);
}

std::uint64_t folded(Bytes16 tags) {
  std::uint64_t halves[2];
  std::memcpy(halves, &tags, sizeof halves);
  return halves[0] | halves[1];
}

}  // namespace

// Most lines hold none of the bytes, and a first pass looks for them with
// fewer comparisons: all bytes below ',' and from 0x80 up in one (they are
// the negative ones below ',' when taken as signed), then the brackets, ';'
// and, when asked for, '>'. Only a line that has one of them, or another
// byte of those ranges, is looked at class by class.
unsigned byte_classes(std::string_view line, bool greater) {
  const auto suspect = [greater](Bytes16 x) {
    const Bytes16 upper = x | 0x20;  // '[' and ']' as '{' and '}'
    Bytes16 seen = reinterpret_cast<Bytes16>(reinterpret_cast<SignedBytes16>(x) < ',') |
                   reinterpret_cast<Bytes16>((upper == '{') | (upper == '}') | (x == ';'));
    if (greater) seen |= reinterpret_cast<Bytes16>(x == '>');
    return seen;
  };
  if (folded(tags_over(line, suspect)) == 0) return 0;
  const auto tags = [](Bytes16 x) {
    const auto tag = [](auto mask, unsigned byte_class) {
      return reinterpret_cast<Bytes16>(mask) & static_cast<unsigned char>(byte_class);
    };
    const Bytes16 upper = x | 0x20;
    return tag(x == 0, kNul) | tag((x == ' ') | (x == '\t'), kBlank) |
           tag((upper == '{') | (upper == '}') | ((x | 1) == ')'), kBracket) |
           tag(x == '>', kGreater) | tag(x == 0xEF, kMarkByte) |
           tag((x == 0xC2) | (static_cast<Bytes16>(x - 0xE1) < 3), kSpaceLead) |
           tag(x == ';', kSemicolon) | tag(reinterpret_cast<SignedBytes16>(x) < 0, kHigh);
  };
  std::uint64_t seen = folded(tags_over(line, tags));
  seen |= seen >> 32;
  seen |= seen >> 16;
  seen |= seen >> 8;
  return static_cast<unsigned>(seen & (greater ? 0xFF : 0xFF & ~kGreater));
}

void SchemeNames::index_hashed(std::string_view name, std::uint64_t hash) {
  own_->reserve_more(1);
  const std::size_t slot = own_->probe(hash, [&](analysis::Id id) { return view(id) == name; });
  if ((*own_)[slot] != analysis::kNoId) return;
  starts_.push_back(name.data());
  sizes_.push_back(static_cast<std::uint32_t>(name.size()));
  own_->add(slot, hash);
}

void SchemeNames::index(const AttributeSet& scheme) {
  if (!own_) own_.emplace(analysis::draw_run_seed());
  for (std::string_view name : scheme) index_hashed(name, own_->hash(name));
}

bool SchemeNames::contains(std::string_view name) const {
  if (borrowed_ != nullptr) return borrowed_->find(name) < count_;
  if (!own_ || own_->empty()) return false;
  return (*own_)[own_->probe(own_->hash(name),
                             [&](analysis::Id id) { return view(id) == name; })] != analysis::kNoId;
}

// The id of the entry that holds `bare`, or the empty slot where it would
// go.
std::size_t DecoratedNames::probe(std::string_view bare, std::uint64_t hash) const {
  return table_.probe(hash, [&](analysis::Id id) { return bare_at(entries_[id]) == bare; });
}

void DecoratedNames::insert(std::string_view bare, std::string_view decorated) {
  // A set holds at most 4 GiB of name bytes, so both sizes fit.
  table_.reserve_more(1);
  const std::uint64_t hash = table_.hash(bare);
  const std::size_t slot = probe(bare, hash);
  if (table_[slot] != analysis::kNoId) return;
  entries_.push_back({bytes_.size(), static_cast<std::uint32_t>(bare.size()),
                      static_cast<std::uint32_t>(decorated.size())});
  bytes_.append(bare).append(decorated);
  table_.add(slot, hash);
}

std::string_view DecoratedNames::find(std::string_view bare) const {
  if (table_.empty()) return {};
  const analysis::Id id = table_[probe(bare, table_.hash(bare))];
  if (id == analysis::kNoId) return {};
  const Entry& entry = entries_[id];
  return {bytes_.data() + entry.offset + entry.bare_size, entry.decorated_size};
}

}  // namespace internal

void InputCheck::any_line(std::size_t number, std::string_view line, unsigned classes) {
  if (number == 1 && line.starts_with("\xEF\xBB\xBF")) {
    add({.kind = WarningKind::utf8_byte_order_mark, .line = number});
  }
  if (encoding_warned_) return;
  const bool utf16_mark =
      number == 1 && (line.starts_with("\xFF\xFE") || line.starts_with("\xFE\xFF"));
  if (utf16_mark || (classes & kNul) != 0) {
    encoding_warned_ = true;
    add({.kind = utf16_mark ? WarningKind::utf16_byte_order_mark : WarningKind::nul_bytes,
         .line = number});
    return;
  }
  if ((classes & kHigh) != 0 && !not_utf8_) line_encoding(number, line);
}

void InputCheck::line_encoding(std::size_t number, std::string_view line) {
  beyond_ascii_ = true;
  if (is_utf8(line)) return;
  not_utf8_ = true;
  if (encoding_ == ReportEncoding::utf8) add({.kind = WarningKind::input_not_utf8, .line = number});
}

bool InputCheck::spaces_around_names(std::size_t number, std::string_view list, bool known_only,
                                     bool unicode) {
  // The fields of the text are the names that the parse makes of it.
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view name = list.substr(start, comma - start);
    start = comma + 1;
    if (name.empty()) continue;
    const bool blank_before = is_blank(name.front());
    const bool blank_after = !blank_before && is_blank(name.back());
    UnicodeSpace space;
    bool space_before = false;
    if (!blank_before && !blank_after && unicode) {
      space = unicode_space_at_front(name);
      space_before = space.size != 0;
      if (!space_before) space = unicode_space_at_back(name);
      if (space.size == 0) continue;
    } else if (!blank_before && !blank_after) {
      continue;
    }
    if (warnings_.full()) {
      warnings_.count_one();  // not kept: spare building the record
      return true;
    }
    InputWarning warning{
        .kind = WarningKind::blank_before_name, .line = number, .name = ShownBytes(name)};
    if (space.size != 0) {
      warning.kind = space_before ? WarningKind::unicode_space_before_name
                                  : WarningKind::unicode_space_after_name;
      warning.count = space.code;
    } else {
      warning.kind = blank_before ? WarningKind::blank_before_name : WarningKind::blank_after_name;
      warning.blank = blank_before ? name.front() : name.back();
    }
    const std::string_view meant = trimmed(name, unicode);
    if (!meant.empty() && (!known_only || scheme_names_.contains(meant))) {
      warning.hint = WarningHint::meant_name;
      warning.hinted = ShownBytes(meant);
    }
    add(std::move(warning));
    return true;
  }
  return false;
}

void InputCheck::scheme_line(std::size_t number, std::string_view line,
                             const AttributeSet& scheme) {
  lines_ = number;
  const unsigned classes = byte_classes(line, true);
  // Only a name with a blank, a bracket, a Unicode space, a semicolon or a
  // byte-order mark differs from its bare form or holds parts.
  if ((classes & (kBlank | kBracket | kMarkByte | kSpaceLead | kSemicolon)) != 0) {
    for (std::string_view name : scheme) {
      const std::string_view core = bare(name);
      if (core != name && !core.empty()) decorated_names_.insert(core, name);
      // Each part keeps a copy of the name: only short names with a few
      // parts are kept, and only so many of them, so that an input of many
      // costs no more memory than one of a few.
      if ((classes & (kBlank | kSemicolon)) != 0 && name.size() <= kSeparatedNameBytes &&
          separated_kept_ < kSeparatedNamesKept && core.find_first_of("; \t") != npos) {
        ++separated_kept_;
        std::size_t parts = 0;
        for_each_separated(core, [&](std::string_view part) {
          if (part != core && parts++ < kSeparatedParts) decorated_names_.insert(part, name);
        });
      }
    }
  }
  if (number == 1 || (classes & (kNul | kHigh)) != 0) any_line(number, line, classes);
  // The run drops a byte-order mark from the first name; so do the checks.
  if (number == 1 && line.starts_with(kUtf8Mark)) line.remove_prefix(kUtf8Mark.size());
  if (line.starts_with('#')) add({.kind = WarningKind::comment_line, .line = number});
  if (!scheme.empty() && (*scheme.begin()).empty()) {  // the empty name comes first
    add({.kind = WarningKind::empty_name_in_scheme,
         .line = number,
         .hint = WarningHint::empty_name,
         .hinted = ShownBytes(without_empty_names(line))});
  }
  const bool unicode = (classes & (kSpaceLead | kMarkByte)) != 0;
  if ((classes & kBlank) == 0) {
    if ((classes & kGreater) != 0 && holds_arrow(line)) arrow_in_scheme(number);
    if (unicode) spaces_around_names(number, line, false, true);
    return;
  }
  if (line.find_first_not_of(" \t") == std::string_view::npos) {
    add({.kind = WarningKind::blank_line, .line = number});
    return;
  }
  if ((classes & kGreater) != 0 && holds_arrow(line)) arrow_in_scheme(number);
  spaces_around_names(number, line, false, unicode);
}

void InputCheck::arrow_in_scheme(std::size_t number) {
  if (first_arrow_line_ == 0) first_arrow_line_ = number;
  add({.kind = WarningKind::arrow_in_scheme, .line = number});
}

void InputCheck::schemes_end(std::size_t empty_line) {
  schemes_end_ = empty_line;
  if (empty_line != 0) return;
  if (lines_ == 0) {
    add({.kind = WarningKind::empty_input});
  } else {
    add({.kind = WarningKind::no_empty_line, .line = first_arrow_line_, .count = lines_});
  }
}

void InputCheck::hint_for_unknown(InputWarning& warning, std::string_view name,
                                  std::string_view side, bool left) const {
  if (name.empty()) {
    warning.hint = WarningHint::empty_name;
    warning.hinted = ShownBytes(without_empty_names(side));
    return;
  }
  const std::string_view core = bare(name);
  if (core != name && scheme_names_.contains(core)) {
    warning.hint = WarningHint::meant_name;
    warning.hinted = ShownBytes(core);
    return;
  }
  // "A-->B" is cut at its second '-': the left side's last name keeps the first.
  if (left && side.ends_with('-') && name.ends_with('-')) {
    const std::size_t dashes = name.size() - name.find_last_not_of('-') - 1;
    if (dashes < name.size() && scheme_names_.contains(name.substr(0, name.size() - dashes))) {
      warning.hint = WarningHint::doubled_dash;
      warning.hinted = ShownBytes(name.substr(0, name.size() - dashes));
      return;
    }
  }
  if (const std::string_view decorated = decorated_names_.find(core); !decorated.empty()) {
    const std::string_view decorated_core = bare(decorated);
    warning.found = ShownBytes(decorated);
    if (decorated_core != core) {
      warning.hint = WarningHint::separator_in_scheme;
      warning.hinted = ShownBytes(separated(decorated_core));
    } else {
      warning.hint =
          holds_bracket(decorated) ? WarningHint::bracket_in_scheme : WarningHint::blank_in_scheme;
      warning.hinted = ShownBytes(core);
    }
    return;
  }
  if (const std::string list = separated(core); !list.empty()) {
    bool known = true;
    for_each_separated(
        core, [&](std::string_view part) { known = known && scheme_names_.contains(part); });
    if (known) {
      warning.hint = WarningHint::separated_names;
      warning.hinted = ShownBytes(list);
      return;
    }
  }
  for (const LetterCase letter_case :
       {LetterCase::lower, LetterCase::upper, LetterCase::capitalised}) {
    if (const std::string other = in_case(name, letter_case);
        other != name && scheme_names_.contains(other)) {
      warning.hint = WarningHint::other_case;
      warning.hinted = ShownBytes(other);
      return;
    }
  }
  if (name.size() > 1) {
    std::string split;
    for (char c : name) {
      if (!scheme_names_.contains(std::string_view(&c, 1))) return;
      if (!split.empty()) split += ',';
      split += c;
    }
    warning.hint = WarningHint::split_names;
    warning.hinted = ShownBytes(split);
  }
}

// The names of the sub-schemes are hashed only when a dependency is read,
// and then once for each distinct sub-scheme: an input of sub-schemes alone
// costs nothing here. Then the names that differ only in letter case are
// looked for: each name with an upper-case letter is looked up in lower
// case, and one with both cases in upper case too, so that B and b, Name
// and name, Name and NAME are found, each pair once. A name without an
// upper-case letter, as in most inputs, costs one pass over its bytes.
void InputCheck::find_case_variants() {
  // Each distinct name with an upper-case letter is looked at once, however
  // many sub-schemes hold it.
  std::vector<std::string_view> upper_names;
  scheme_names_.for_each([&](std::string_view name) {
    if (std::any_of(name.begin(), name.end(), is_upper)) upper_names.push_back(name);
  });
  if (upper_names.empty()) return;
  // The pairs come in the sub-schemes' order, which differs as the run keeps
  // them: the first in sorted order are kept, in a heap no larger than the
  // room for records, and the rest only counted.
  using Variant = std::pair<std::string_view, LetterCase>;
  std::vector<Variant> variants;
  const std::size_t room = warnings_.room();
  std::size_t found = 0;
  for (const std::string_view name : upper_names) {
    const bool lower = std::any_of(name.begin(), name.end(), is_lower);
    for (const LetterCase letter_case : {LetterCase::lower, LetterCase::upper}) {
      if (letter_case == LetterCase::upper && !lower) break;
      const std::string other = in_case(name, letter_case);
      if (other == name || !scheme_names_.contains(other)) continue;
      ++found;
      const Variant variant(name, letter_case);
      if (variants.size() < room) {
        variants.push_back(variant);
        std::push_heap(variants.begin(), variants.end());
      } else if (room > 0 && variant < variants.front()) {
        std::pop_heap(variants.begin(), variants.end());
        variants.back() = variant;
        std::push_heap(variants.begin(), variants.end());
      }
    }
  }
  std::sort_heap(variants.begin(), variants.end());
  for (const auto& [name, letter_case] : variants) {
    add({.kind = WarningKind::case_variants,
         .name = ShownBytes(name),
         .hinted = ShownBytes(in_case(name, letter_case))});
  }
  for (std::size_t rest = variants.size(); rest < found; ++rest) warnings_.count_one();
}

void InputCheck::index_schemes(const Decomposition& decomposition) {
  for (const AttributeSet& scheme : decomposition) scheme_names_.index(scheme);
  find_case_variants();
}

void InputCheck::index_schemes(std::span<const AttributeSet> schemes) {
  for (const AttributeSet& scheme : schemes) scheme_names_.index(scheme);
  find_case_variants();
}

void InputCheck::index_schemes(const analysis::NameIds& scheme_names) {
  scheme_names_.borrow(scheme_names);
  find_case_variants();
}

void InputCheck::dependency_line(std::size_t number, std::string_view line, std::size_t arrow,
                                 const Dependency& dependency,
                                 std::optional<std::size_t> unknown_names) {
  lines_ = number;
  ++dependency_lines_;
  const unsigned classes = byte_classes(line, false);
  if (number == 1 || (classes & (kNul | kHigh)) != 0) any_line(number, line, classes);
  const DependencySides sides = sides_at(line, arrow);
  const bool unicode = (classes & (kSpaceLead | kMarkByte)) != 0;
  if (((classes & kBlank) != 0 || unicode) &&
      !spaces_around_names(number, sides.left, true, unicode)) {
    spaces_around_names(number, sides.right, true, unicode);
  }
  if (sides.right.empty()) {
    add({.kind = WarningKind::empty_right_side, .line = number});
  } else if (sides.left.empty()) {
    add({.kind = WarningKind::empty_left_side, .line = number});
  }

  if (unknown_names == 0) return;
  std::string_view first_unknown;
  bool unknown_left = false;
  std::size_t unknown = 0;
  for (const AttributeSet* side : {&dependency.left, &dependency.right}) {
    for (std::string_view name : *side) {
      if (scheme_names_.contains(name)) continue;
      if (unknown++ == 0) {
        first_unknown = name;
        unknown_left = side == &dependency.left;
      }
    }
  }
  if (unknown == 0) return;
  if (warnings_.full()) {
    warnings_.count_one();  // not kept: spare building the record
    return;
  }
  InputWarning warning{.kind = WarningKind::unknown_name,
                       .line = number,
                       .name = ShownBytes(first_unknown),
                       .count = unknown - 1};
  hint_for_unknown(warning, first_unknown, unknown_left ? sides.left : sides.right, unknown_left);
  add(std::move(warning));
}

void InputCheck::dependencies_end(std::size_t empty_line) {
  // No name is looked up after the dependencies; the analysis that follows
  // gets the memory back.
  scheme_names_ = {};
  decorated_names_ = {};
  if (dependency_lines_ == 0 && schemes_end_ != 0) {
    if (empty_line != 0) {
      add({.kind = WarningKind::no_dependency_after_separator, .line = empty_line});
    } else {
      add({.kind = WarningKind::no_line_after_schemes, .line = schemes_end_});
    }
  }
  // The lines that the report echoes are all read: a UTF-8 input would get
  // a verdict in another encoding. The lines after the dependencies are
  // never echoed, so they do not count.
  if (encoding_ == ReportEncoding::iso8859_2 && beyond_ascii_ && !not_utf8_ && !encoding_warned_) {
    add({.kind = WarningKind::utf8_input});
  }
}

void InputCheck::unread_lines(std::size_t first, std::size_t count, bool blank) {
  if (blank) return;
  add({.kind = WarningKind::unread_lines, .line = first, .count = count});
}

}  // namespace fdpreserve
