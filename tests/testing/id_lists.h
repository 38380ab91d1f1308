// Rows of ids written as nested lists, for tables of test cases of the
// engine's build steps.
#ifndef FDPRESERVE_TESTS_TESTING_ID_LISTS_H_
#define FDPRESERVE_TESTS_TESTING_ID_LISTS_H_

#include <cstddef>
#include <vector>

#include "support/id_rows.h"

namespace fdpreserve::testing_support {

using analysis::Id;
using analysis::Rows;

inline Rows rows_of(const std::vector<std::vector<Id>>& lists) {
  Rows rows;
  for (const auto& list : lists) {
    for (Id value : list) rows.push(value);
    rows.end_row();
  }
  return rows;
}

inline std::vector<std::vector<Id>> lists_of(const Rows& rows) {
  std::vector<std::vector<Id>> lists;
  for (std::size_t row = 0; row < rows.size(); ++row)
    lists.emplace_back(rows[row].begin(), rows[row].end());
  return lists;
}

}  // namespace fdpreserve::testing_support

#endif  // FDPRESERVE_TESTS_TESTING_ID_LISTS_H_
