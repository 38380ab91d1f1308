#include "run/input_lines.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>
#include <stdexcept>

#include "attributes/parse_attribute_list.h"
#include "format/dependency_line.h"
#include "support/name_ids.h"

namespace fdpreserve {

namespace {

std::uint64_t mix(std::uint64_t hash, std::uint64_t part) {
  return (hash ^ part) * 0x9e3779b97f4a7c15u;
}

std::uint64_t set_hash(const AttributeSet& set, const analysis::RunSeed& seed) {
  std::uint64_t hash = 0x243f6a8885a308d3u;
  for (std::string_view name : set) hash = mix(hash, analysis::keyed_hash(name, seed));
  return mix(hash, set.size());
}

// A sub-scheme and a dependency never share an entry, so their hashes need
// not differ; the two sides of a dependency must not mix.
std::uint64_t dependency_hash(const Dependency& dependency, const analysis::RunSeed& seed) {
  return mix(mix(set_hash(dependency.left, seed), 1), set_hash(dependency.right, seed));
}

}  // namespace

InputLines::InputLines() : InputLines(true) {}

InputLines::InputLines(bool keep_text) : seed_(analysis::draw_run_seed()), has_text_(keep_text) {}

LineRecord InputLines::operator[](std::size_t number) const {
  const Line line = lines_[number - 1];
  if (line.entry() == kNoLineEntry) return {line.kind()};
  const std::vector<std::uint32_t>& first_lines =
      line.kind() == LineKind::scheme ? scheme_first_lines_ : dependency_first_lines_;
  return {line.kind(), line.entry(), first_lines[line.entry()]};
}

std::string_view InputLines::text(std::size_t number) const {
  assert(has_text_);
  const std::size_t begin = number == 1 ? 0 : text_ends_[number - 2];
  return std::string_view(text_).substr(begin, text_ends_[number - 1] - begin);
}

void InputLines::add([[maybe_unused]] std::size_t number, LineKind kind, std::string_view line) {
  assert(number == lines_.size() + 1);  // the lines come in order
  if (has_text_) {
    text_ += line;
    text_ends_.push_back(text_.size());
  }
  static_assert(static_cast<std::uint32_t>(LineKind::ignored) < 4);
  lines_.push_back({kNoLineEntry << 2 | static_cast<std::uint32_t>(kind)});
}

void InputLines::grow_slots() {
  std::vector<Slot> old(std::max<std::size_t>(2 * slots_.size(), 64));
  old.swap(slots_);
  shift_ = 32 - std::countr_zero(slots_.size());
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.entry == 0) continue;
    std::size_t at = static_cast<std::size_t>(slot.hash >> shift_);
    while (slots_[at].entry != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

template <typename Same>
bool InputLines::find_entry(std::uint64_t hash, std::vector<std::uint32_t>& first_lines,
                            Same same) {
  Line& line = lines_.back();
  if (4 * (used_slots_ + 1) > 3 * slots_.size()) grow_slots();
  const std::uint32_t high = static_cast<std::uint32_t>(hash >> 32);
  const std::uint32_t kind = line.kind() == LineKind::dependency ? 1 : 0;
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>(high >> shift_);
  for (; slots_[at].entry != 0; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.hash != high || ((slot.entry - 1) & 1) != kind) continue;
    const std::uint32_t entry = (slot.entry - 1) >> 1;
    if (!same(entry)) continue;
    line.set_entry(entry);
    return false;
  }
  if (first_lines.size() >= kMaxEntries ||
      lines_.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("too many lines");
  const auto entry = static_cast<std::uint32_t>(first_lines.size());
  line.set_entry(entry);
  first_lines.push_back(static_cast<std::uint32_t>(lines_.size()));
  slots_[at] = {high, 2 * entry + kind + 1};
  ++used_slots_;
  return true;
}

// A line is the same entry as an earlier one when it has the same text, and
// otherwise only when that line's text parses to the same set: the parse
// runs only where two lines share a hash.
bool InputLines::add_scheme(std::size_t number, std::string_view line, const AttributeSet& scheme) {
  assert(has_text_);
  add(number, LineKind::scheme, line);
  return find_entry(set_hash(scheme, seed_), scheme_first_lines_, [&](std::uint32_t entry) {
    const std::string_view first = text(scheme_first_lines_[entry]);
    return first == line || parse_attribute_list(first) == scheme;
  });
}

bool InputLines::add_dependency(std::size_t number, std::string_view line,
                                const Dependency& dependency) {
  assert(has_text_);
  add(number, LineKind::dependency, line);
  return find_entry(
      dependency_hash(dependency, seed_), dependency_first_lines_, [&](std::uint32_t entry) {
        const std::string_view first = text(dependency_first_lines_[entry]);
        return first == line || parse_dependency(*cut_dependency_line(first)) == dependency;
      });
}

bool InputLines::add_scheme(std::size_t number, const AttributeSet& scheme,
                            std::span<const AttributeSet> entries) {
  assert(!has_text_ && entries.size() == scheme_first_lines_.size());
  add(number, LineKind::scheme, {});
  return find_entry(set_hash(scheme, seed_), scheme_first_lines_,
                    [&](std::uint32_t entry) { return entries[entry] == scheme; });
}

bool InputLines::add_dependency(std::size_t number, const Dependency& dependency,
                                std::span<const Dependency> entries) {
  assert(!has_text_ && entries.size() == dependency_first_lines_.size());
  add(number, LineKind::dependency, {});
  return find_entry(dependency_hash(dependency, seed_), dependency_first_lines_,
                    [&](std::uint32_t entry) { return entries[entry] == dependency; });
}

void InputLines::add_separator(std::size_t number) { add(number, LineKind::separator, {}); }

void InputLines::entries_found(bool keep_text) {
  std::vector<Slot>().swap(slots_);
  used_slots_ = 0;
  shift_ = 32;
  lines_.shrink_to_fit();
  scheme_first_lines_.shrink_to_fit();
  dependency_first_lines_.shrink_to_fit();
  if (keep_text) {
    text_ends_.shrink_to_fit();
    text_.shrink_to_fit();
  } else {
    std::vector<std::size_t>().swap(text_ends_);
    std::string().swap(text_);
    has_text_ = false;
  }
}

void InputLines::add_ignored(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) add(lines_.size() + 1, LineKind::ignored, {});
}

}  // namespace fdpreserve
