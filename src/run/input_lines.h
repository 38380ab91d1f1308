// What became of each line of the input: its kind, its text as written, and
// the entry of its section that it gave. Recorded only for a renderer that
// shows lines (RunOptions::lines); a plain run keeps nothing per line.
#ifndef FDPRESERVE_RUN_INPUT_LINES_H_
#define FDPRESERVE_RUN_INPUT_LINES_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "attributes/containers.h"
#include "format/sections.h"
#include "support/run_seed.h"

namespace fdpreserve {

inline constexpr std::size_t kNoEntry = std::numeric_limits<std::size_t>::max();

struct LineRecord {
  LineKind kind;
  // For a sub-scheme or a dependency line: the distinct entry of its
  // section that it gave, numbered from 0 in the order first seen, and the
  // number of the line that gave it first, which is the line's own unless
  // it repeats an earlier one ("B,A" repeats "A,B"). kNoEntry and 0 for
  // the other kinds.
  std::size_t entry = kNoEntry;
  std::size_t first_line = 0;

  friend bool operator==(const LineRecord&, const LineRecord&) = default;
};

// The lines of one run, numbered from 1 as the input numbers them, up to
// the last one read or counted. A refused line and what follows it are not
// recorded. Lines after the dependencies' empty line are ignored: never
// read, only counted, so they have no text.
class InputLines {
 public:
  InputLines();

  std::size_t size() const { return records_.size(); }
  const LineRecord& operator[](std::size_t number) const { return records_[number - 1]; }
  // The line as written, without its line end (format/attribute_list.h
  // gives its names in that order).
  std::string_view text(std::size_t number) const;
  std::size_t scheme_entries() const { return scheme_entries_; }
  std::size_t dependency_entries() const { return dependency_entries_; }

  // For the run, in input order. True when the line gives a new entry.
  bool add_scheme(std::size_t number, std::string_view line, const AttributeSet& scheme);
  bool add_dependency(std::size_t number, std::string_view line, const Dependency& dependency);
  void add_separator(std::size_t number);
  void add_ignored(std::size_t count);

 private:
  void add(std::size_t number, LineKind kind, std::string_view line);
  // Finds the line's entry among those of its kind by `hash`; `same(first)`
  // says whether the entry first given by line `first` is the line's too.
  template <typename Same>
  bool find_entry(std::uint64_t hash, std::size_t& entries, Same same);

  analysis::RunSeed seed_;
  std::vector<LineRecord> records_;
  std::string text_;                    // every line's text, one after another
  std::vector<std::size_t> text_ends_;  // per line, where its text ends in text_
  // Keyed hashes of the entries' sets, to the first line of each; a hash
  // that two entries share holds both.
  std::unordered_multimap<std::uint64_t, std::size_t> first_lines_;
  std::size_t scheme_entries_ = 0;
  std::size_t dependency_entries_ = 0;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_RUN_INPUT_LINES_H_
