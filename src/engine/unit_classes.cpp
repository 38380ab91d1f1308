#include "engine/unit_classes.h"

#include <algorithm>

#include "support/strong_components.h"

namespace fdpreserve::analysis {

UnitClasses unit_classes(const Rows& left, const Rows& right, const std::vector<char>& in_k0) {
  UnitClasses classes;
  const Id class_count = name_classes(left, right, in_k0.size(), in_k0, classes.class_of);
  classes.count = class_count;
  const std::vector<Id>& class_of = classes.class_of;
  const std::size_t unit_count = left.size();

  // Rows of known sizes get their room at once.
  classes.left.reserve(unit_count, left.value_count());
  classes.right.reserve(unit_count, right.value_count());
  std::vector<Id> uses(class_count, 0);
  for (Id unit = 0; unit < unit_count; ++unit) {
    for (Id name : left[unit]) {
      if (!in_k0[name]) ++uses[class_of[name]];
    }
  }
  std::vector<Id> ids;
  std::vector<Id> gained;
  for (Id unit = 0; unit < unit_count; ++unit) {
    ids.clear();
    for (Id name : left[unit]) {
      if (!in_k0[name]) ids.push_back(class_of[name]);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    gained.clear();
    for (Id name : right[unit]) {
      const Id class_id = class_of[name];
      if (!in_k0[name] && !std::binary_search(ids.begin(), ids.end(), class_id)) {
        gained.push_back(class_id);
      }
    }
    // A unit that gains no class (its left side lies in K0 and so it has
    // fired already, or it only links names of one class) is left out.
    if (gained.empty()) ids.clear();
    if (!ids.empty()) {
      std::iter_swap(ids.begin(), std::min_element(ids.begin(), ids.end(),
                                                   [&](Id a, Id b) { return uses[a] < uses[b]; }));
    }
    for (Id id : ids) classes.left.push(id);
    classes.left.end_row();
    classes.right.push_sorted_row(gained);
  }
  // Only units with a left side outside K0 watch a class.
  Rows watched;
  watched.reserve(unit_count, unit_count);
  for (Id unit = 0; unit < unit_count; ++unit) {
    if (!classes.left[unit].empty()) watched.push(classes.left[unit].front());
    watched.end_row();
  }
  classes.units_watching = watched.inverted(class_count);
  return classes;
}

}  // namespace fdpreserve::analysis
