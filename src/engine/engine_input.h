// The preservation engine's input as rows of name ids, built while a run
// reads its lines.
#ifndef FDPRESERVE_ENGINE_ENGINE_INPUT_H_
#define FDPRESERVE_ENGINE_ENGINE_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "attributes/containers.h"
#include "support/id_rows.h"
#include "support/name_ids.h"
#include "support/open_table.h"
#include "support/run_seed.h"

namespace fdpreserve::analysis {

// Interns the sub-schemes and the dependencies of a run as they come, so
// that the names are hashed and the units found while the lines are read,
// and the engine starts from rows of ids. A unit is one distinct left side,
// numbered in order of first sight, with the right sides of all its
// dependencies united; a dependency given twice adds nothing.
class EngineInput {
 public:
  explicit EngineInput(RunSeed seed) : names_(seed), seed_(seed), units_(seed) {}

  // Every name of a sub-scheme gets an id, since the dependencies that tell
  // which names matter may come later; finish() drops the others. Each
  // sub-scheme is to be given once.
  void add_scheme(const AttributeSet& scheme);
  // The same for each sub-scheme of the decomposition, which is freed as
  // it is read and left empty.
  void add_schemes(Decomposition&& decomposition);
  // Returns how many names of its two sides, each side counted apart, no
  // sub-scheme holds, when every sub-scheme came before the first
  // dependency: the names that have ids of their own.
  std::size_t add_dependency(const Dependency& dependency);

  std::size_t unit_count() const { return left_.size(); }
  // The names so far, in order of first sight: those of the sub-schemes
  // first, when they were added before the first dependency.
  const NameIds& names() const { return names_; }

  // What the engine starts from. Only the names of the dependencies have
  // ids, 0 to name_count - 1; a sub-scheme keeps those of its names.
  struct Finished {
    std::size_t name_count = 0;
    Rows left;     // unit -> ids of its left side, ascending
    Rows right;    // unit -> ids of its united right sides, ascending
    Rows schemes;  // sub-scheme -> ids of its names, ascending
  };
  // Frees the names and the scratch rows as it goes; the input is spent.
  Finished finish() &&;

 private:
  Id unit_of(std::vector<Id>& left_ids);
  bool same_row(Id unit, const std::vector<Id>& ids) const;

  NameIds names_;
  RunSeed seed_;
  Rows schemes_;
  Rows left_;
  // The units by their left rows; a unit's id is its number.
  IdTable units_;
  Id last_unit_ = kNoId;  // adjacent dependencies often share a left side
  // The names there were at the first dependency; none before it.
  std::size_t scheme_name_count_ = static_cast<std::size_t>(-1);
  // (unit, id of a right name) in input order, grouped by unit at the end.
  std::vector<std::pair<Id, Id>> rights_;
  std::vector<Id> ids_;  // scratch
};

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_ENGINE_INPUT_H_
