// The units restated on classes of names: what the exact closures of the
// sub-schemes grow by.
#ifndef FDPRESERVE_ENGINE_UNIT_CLASSES_H_
#define FDPRESERVE_ENGINE_UNIT_CLASSES_H_

#include <span>
#include <vector>

#include "support/id_rows.h"

namespace fdpreserve::analysis {

// A class is a set of names outside K0 that determine each other through
// one-name left sides (a strongly connected component of that graph, as in
// a ring Ai -> Ai+1): its names always enter a closure_F together.
struct UnitClasses {
  Id count = 0;
  std::vector<Id> class_of;  // name -> its class, kNoId for names in K0
  // unit -> the classes of its left side outside K0, rarest first; empty
  // for a unit that gains no class (its left side lies in K0, so it has
  // fired already, or it only links names of one class)
  Rows left;
  Rows right;           // unit -> the classes it gains outside K0, ascending
  Rows units_watching;  // class -> the units whose left side watches it first
};

// The classes of the names of the units (`left`, `right`), outside `in_k0`,
// and the units over them.
UnitClasses unit_classes(const Rows& left, const Rows& right, const std::vector<char>& in_k0);

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_UNIT_CLASSES_H_
