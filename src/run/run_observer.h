// What a run lets the explanation see while it reads: each line with its
// parsed set, and the containers at the end. The warnings and the lines are
// records of the run's result instead (RunResult); this interface is what
// is left for the explanation, until it is a renderer of that result too.
// Nothing an observer does reaches the report.
#ifndef FDPRESERVE_RUN_RUN_OBSERVER_H_
#define FDPRESERVE_RUN_RUN_OBSERVER_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "attributes/containers.h"
#include "format/verdict.h"

namespace fdpreserve {

// Line numbers count from 1. An observer reads the containers at the end,
// so a run that has one must keep them (RunOptions::containers).
class RunObserver {
 public:
  virtual ~RunObserver() = default;

  // Each line after it was echoed and parsed, before its set is stored.
  virtual void scheme_line(std::size_t /*number*/, std::string_view /*line*/,
                           const AttributeSet& /*scheme*/) {}
  // `arrow` is the position of the "->" that cuts the line.
  virtual void dependency_line(std::size_t /*number*/, std::string_view /*line*/,
                               std::size_t /*arrow*/, const Dependency& /*dependency*/) {}
  // Once every line is taken in, on the reading thread, with the containers
  // complete. An observer whose own work settles the verdict returns it,
  // and the run takes it instead of running its test. Such an observer may
  // take the containers, which verdict() then sees empty.
  virtual std::optional<Verdict> decide(Decomposition& /*decomposition*/,
                                        DependencyTable& /*table*/) {
    return std::nullopt;
  }
  // After the verdict line was written.
  virtual void verdict(Verdict /*verdict*/, const Decomposition& /*decomposition*/,
                       const DependencyTable& /*table*/) {}
  // Whether the observer reads the containers. The run does not ask: its
  // options say what it keeps, and they must keep the containers for an
  // observer that says true here.
  virtual bool wants_containers() const { return false; }
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_RUN_RUN_OBSERVER_H_
