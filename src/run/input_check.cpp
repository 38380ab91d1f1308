#include "run/input_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "format/dependency_line.h"

namespace fdpreserve {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The bytes that some check must look at more closely. One pass over a line
// finds which of them it holds; most lines hold none, and then no check
// looks at the line again or at its names one by one.
constexpr unsigned kNul = 1;
constexpr unsigned kBlank = 2;      // a space or a tab
constexpr unsigned kBracket = 4;    // ( { [ ) } ]
constexpr unsigned kGreater = 8;    // the end of "->"
constexpr unsigned kMarkByte = 16;  // the first byte of a byte-order mark

constexpr std::array<unsigned char, 256> kByteClasses = [] {
  std::array<unsigned char, 256> classes{};
  classes['\0'] = kNul;
  classes[' '] = classes['\t'] = kBlank;
  for (const char c : std::string_view("({[)}]")) classes[static_cast<unsigned char>(c)] = kBracket;
  classes['>'] = kGreater;
  classes[0xEF] = kMarkByte;
  return classes;
}();

// A long line is tested with comparisons, which the compiler turns into
// tests of many bytes at a time; a short one, as most are, byte by byte
// with a table, which costs less than the setup of those wide tests.
unsigned byte_classes(std::string_view line) {
  if (line.size() < 64) {
    unsigned seen = 0;
    for (const char c : line) seen |= kByteClasses[static_cast<unsigned char>(c)];
    return seen;
  }
  unsigned char nul = 0, blank = 0, bracket = 0, greater = 0, mark = 0;
  for (const char byte : line) {
    const auto c = static_cast<unsigned char>(byte);
    nul |= static_cast<unsigned char>(c == 0);
    blank |= static_cast<unsigned char>((c == ' ') | (c == '\t'));
    bracket |= static_cast<unsigned char>((c == '(') | (c == '{') | (c == '[') | (c == ')') |
                                          (c == '}') | (c == ']'));
    greater |= static_cast<unsigned char>(c == '>');
    mark |= static_cast<unsigned char>(c == 0xEF);
  }
  return (nul != 0 ? kNul : 0u) | (blank != 0 ? kBlank : 0u) | (bracket != 0 ? kBracket : 0u) |
         (greater != 0 ? kGreater : 0u) | (mark != 0 ? kMarkByte : 0u);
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

std::string_view trimmed(std::string_view name) {
  while (!name.empty() && is_blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && is_blank(name.back())) name.remove_suffix(1);
  return name;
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

// The name without the spaces and brackets that often surround it by
// mistake: " B" and "R1(A" give "B" and "A".
// A byte-order mark glued to the first name is such a mistake too.
std::string_view bare(std::string_view name) {
  if (name.starts_with("\xEF\xBB\xBF")) name.remove_prefix(3);
  return trimmed(without_brackets(trimmed(name)));
}

}  // namespace

namespace internal {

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

// The names in groups: the slots of a group are asked for before the first
// is probed, so that their waits for memory overlap.
void SchemeNames::index(const AttributeSet& scheme, const analysis::RunSeed& seed,
                        std::vector<std::uint64_t>& hashes) {
  if (!own_) own_.emplace(seed);
  hashes.clear();
  constexpr std::size_t kAhead = 8;
  std::string_view names[kAhead];
  auto it = scheme.begin();
  const auto end = scheme.end();
  while (it != end) {
    std::size_t n = 0;
    for (; n < kAhead && it != end; ++n, ++it) names[n] = *it;
    own_->reserve_more(n);
    const std::size_t first = hashes.size();
    for (std::size_t i = 0; i < n; ++i) {
      hashes.push_back(own_->hash(names[i]));
      own_->prefetch(hashes.back());
    }
    for (std::size_t i = 0; i < n; ++i) index_hashed(names[i], hashes[first + i]);
  }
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
  }
}

bool InputCheck::spaces_around_names(std::size_t number, std::string_view list, bool known_only) {
  // The fields of the text are the names that the parse makes of it.
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view name = list.substr(start, comma - start);
    start = comma + 1;
    if (name.empty() || (!is_blank(name.front()) && !is_blank(name.back()))) continue;
    if (warnings_.full()) {
      warnings_.count_one();  // not kept: spare building the record
      return true;
    }
    const bool before = is_blank(name.front());
    InputWarning warning{
        .kind = before ? WarningKind::blank_before_name : WarningKind::blank_after_name,
        .line = number,
        .name = ShownBytes(name),
        .blank = before ? name.front() : name.back()};
    const std::string_view meant = trimmed(name);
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
  const unsigned classes = byte_classes(line);
  // Only a name with a blank, a bracket or a byte-order mark differs from
  // its bare form.
  if ((classes & (kBlank | kBracket | kMarkByte)) != 0) {
    for (std::string_view name : scheme) {
      if (const std::string_view core = bare(name); core != name && !core.empty()) {
        decorated_names_.insert(core, name);
      }
    }
  }
  any_line(number, line, classes);
  if ((classes & kBlank) == 0) {
    if ((classes & kGreater) != 0 && holds_arrow(line)) arrow_in_scheme(number);
    return;
  }
  if (line.find_first_not_of(" \t") == std::string_view::npos) {
    add({.kind = WarningKind::blank_line, .line = number});
    return;
  }
  if ((classes & kGreater) != 0 && holds_arrow(line)) arrow_in_scheme(number);
  spaces_around_names(number, line, false);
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

void InputCheck::hint_for_unknown(InputWarning& warning, std::string_view name) const {
  if (name.empty()) {
    warning.hint = WarningHint::empty_name;
    return;
  }
  if (const std::string_view core = bare(name); core != name && scheme_names_.contains(core)) {
    warning.hint = WarningHint::meant_name;
    warning.hinted = ShownBytes(core);
    return;
  }
  if (const std::string_view decorated = decorated_names_.find(bare(name)); !decorated.empty()) {
    warning.hint = WarningHint::decorated_in_scheme;
    warning.hinted = ShownBytes(decorated);
    return;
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
// costs nothing here.
void InputCheck::index_schemes(const Decomposition& decomposition) {
  for (const AttributeSet& scheme : decomposition) scheme_names_.index(scheme);
}

void InputCheck::dependency_line(std::size_t number, std::string_view line, std::size_t arrow,
                                 const Dependency& dependency) {
  lines_ = number;
  ++dependency_lines_;
  const unsigned classes = byte_classes(line);
  any_line(number, line, classes);
  if ((classes & kBlank) != 0 && !spaces_around_names(number, line.substr(0, arrow), true)) {
    spaces_around_names(number, line.substr(arrow + kArrow.size()), true);
  }

  std::string_view first_unknown;
  std::size_t unknown = 0;
  for (const AttributeSet* side : {&dependency.left, &dependency.right}) {
    for (std::string_view name : *side) {
      if (scheme_names_.contains(name)) continue;
      if (unknown++ == 0) first_unknown = name;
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
  hint_for_unknown(warning, first_unknown);
  add(std::move(warning));
}

void InputCheck::dependencies_end(std::size_t empty_line) {
  // No name is looked up after the dependencies; the analysis that follows
  // gets the memory back.
  scheme_names_ = {};
  decorated_names_ = {};
  if (dependency_lines_ > 0 || schemes_end_ == 0) return;
  if (empty_line != 0) {
    add({.kind = WarningKind::no_dependency_after_separator, .line = empty_line});
  } else {
    add({.kind = WarningKind::no_line_after_schemes, .line = schemes_end_});
  }
}

void InputCheck::unread_lines(std::size_t first, std::size_t count, bool blank) {
  if (blank) return;
  add({.kind = WarningKind::unread_lines, .line = first, .count = count});
}

}  // namespace fdpreserve
