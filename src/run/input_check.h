// The checks behind the warnings: the empty line between the sections left
// out, spaces around names, a byte-order mark, UTF-16, an input whose
// encoding is not the verdict's, names that no sub-scheme holds, names that
// differ only in letter case, comment lines, empty names and empty sides,
// lines that are never read.
#ifndef FDPRESERVE_RUN_INPUT_CHECK_H_
#define FDPRESERVE_RUN_INPUT_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "attributes/containers.h"
#include "format/verdict.h"
#include "run/input_warning.h"
#include "support/name_ids.h"
#include "support/open_table.h"
#include "support/run_seed.h"

namespace fdpreserve {

namespace internal {

// The bytes that some check must look at more closely. One pass over a line
// finds which of them it holds; most lines hold none, and then no check
// looks at the line again or at its names one by one.
inline constexpr unsigned kNul = 1;
inline constexpr unsigned kBlank = 2;       // a space or a tab
inline constexpr unsigned kBracket = 4;     // ( { [ ) } ]
inline constexpr unsigned kGreater = 8;     // the end of "->"
inline constexpr unsigned kMarkByte = 16;   // the first byte of a byte-order mark, or of U+FEFF
inline constexpr unsigned kSpaceLead = 32;  // the first byte of another Unicode space in UTF-8
inline constexpr unsigned kSemicolon = 64;
inline constexpr unsigned kHigh = 128;  // a byte outside ASCII

// The classes above of the bytes that `line` holds, or-ed together; kGreater
// only when asked for: a dependency line holds its arrow.
unsigned byte_classes(std::string_view line, bool greater);

// The names that some sub-scheme holds: either the first names of the
// engine input's table, which holds the names of the sub-schemes before
// those of the dependencies, or a table of views of the names in the
// sub-schemes that the run keeps. Either must outlive the lookups; the
// views cost no copy of the names' bytes.
class SchemeNames {
 public:
  // Views of the names of `scheme`, which is to be kept, or to equal a set
  // indexed before (then it adds no view).
  void index(const AttributeSet& scheme);
  void borrow(const analysis::NameIds& names) {
    borrowed_ = &names;
    count_ = names.size();
  }
  bool contains(std::string_view name) const;
  // Calls `visit` with each name once.
  template <typename Visit>
  void for_each(const Visit& visit) const {
    if (borrowed_ != nullptr) {
      for (analysis::Id id = 0; id < count_; ++id) visit(borrowed_->name(id));
    } else {
      for (analysis::Id id = 0; id < starts_.size(); ++id) visit(view(id));
    }
  }

 private:
  void index_hashed(std::string_view name, std::uint64_t hash);
  std::string_view view(analysis::Id id) const { return {starts_[id], sizes_[id]}; }

  std::optional<analysis::IdTable> own_;  // until borrow()
  // By id of own_, the views in two parts, 12 bytes rather than 16; a set
  // holds at most 4 GiB of name bytes.
  std::vector<const char*> starts_;
  std::vector<std::uint32_t> sizes_;
  const analysis::NameIds* borrowed_ = nullptr;
  std::size_t count_ = 0;  // of the borrowed table's names
};

// For each bare name, the first decorated form of it that was inserted
// (" B" or "R1(A" for B and A). Both are kept back to back in one buffer and
// found through the table of ids, so a name costs its bytes and a few words,
// however many of them a hostile input holds.
class DecoratedNames {
 public:
  // Keeps `decorated` unless a form of `bare` is there already.
  void insert(std::string_view bare, std::string_view decorated);
  // The decorated form of `bare`, or an empty view when there is none.
  std::string_view find(std::string_view bare) const;

 private:
  struct Entry {
    std::size_t offset = 0;  // of the bare name in bytes_, the decorated one right after
    std::uint32_t bare_size = 0;
    std::uint32_t decorated_size = 0;
  };
  std::size_t probe(std::string_view bare, std::uint64_t hash) const;
  std::string_view bare_at(const Entry& entry) const {
    return {bytes_.data() + entry.offset, entry.bare_size};
  }

  analysis::IdTable table_{analysis::draw_run_seed()};
  std::vector<Entry> entries_;  // by id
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
  // `sink`, when not null, hears each warning kept as it is found.
  // `encoding` is the verdict's: the input is checked against it.
  explicit InputCheck(std::size_t kept = InputWarnings::kAll, WarningSink* sink = nullptr,
                      ReportEncoding encoding = ReportEncoding::iso8859_2)
      : warnings_(kept), sink_(sink), encoding_(encoding) {}

  // Line numbers count from 1. A section's end is the number of the empty
  // line that ended it, or 0 when the end of the input did.
  void scheme_line(std::size_t number, std::string_view line, const AttributeSet& scheme);
  void schemes_end(std::size_t empty_line);
  // Once, before the first dependency line: the sub-schemes, whose names
  // the dependencies are checked against, into a name table of the
  // check's own; or the engine input's name table, which holds them then
  // (its first names are the sub-schemes'), so that they are hashed once.
  // It is looked at until dependencies_end().
  void index_schemes(const Decomposition& decomposition);
  void index_schemes(std::span<const AttributeSet> schemes);
  void index_schemes(const analysis::NameIds& scheme_names);
  // `arrow` is the position of the "->" that cuts the line. With
  // `unknown_names`, the count of its names that no sub-scheme holds, as
  // the engine input gives it, a line without one looks up no name.
  void dependency_line(std::size_t number, std::string_view line, std::size_t arrow,
                       const Dependency& dependency,
                       std::optional<std::size_t> unknown_names = std::nullopt);
  void dependencies_end(std::size_t empty_line);
  // `count` lines follow the empty line that ended the dependencies, the
  // first of them numbered `first`; `blank` when none of them holds a byte.
  void unread_lines(std::size_t first, std::size_t count, bool blank);

  const InputWarnings& warnings() const { return warnings_; }
  InputWarnings take_warnings() { return std::move(warnings_); }

 private:
  // Checks that apply to a line of either section, of which only the
  // first line and a line with a NUL byte can fail.
  // `classes` are the byte classes that the line holds.
  void any_line(std::size_t number, std::string_view line, unsigned classes);
  // Whether the line, which holds a byte outside ASCII, is UTF-8; warns
  // at the first that is not when the verdict is UTF-8.
  void line_encoding(std::size_t number, std::string_view line);
  void arrow_in_scheme(std::size_t number);
  // Records the first name of the comma list `list` with a space or a tab
  // at an end, and returns whether there was one. Suggests the name without
  // them; in a dependency (`known_only`) only when a sub-scheme holds that
  // name.
  // With `unicode`, a Unicode space at an end counts too.
  bool spaces_around_names(std::size_t number, std::string_view list, bool known_only,
                           bool unicode);
  void add(InputWarning warning) {
    if (sink_ != nullptr && !warnings_.full()) sink_->warning(warning);
    warnings_.add(std::move(warning));
  }
  // `name` is of the comma list `side`, the left side of its line when `left`.
  void hint_for_unknown(InputWarning& warning, std::string_view name, std::string_view side,
                        bool left) const;
  // Once the sub-schemes' names are indexed: the pairs of them that differ
  // only in letter case.
  void find_case_variants();

  InputWarnings warnings_;
  WarningSink* sink_;
  ReportEncoding encoding_;
  std::size_t lines_ = 0;             // lines read so far
  std::size_t first_arrow_line_ = 0;  // the first sub-scheme line holding "->"
  std::size_t dependency_lines_ = 0;
  std::size_t schemes_end_ = 0;
  bool encoding_warned_ = false;  // about UTF-16
  // Whether a line with bytes outside ASCII was read, and whether one of
  // them was not UTF-8: a UTF-8 input is one with the first and not the
  // second.
  bool beyond_ascii_ = false;
  bool not_utf8_ = false;
  std::size_t separated_kept_ = 0;  // names joined by separators whose parts are kept
  // Every name some sub-scheme holds, from the first dependency on; and those with spaces or
  // brackets around them, as in " B" or "R1(A", keyed by the name without them: copies, made
  // only for lines that hold a blank, a bracket or a byte-order mark.
  internal::SchemeNames scheme_names_;
  internal::DecoratedNames decorated_names_;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_RUN_INPUT_CHECK_H_
