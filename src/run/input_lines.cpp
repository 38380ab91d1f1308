#include "run/input_lines.h"

#include <cassert>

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

InputLines::InputLines() : seed_(analysis::draw_run_seed()) {}

std::string_view InputLines::text(std::size_t number) const {
  const std::size_t begin = number == 1 ? 0 : text_ends_[number - 2];
  return std::string_view(text_).substr(begin, text_ends_[number - 1] - begin);
}

void InputLines::add([[maybe_unused]] std::size_t number, LineKind kind, std::string_view line) {
  assert(number == records_.size() + 1);  // the lines come in order
  text_ += line;
  text_ends_.push_back(text_.size());
  records_.push_back({kind});
}

template <typename Same>
bool InputLines::find_entry(std::uint64_t hash, std::size_t& entries, Same same) {
  LineRecord& record = records_.back();
  const auto [begin, end] = first_lines_.equal_range(hash);
  for (auto it = begin; it != end; ++it) {
    const LineRecord& first = records_[it->second - 1];
    if (first.kind != record.kind || !same(it->second)) continue;
    record.entry = first.entry;
    record.first_line = it->second;
    return false;
  }
  record.entry = entries++;
  record.first_line = records_.size();
  first_lines_.emplace(hash, records_.size());
  return true;
}

// A line is the same entry as an earlier one when it has the same text, and
// otherwise only when that line's text parses to the same set: the parse
// runs only where two lines share a hash.
bool InputLines::add_scheme(std::size_t number, std::string_view line, const AttributeSet& scheme) {
  add(number, LineKind::scheme, line);
  return find_entry(set_hash(scheme, seed_), scheme_entries_, [&](std::size_t first) {
    return text(first) == line || parse_attribute_list(text(first)) == scheme;
  });
}

bool InputLines::add_dependency(std::size_t number, std::string_view line,
                                const Dependency& dependency) {
  add(number, LineKind::dependency, line);
  return find_entry(dependency_hash(dependency, seed_), dependency_entries_,
                    [&](std::size_t first) {
                      return text(first) == line ||
                             parse_dependency(*cut_dependency_line(text(first))) == dependency;
                    });
}

void InputLines::add_separator(std::size_t number) { add(number, LineKind::separator, {}); }

void InputLines::add_ignored(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) add(records_.size() + 1, LineKind::ignored, {});
}

}  // namespace fdpreserve
