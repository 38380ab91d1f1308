// The checks behind the warnings: the empty line between the sections left
// out, spaces around names, a byte-order mark, UTF-16, names that no
// sub-scheme holds, names that differ only in letter case, comment lines,
// empty names and empty sides, lines that are never read.
#ifndef FDPRESERVE_RUN_INPUT_CHECK_H_
#define FDPRESERVE_RUN_INPUT_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "attributes/containers.h"
#include "run/input_warning.h"
#include "support/run_seed.h"

namespace fdpreserve {

namespace internal {

// A set of names kept as 64-bit hashes, 8 bytes a slot: a lookup reads no
// name bytes, and nothing points into the containers. Two names with one
// hash count as one; with n names a lookup errs with a chance of about
// n / 2^64, and then only a warning is missed.
class NameHashes {
 public:
  void insert(std::string_view name);
  bool contains(std::string_view name) const;

 private:
  std::uint64_t hash(std::string_view name) const;  // never 0, the empty slot
  void grow();

  analysis::RunSeed seed_ = analysis::draw_run_seed();  // so that no input floods the table
  std::vector<std::uint64_t> slots_;  // open addressing; the size is a power of two
  std::size_t count_ = 0;
};

// For each bare name, the first decorated form of it that was inserted
// (" B" or "R1(A" for B and A). Both are kept back to back in one buffer and
// found through an open-addressing table, so a name costs its bytes and one
// slot, however many of them a hostile input holds.
class DecoratedNames {
 public:
  // Keeps `decorated` unless a form of `bare` is there already.
  void insert(std::string_view bare, std::string_view decorated);
  // The decorated form of `bare`, or an empty view when there is none.
  std::string_view find(std::string_view bare) const;

 private:
  struct Slot {
    std::uint64_t hash = 0;  // 0 marks an empty slot
    std::size_t offset = 0;  // of the bare name in bytes_, the decorated one right after
    std::uint32_t bare_size = 0;
    std::uint32_t decorated_size = 0;
  };
  std::uint64_t hash(std::string_view name) const;
  std::size_t probe(std::string_view bare, std::uint64_t hash) const;
  std::string_view bare_at(const Slot& slot) const {
    return {bytes_.data() + slot.offset, slot.bare_size};
  }
  void grow();

  analysis::RunSeed seed_ = analysis::draw_run_seed();
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  std::string bytes_;
};

}  // namespace internal

// Looks at each line as the run takes it in and records the warnings it
// finds, at most one of a kind for a line; once the records are full, it
// only counts the rest and builds none. One pass over a line's bytes tells
// which checks need to look closer; the names of the sub-schemes are hashed
// only once a dependency is read.
class InputCheck {
 public:
  explicit InputCheck(std::size_t kept = InputWarnings::kAll) : warnings_(kept) {}

  // Line numbers count from 1. A section's end is the number of the empty
  // line that ended it, or 0 when the end of the input did.
  void scheme_line(std::size_t number, std::string_view line, const AttributeSet& scheme);
  void schemes_end(std::size_t empty_line);
  // Once, before the first dependency line: the sub-schemes, whose names
  // the dependencies are checked against. Nothing of them is kept but
  // hashes of their names.
  void index_schemes(const Decomposition& decomposition);
  void index_schemes(std::span<const AttributeSet> schemes);
  // `arrow` is the position of the "->" that cuts the line.
  void dependency_line(std::size_t number, std::string_view line, std::size_t arrow,
                       const Dependency& dependency);
  void dependencies_end(std::size_t empty_line);
  // `count` lines follow the empty line that ended the dependencies, the
  // first of them numbered `first`; `blank` when none of them holds a byte.
  void unread_lines(std::size_t first, std::size_t count, bool blank);

  const InputWarnings& warnings() const { return warnings_; }
  InputWarnings take_warnings() { return std::move(warnings_); }

 private:
  // Checks that apply to a line of either section.
  // `classes` are the byte classes that the line holds.
  void any_line(std::size_t number, std::string_view line, unsigned classes);
  void arrow_in_scheme(std::size_t number);
  // Records the first name of the comma list `list` with a space or a tab
  // at an end, and returns whether there was one. Suggests the name without
  // them; in a dependency (`known_only`) only when a sub-scheme holds that
  // name.
  // With `unicode`, a Unicode space at an end counts too.
  bool spaces_around_names(std::size_t number, std::string_view list, bool known_only,
                           bool unicode);
  void add(InputWarning warning) { warnings_.add(std::move(warning)); }
  // `name` is of the comma list `side`, the left side of its line when `left`.
  void hint_for_unknown(InputWarning& warning, std::string_view name, std::string_view side,
                        bool left) const;
  template <typename Schemes>
  void index_names(const Schemes& schemes);

  InputWarnings warnings_;
  std::size_t lines_ = 0;             // lines read so far
  std::size_t first_arrow_line_ = 0;  // the first sub-scheme line holding "->"
  std::size_t dependency_lines_ = 0;
  std::size_t schemes_end_ = 0;
  bool encoding_warned_ = false;
  std::size_t separated_kept_ = 0;  // names joined by separators whose parts are kept
  // Every name some sub-scheme holds, filled at the first dependency; and those with spaces or
  // brackets around them, as in " B" or "R1(A", keyed by the name without them: copies, made
  // only for lines that hold a blank, a bracket or a byte-order mark.
  internal::NameHashes scheme_names_;
  internal::DecoratedNames decorated_names_;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_RUN_INPUT_CHECK_H_
