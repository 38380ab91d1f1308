// Warnings about input that is probably a mistake: the empty line between
// the sections left out, spaces around names, a byte-order mark, UTF-16,
// names that no sub-scheme holds, lines that are never read. They go to
// stderr in the form compilers use and never change the report or the exit
// status.
#ifndef FDPRESERVE_REPORT_WARNINGS_H_
#define FDPRESERVE_REPORT_WARNINGS_H_

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "run/run_observer.h"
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

// Writes each warning to `err` as it is found, at most one of a kind for a
// line, and after kShown of them only counts the rest. One pass over a
// line's bytes tells which checks need to look closer; the names of the
// sub-schemes are hashed only once a dependency is read.
class InputWarnings final : public RunObserver {
 public:
  static constexpr std::size_t kShown = 20;

  // `input` is the name of the input in messages.
  InputWarnings(std::ostream& err, std::string input) : err_(err), input_(std::move(input)) {}

  void scheme_line(std::size_t number, std::string_view line, const AttributeSet& scheme) override;
  void schemes_end(std::size_t empty_line, const Decomposition& decomposition) override;
  void dependency_line(std::size_t number, std::string_view line, std::size_t arrow,
                       const Dependency& dependency) override;
  void dependencies_end(std::size_t empty_line) override;
  bool wants_unread_lines() const override { return true; }
  void unread_lines(std::size_t first, std::size_t count, bool blank) override;

  // Writes the count of the warnings not shown, if any. Call once, at the end.
  void finish();

 private:
  // Checks that apply to a line of either section.
  // `classes` are the byte classes that the line holds.
  void any_line(std::size_t number, std::string_view line, unsigned classes);
  void arrow_in_scheme(std::size_t number);
  void index_scheme_names();
  // Warns about the first name of the comma list `list` with a space or a
  // tab at an end, and returns whether there was one. Suggests the name
  // without them; in a dependency (`known_only`) only when a sub-scheme
  // holds that name.
  bool spaces_around_names(std::size_t number, std::string_view list, bool known_only);
  void warn(std::size_t number, const std::string& message);
  std::string hint_for_unknown(std::string_view name) const;

  std::ostream& err_;
  std::string input_;
  std::size_t count_ = 0;
  std::size_t lines_ = 0;             // lines read so far
  std::size_t first_arrow_line_ = 0;  // the first sub-scheme line holding "->"
  std::size_t dependency_lines_ = 0;
  std::size_t schemes_end_ = 0;
  bool encoding_warned_ = false;
  bool indexed_ = false;                          // scheme_names_ holds the names of decomposition_
  const Decomposition* decomposition_ = nullptr;  // read at the first dependency line only
  // Every name some sub-scheme holds, filled at the first dependency; and those with spaces or
  // brackets around them, as in " B" or "R1(A", keyed by the name without them: copies, made
  // only for lines that hold a blank, a bracket or a byte-order mark.
  internal::NameHashes scheme_names_;
  internal::DecoratedNames decorated_names_;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_REPORT_WARNINGS_H_
