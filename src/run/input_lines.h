// What became of each line of the input: its kind, its text as written, and
// the entry of its section that it gave. Recorded only for a renderer that
// shows lines (RunOptions::lines); a plain run keeps nothing per line.
#ifndef FDPRESERVE_RUN_INPUT_LINES_H_
#define FDPRESERVE_RUN_INPUT_LINES_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "attributes/containers.h"
#include "format/sections.h"
#include "run/written_orders.h"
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
  // Without `keep_text`, no line's text is kept, not even while the entries
  // are found: the caller keeps the entries and passes them to each add.
  explicit InputLines(bool keep_text);

  std::size_t size() const { return lines_.size(); }
  LineRecord operator[](std::size_t number) const;
  // The line as written, without its line end (format/attribute_list.h
  // gives its names in that order). Only while has_text().
  std::string_view text(std::size_t number) const;
  bool has_text() const { return has_text_; }
  std::size_t scheme_entries() const { return scheme_first_lines_.size(); }
  std::size_t dependency_entries() const { return dependency_first_lines_.size(); }

  // For the run, in input order. True when the line gives a new entry.
  bool add_scheme(std::size_t number, std::string_view line, const AttributeSet& scheme);
  bool add_dependency(std::size_t number, std::string_view line, const Dependency& dependency);
  // The same for lines that keep no text: `entries` are the entries so
  // far, in the order numbered, and a new entry is the caller's to add.
  bool add_scheme(std::size_t number, const AttributeSet& scheme,
                  std::span<const AttributeSet> entries);
  bool add_dependency(std::size_t number, const Dependency& dependency,
                      std::span<const Dependency> entries);
  void add_separator(std::size_t number);
  // Once the dependencies end: the entries are all found, and what finds
  // them is freed, before the analysis needs the memory; so is the text,
  // unless `keep_text`. Lines added after have no text.
  void entries_found(bool keep_text);
  void add_ignored(std::size_t count);

  // How each line wrote its names, for a run that shows them as written
  // without their text (the accounts); the run records each line there.
  WrittenOrders& written_orders() { return written_orders_; }
  const WrittenOrders& written_orders() const { return written_orders_; }

 private:
  void add(std::size_t number, LineKind kind, std::string_view line);
  // Finds the line's entry among those of its kind by `hash`; `same(entry)`
  // says whether that entry of the kind is the line's too.
  template <typename Same>
  bool find_entry(std::uint64_t hash, std::vector<std::uint32_t>& first_lines, Same same);
  void grow_slots();

  // Per line, in 32 bits: its entry (kNoLineEntry for a separator or an
  // ignored line) and its kind, in the low two bits.
  static constexpr std::uint32_t kNoLineEntry = (std::uint32_t{1} << 30) - 1;
  struct Line {
    std::uint32_t code;
    std::uint32_t entry() const { return code >> 2; }
    LineKind kind() const { return static_cast<LineKind>(code & 3); }
    void set_entry(std::uint32_t entry) { code = entry << 2 | (code & 3); }
  };
  // Per entry, the line that gave it first; an entry given after line
  // 2^32 - 1 is refused as too long an input.
  std::vector<std::uint32_t> scheme_first_lines_;
  std::vector<std::uint32_t> dependency_first_lines_;

  analysis::RunSeed seed_;
  std::vector<Line> lines_;
  std::string text_;                    // every line's text, one after another
  std::vector<std::size_t> text_ends_;  // per line, where its text ends in text_
  // The high half of the keyed hash of each entry's set and the entry, in
  // an open addressing table at most three quarters full; a hash that two entries
  // share is in two slots. The entry is coded with its kind, as
  // 2 * entry + (1 for a dependency) + 1; 0 marks an empty slot.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t entry = 0;
  };
  // Entries of one kind, below kNoLineEntry: the two kinds together fill
  // at most 2^32 slots.
  static constexpr std::size_t kMaxEntries = kNoLineEntry;
  std::vector<Slot> slots_;
  std::size_t used_slots_ = 0;
  int shift_ = 32;  // a slot is the top bits of the hash's high half
  bool has_text_ = true;
  WrittenOrders written_orders_;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_RUN_INPUT_LINES_H_
