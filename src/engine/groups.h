// Groups: units whose left sides imply each other under F, found once so
// that an exact closure enters a whole group in one event.
#ifndef FDPRESERVE_ENGINE_GROUPS_H_
#define FDPRESERVE_ENGINE_GROUPS_H_

#include <cstddef>
#include <vector>

#include "engine/unit_classes.h"
#include "support/id_rows.h"

namespace fdpreserve::analysis {

// Unit u implies unit v when the left classes of v lie in the closure_F of
// the left classes of u; in a cycle of such units, once one left side is in
// a closure_F, so is every class of the cycle (a ring of multi-name links
// {Ai, Ci} -> {Ai+1, Ci+1}, or of links split in two units, {Ai, Ci} ->
// {Ai+1, Ei} and {Ai, Ci, Ei} -> Ci+1, where the next link needs what two
// units gain together). A group is such a cycle of two units or more.
//
// Units with the same left classes are one key: they imply each other at
// no cost, so a key of two units or more is a group of its own, and the
// closures watch one unit of it. The test runs per key, as a closure over
// the keys of its left classes and its gains, with a budget of
// `steps_per_id` steps per id of the key's units (left and gained
// classes): no key spends what another needs, however the units are
// ordered, and the whole test costs at most `steps_per_id` steps per id.
// A closure that runs out of budget finds fewer keys implied, never a
// wrong one.
struct Groups {
  Id count = 0;
  std::vector<Id> group_of_unit;  // unit -> its group, or kNoId
  std::vector<Id> owner;          // class -> the group it belongs to, or kNoId
  Rows extras;                    // group -> its classes that another group owns
  Rows units_watching;            // group -> units outside it watching its classes
  // class -> the units whose left side watches it first, one per key in a
  // group (UnitClasses::units_watching without the others of its key)
  Rows class_watchers;
};

// No group: every unit and class stands alone.
Groups no_groups(const UnitClasses& classes);

// The groups of the units over `classes`, each key spending at most
// `steps_per_id` steps per id of its units; with 0, none is found.
Groups find_groups(const UnitClasses& classes, std::size_t steps_per_id);

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_GROUPS_H_
