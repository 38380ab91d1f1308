// Fuzzes the analysis against a brute force and against the literal
// pass-by-pass test on small instances. The input is
// read as the tool's input format (sub-schemes, an empty line, L->R lines;
// lines without "->" are skipped); instances with more than kMaxNames names,
// kMaxSchemes sub-schemes or kMaxDependencies dependencies are skipped.
//
// The brute force decides preservation from its definition, by another
// route than the engine: it projects the closure of the dependencies onto
// each sub-scheme S, one dependency Z -> closure(Z) n S for every subset Z
// of S, and asks whether the union G of the projections implies every
// dependency. Attribute sets are bit masks over the instance's names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "attributes/containers.h"
#include "attributes/parse_attribute_list.h"
#include "engine/preservation.h"
#include "engine/preservation_engine.h"
#include "format/dependency_line.h"
#include "format/sections.h"
#include "fuzz_check.h"
#include "testing/literal_preservation.h"

namespace {

using namespace fdpreserve;
using fdpreserve::fuzz::check;
using Mask = std::uint32_t;

// Enough sub-schemes and dependencies for names in many sub-schemes, long
// searches, cycles of units and learned rules; few enough names for the
// brute force.
constexpr std::size_t kMaxNames = 12;
constexpr std::size_t kMaxSchemes = 24;
constexpr std::size_t kMaxDependencies = 24;

struct MaskDependency {
  Mask left;
  Mask right;
};

Mask closure_of(const std::vector<MaskDependency>& dependencies, Mask start) {
  Mask result = start;
  for (bool grew = true; grew;) {
    grew = false;
    for (const MaskDependency& d : dependencies) {
      if ((d.left & ~result) == 0 && (d.right & ~result) != 0) {
        result |= d.right;
        grew = true;
      }
    }
  }
  return result;
}

// The verdict of every dependency, in order.
std::vector<bool> brute_force_verdicts(const std::vector<Mask>& schemes,
                                       const std::vector<MaskDependency>& dependencies) {
  std::vector<MaskDependency> projected;
  for (Mask scheme : schemes) {
    // Every subset of the scheme, the empty one included.
    for (Mask subset = scheme;; subset = (subset - 1) & scheme) {
      projected.push_back({subset, closure_of(dependencies, subset) & scheme});
      if (subset == 0) break;
    }
  }
  std::vector<bool> verdicts;
  for (const MaskDependency& d : dependencies) {
    verdicts.push_back((d.right & ~closure_of(projected, d.left)) == 0);
  }
  return verdicts;
}

// The engine's limits, shrunk in one of several ways, so that small inputs
// cross its capacities and budgets too.
fdpreserve::analysis::EngineLimits limits_for(std::size_t choice) {
  fdpreserve::analysis::EngineLimits limits;
  switch (choice % 4) {
    case 1:
      limits.first_epoch = 0xFFFFFFFFu - 2;
      limits.map_capacity = 2;
      break;
    case 2:
      limits.long_search_steps = 0;
      limits.light_schemes = 0;
      limits.covering_scan = 1;
      break;
    case 3:
      limits.long_search_steps = 0;
      limits.learning_steps_per_id = 1;
      limits.learned_ids_per_id = 1;
      limits.kept_ids_per_id = 1;
      limits.completion_steps_per_id = 1;
      break;
    default:
      break;
  }
  return limits;
}

class Instance {
 public:
  // False when the instance is too large for the brute force.
  bool decode(std::string_view input) {
    Sections sections;
    while (!input.empty() && sections.reading()) {
      const std::size_t end = std::min(input.find('\n'), input.size());
      const std::string_view line = input.substr(0, end);
      input.remove_prefix(std::min(end + 1, input.size()));
      const LineKind kind = sections.next(line);
      if (kind == LineKind::scheme) {
        decomposition.insert(parse_attribute_list(line));
      } else if (const auto sides = cut_dependency_line(line);
                 kind == LineKind::dependency && sides) {
        table.insert(parse_dependency(*sides));
      }
      if (decomposition.size() > kMaxSchemes || table.size() > kMaxDependencies) return false;
    }
    for (const AttributeSet& scheme : decomposition) schemes.push_back(mask_of(scheme));
    for (const Dependency& d : table) dependencies.push_back({mask_of(d.left), mask_of(d.right)});
    return bits_.size() <= kMaxNames;
  }

  Mask mask_of(const AttributeSet& set) {
    Mask mask = 0;
    for (std::string_view name : set) {
      const auto [place, added] = bits_.try_emplace(std::string(name), bits_.size());
      // Past kMaxNames the instance is dropped; the masks need not be right.
      if (place->second < 32) mask |= Mask{1} << place->second;
    }
    return mask;
  }

  Decomposition decomposition;
  DependencyTable table;
  std::vector<Mask> schemes;
  std::vector<MaskDependency> dependencies;

 private:
  std::map<std::string, std::size_t> bits_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Instance instance;
  if (!instance.decode(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;

  // The closures the analysis starts from most: left sides and sub-schemes.
  std::vector<AttributeSet> starts(instance.decomposition.begin(), instance.decomposition.end());
  for (const Dependency& d : instance.table) starts.push_back(d.left);
  for (const AttributeSet& start : starts) {
    const AttributeSet closure = attribute_closure(instance.table, start);
    check(instance.mask_of(closure) == closure_of(instance.dependencies, instance.mask_of(start)),
          "the closure is the brute-force closure");
    check(closure == reference::attribute_closure(instance.table, start),
          "the closure is the literal closure");
  }
  const std::vector<bool> expected = brute_force_verdicts(instance.schemes, instance.dependencies);
  const bool all = std::find(expected.begin(), expected.end(), false) == expected.end();
  check(preserves_dependencies(instance.decomposition, instance.table) == all,
        "the engine's verdict is the brute force's");
  const auto limits = limits_for(size);
  check(analysis::dependency_verdicts(instance.decomposition, instance.table, limits) == expected,
        "the engine's verdict of each dependency is the brute force's");
  check(analysis::all_preserved(instance.decomposition, instance.table, limits) == all,
        "the engine's verdict under shrunk limits is the brute force's");
  std::size_t position = 0;
  for (const Dependency& d : instance.table) {
    const bool literal =
        is_subset(d.right, reference::reached_set(instance.decomposition, instance.table, d.left));
    check(literal == expected[position++], "the literal test's verdict is the brute force's");
  }
  return 0;
}
