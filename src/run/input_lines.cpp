/*
 * Records the input line by line and numbers the distinct sub-schemes and dependencies, each kind
 * from 0 in the order first seen. Each add appends the line's record; for the two entry kinds, a
 * keyed hash then finds candidate entries, and a comparison with the first line's text confirms a
 * repeat. Lines must come in order, and entries_found must follow the last sub-scheme and
 * dependency, since it releases the lookup tables.
 */
#include "run/input_lines.h"

#include <cassert>

#include "attributes/parse_attribute_list.h"
#include "format/dependency_line.h"
#include "support/run_seed.h"

namespace fdpreserve {

namespace {

// The multiplier is odd, so for a given hash two different parts never give the same result.
std::uint64_t mix(std::uint64_t hash, std::uint64_t part) {
  return (hash ^ part) * 0x9e3779b97f4a7c15u;
}

std::uint64_t set_hash(const AttributeSet& set, const analysis::RunSeed& seed) {
  std::uint64_t hash = 0x243f6a8885a308d3u;
  for (std::string_view name : set) hash = mix(hash, analysis::keyed_hash(name, seed));
  return mix(hash, set.size());
}

// The same from the hashes of the names, computed before.
std::uint64_t set_hash(const std::vector<std::uint64_t>& name_hashes) {
  // The start value and the closing size must match the overload above, because add_scheme may use
  // either for the same table. The hashes must also follow the set's own order and seed, or a
  // repeated set would count as new.
  std::uint64_t hash = 0x243f6a8885a308d3u;
  for (std::uint64_t name_hash : name_hashes) hash = mix(hash, name_hash);
  return mix(hash, name_hashes.size());
}

// A sub-scheme and a dependency never share an entry, so their hashes need
// not differ; the two sides of a dependency must not mix.
std::uint64_t dependency_hash(const Dependency& dependency, const analysis::RunSeed& seed) {
  return mix(mix(set_hash(dependency.left, seed), 1), set_hash(dependency.right, seed));
}

}  // namespace

InputLines::InputLines(analysis::RunSeed seed) : scheme_table_(seed), dependency_table_(seed) {}

LineRecord InputLines::operator[](std::size_t number) const {
  const Line& line = lines_[number - 1];
  // Separators and ignored lines have no entry; the record's defaults fill in the rest.
  if (line.entry == kNoLineEntry) return {line.kind};
  const std::vector<std::size_t>& first_lines =
      line.kind == LineKind::scheme ? scheme_first_lines_ : dependency_first_lines_;
  return {line.kind, line.entry, first_lines[line.entry]};
}

std::string_view InputLines::text(std::size_t number) const {
  assert(has_text_);
  const std::size_t begin = number == 1 ? 0 : text_ends_[number - 2];
  return std::string_view(text_).substr(begin, text_ends_[number - 1] - begin);
}

void InputLines::add([[maybe_unused]] std::size_t number, LineKind kind, std::string_view line) {
  assert(number == lines_.size() + 1);  // the lines come in order
  // A line without text still gets an end here, which keeps text_ends_ at one element per line.
  if (has_text_) {
    text_ += line;
    text_ends_.push_back(text_.size());
  }
  lines_.push_back({kNoLineEntry, kind});
}

template <typename Same>
bool InputLines::find_entry(std::uint64_t hash, analysis::IdTable& entries,
                            std::vector<std::size_t>& first_lines, Same same) {
  Line& line = lines_.back();
  // Room is made before the probe because the slot it returns is the one filled below.
  entries.reserve_more(1);
  hash = entries.narrowed(hash);
  const std::size_t slot =
      entries.probe(hash, [&](analysis::Id entry) { return same(first_lines[entry]); });
  if (const analysis::Id entry = entries[slot]; entry != analysis::kNoId) {
    line.entry = entry;
    return false;
  }
  // The current line is already in lines_, so the size is its number. Each push here pairs with
  // one added id, which is what lets an id index first_lines.
  first_lines.push_back(lines_.size());
  line.entry = entries.add(slot, hash);
  return true;
}

// A line is the same entry as an earlier one when it has the same text, and
// otherwise only when that line's text parses to the same set: the parse
// runs only where two lines share a hash.
bool InputLines::add_scheme(std::size_t number, std::string_view line, const AttributeSet& scheme,
                            const std::vector<std::uint64_t>* name_hashes) {
  add(number, LineKind::scheme, line);
  const std::uint64_t hash =
      name_hashes != nullptr ? set_hash(*name_hashes) : set_hash(scheme, scheme_table_.seed());
  return find_entry(hash, scheme_table_, scheme_first_lines_, [&](std::size_t first) {
    return text(first) == line || parse_attribute_list(text(first)) == scheme;
  });
}

bool InputLines::add_dependency(std::size_t number, std::string_view line,
                                const Dependency& dependency) {
  add(number, LineKind::dependency, line);
  return find_entry(dependency_hash(dependency, dependency_table_.seed()), dependency_table_,
                    dependency_first_lines_, [&](std::size_t first) {
                      return text(first) == line ||
                             parse_dependency(*cut_dependency_line(text(first))) == dependency;
                    });
}

void InputLines::add_separator(std::size_t number) { add(number, LineKind::separator, {}); }

void InputLines::entries_found(bool keep_text) {
  scheme_table_.release();
  dependency_table_.release();
  lines_.shrink_to_fit();
  if (keep_text) {
    text_ends_.shrink_to_fit();
    text_.shrink_to_fit();
  } else {
    // Swapping with a temporary frees the buffer, where clear() would keep its capacity.
    std::vector<std::size_t>().swap(text_ends_);
    std::string().swap(text_);
    has_text_ = false;
  }
}

void InputLines::add_ignored(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) add(lines_.size() + 1, LineKind::ignored, {});
}

}  // namespace fdpreserve
