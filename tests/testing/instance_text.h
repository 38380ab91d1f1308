// Decompositions and tables written as the tool's input lines, for tables of
// test cases.
#ifndef FDPRESERVE_TESTS_TESTING_INSTANCE_TEXT_H_
#define FDPRESERVE_TESTS_TESTING_INSTANCE_TEXT_H_

#include <cstddef>
#include <string>
#include <vector>

#include "attributes/containers.h"
#include "attributes/parse_attribute_list.h"
#include "format/dependency_line.h"

namespace fdpreserve::testing_support {

// Sub-schemes from lines such as "A,B", read as the tool reads them.
inline Decomposition decomposition_of(const std::vector<std::string>& lines) {
  Decomposition decomposition;
  for (const std::string& line : lines) decomposition.insert(parse_attribute_list(line));
  return decomposition;
}

// A table from lines such as "A,B->C", cut at the first "->" as the tool
// cuts them.
inline DependencyTable table_of(const std::vector<std::string>& lines) {
  DependencyTable table;
  for (const std::string& line : lines) table.insert(parse_dependency(*cut_dependency_line(line)));
  return table;
}

}  // namespace fdpreserve::testing_support

#endif  // FDPRESERVE_TESTS_TESTING_INSTANCE_TEXT_H_
