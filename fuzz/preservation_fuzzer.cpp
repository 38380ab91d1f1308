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

#include "analysis/preservation.h"
#include "attributes/containers.h"
#include "attributes/parse_attribute_list.h"
#include "fuzz_check.h"
#include "support/literal_preservation.h"

namespace {

using namespace fdpreserve;
using fdpreserve::fuzz::check;
using Mask = std::uint32_t;

constexpr std::size_t kMaxNames = 10;
constexpr std::size_t kMaxSchemes = 8;
constexpr std::size_t kMaxDependencies = 8;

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

bool brute_force_preserves(const std::vector<Mask>& schemes,
                           const std::vector<MaskDependency>& dependencies) {
  std::vector<MaskDependency> projected;
  for (Mask scheme : schemes) {
    // Every subset of the scheme, the empty one included.
    for (Mask subset = scheme;; subset = (subset - 1) & scheme) {
      projected.push_back({subset, closure_of(dependencies, subset) & scheme});
      if (subset == 0) break;
    }
  }
  for (const MaskDependency& d : dependencies) {
    if ((d.right & ~closure_of(projected, d.left)) != 0) return false;
  }
  return true;
}

class Instance {
 public:
  // False when the instance is too large for the brute force.
  bool decode(std::string_view input) {
    bool in_dependencies = false;
    while (!input.empty()) {
      const std::size_t end = std::min(input.find('\n'), input.size());
      const std::string_view line = input.substr(0, end);
      input.remove_prefix(std::min(end + 1, input.size()));
      if (line.empty()) {
        if (in_dependencies) break;
        in_dependencies = true;
      } else if (!in_dependencies) {
        decomposition.insert(parse_attribute_list(line));
      } else if (const std::size_t arrow = line.find("->"); arrow != std::string_view::npos) {
        table.insert(Dependency{parse_attribute_list(line.substr(0, arrow)),
                                parse_attribute_list(line.substr(arrow + 2))});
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
  const bool preserved = preserves_dependencies(instance.decomposition, instance.table);
  check(preserved == brute_force_preserves(instance.schemes, instance.dependencies),
        "the engine's verdict is the brute force's");
  check(preserved == reference::preserves_dependencies(instance.decomposition, instance.table),
        "the engine's verdict is the literal test's");
  return 0;
}
