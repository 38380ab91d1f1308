// Small random decompositions and dependency tables for the differential
// tests: a handful of names (the empty name among them), sets drawn name by
// name, so that empty sets, empty left sides, repeated and overlapping
// sub-schemes and names outside every sub-scheme all come up often.
#ifndef FDPRESERVE_TESTS_TESTING_RANDOM_INSTANCES_H_
#define FDPRESERVE_TESTS_TESTING_RANDOM_INSTANCES_H_

#include <array>
#include <cstddef>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "attributes/containers.h"

namespace fdpreserve::reference {

struct RandomInstance {
  Decomposition decomposition;
  DependencyTable table;
};

// The instance as text, for failure messages.
inline std::string describe(const RandomInstance& instance) {
  std::ostringstream text;
  text << "sub-schemes:";
  for (const AttributeSet& scheme : instance.decomposition) text << ' ' << scheme;
  text << "\ndependencies:";
  for (const Dependency& dependency : instance.table) text << ' ' << dependency << ';';
  return text.str();
}

class RandomInstances {
 public:
  explicit RandomInstances(unsigned seed) : random_(seed) {}

  // Names drawn from the first `alphabet_size` (at most 8) of a fixed pool.
  AttributeSet set(std::size_t alphabet_size, double density) {
    static constexpr std::array<std::string_view, 8> kPool = {"",  "A",  "B", "C",
                                                              "a", "ab", " ", "\xF5"};
    std::bernoulli_distribution pick(density);
    AttributeSet result;
    for (std::size_t i = 0; i < alphabet_size && i < kPool.size(); ++i) {
      if (pick(random_)) result.insert(kPool[i]);
    }
    return result;
  }

  RandomInstance instance(std::size_t alphabet_size) {
    RandomInstance result;
    const std::size_t schemes = uniform(0, 4);
    for (std::size_t i = 0; i < schemes; ++i) result.decomposition.insert(set(alphabet_size, 0.5));
    const std::size_t dependencies = uniform(0, 5);
    for (std::size_t i = 0; i < dependencies; ++i) {
      // Sparse left sides, so that many are empty or a single name.
      result.table.insert(Dependency{set(alphabet_size, 0.25), set(alphabet_size, 0.35)});
    }
    return result;
  }

  std::size_t uniform(std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random_);
  }

 private:
  std::mt19937 random_;
};

}  // namespace fdpreserve::reference

#endif  // FDPRESERVE_TESTS_TESTING_RANDOM_INSTANCES_H_
