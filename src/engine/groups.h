// Groups: units whose left sides imply each other under F, found once so
// that an exact closure enters a whole group in one event.
#ifndef FDPRESERVE_ENGINE_GROUPS_H_
#define FDPRESERVE_ENGINE_GROUPS_H_

#include <cstddef>
#include <vector>

#include "engine/unit_classes.h"
#include "support/id_rows.h"

namespace fdpreserve::analysis {

// Unit u implies unit v when the left classes of v lie in the left and
// gained classes of u; in a cycle of such units, once one left side is in
// a closure_F, so is every class of the cycle (a ring of multi-name links
// {Ai, Ci} -> {Ai+1, Ci+1}). A group is such a cycle of two units or more.
struct Groups {
  Id count = 0;
  std::vector<Id> group_of_unit;  // unit -> its group, or kNoId
  std::vector<Id> owner;          // class -> the group it belongs to, or kNoId
  Rows extras;                    // group -> its classes that another group owns
  Rows units_watching;            // group -> units outside it watching its classes
};

// No group: every unit and class stands alone.
Groups no_groups(const UnitClasses& classes);

// The groups of the units over `classes`, with at most `step_budget` steps
// spent on testing which unit implies which; a spent budget finds fewer.
Groups find_groups(const UnitClasses& classes, std::size_t step_budget);

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_GROUPS_H_
