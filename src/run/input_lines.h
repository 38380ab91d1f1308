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
#include <vector>

#include "attributes/containers.h"
#include "format/sections.h"
#include "support/open_table.h"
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
  InputLines() : InputLines(analysis::draw_run_seed()) {}
  // The sets' names are hashed under `seed`.
  explicit InputLines(analysis::RunSeed seed);

  std::size_t size() const { return lines_.size(); }
  LineRecord operator[](std::size_t number) const;
  // The line as written, without its line end (format/attribute_list.h
  // gives its names in that order). Only while has_text().
  std::string_view text(std::size_t number) const;
  bool has_text() const { return has_text_; }
  std::size_t scheme_entries() const { return scheme_first_lines_.size(); }
  std::size_t dependency_entries() const { return dependency_first_lines_.size(); }

  // For the run, in input order. True when the line gives a new entry.
  // `name_hashes`, when given, are the hashes of the names of `scheme`
  // under seed() (keyed_hash, or IdTable::hash), in set order, so that they
  // are not computed again.
  bool add_scheme(std::size_t number, std::string_view line, const AttributeSet& scheme,
                  const std::vector<std::uint64_t>* name_hashes = nullptr);
  const analysis::RunSeed& seed() const { return scheme_table_.seed(); }
  bool add_dependency(std::size_t number, std::string_view line, const Dependency& dependency);
  void add_separator(std::size_t number);
  // Once the sub-schemes end: what finds their entries is freed.
  void schemes_found() { scheme_table_.release(); }
  // Once the dependencies end: the entries are all found, and what finds
  // them is freed, before the analysis needs the memory; so is the text,
  // unless `keep_text`. Lines added after have no text.
  void entries_found(bool keep_text);
  void add_ignored(std::size_t count);

 private:
  void add(std::size_t number, LineKind kind, std::string_view line);
  // Finds the line's entry in `entries` by `hash`; `same(first)` says
  // whether the entry first given by line `first` is the line's too.
  template <typename Same>
  bool find_entry(std::uint64_t hash, analysis::IdTable& entries,
                  std::vector<std::size_t>& first_lines, Same same);

  // Per line: its kind, and its entry (kNoLineEntry for a separator or an
  // ignored line). The engine numbers entries in 32 bits, so these can too.
  static constexpr std::uint32_t kNoLineEntry = std::numeric_limits<std::uint32_t>::max();
  struct Line {
    std::uint32_t entry;
    LineKind kind;
  };
  // Per entry, the line that gave it first.
  std::vector<std::size_t> scheme_first_lines_;
  std::vector<std::size_t> dependency_first_lines_;

  std::vector<Line> lines_;
  std::string text_;                    // every line's text, one after another
  std::vector<std::size_t> text_ends_;  // per line, where its text ends in text_
  // The entries of each section by the keyed hash of their sets, until the
  // dependencies end; an entry's id is its number.
  analysis::IdTable scheme_table_;
  analysis::IdTable dependency_table_;
  bool has_text_ = true;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_RUN_INPUT_LINES_H_
