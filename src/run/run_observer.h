// What a run lets others see of the input while it reads it: the warnings
// and the explanation are built from these calls. Nothing an observer does
// reaches the report.
#ifndef FDPRESERVE_RUN_RUN_OBSERVER_H_
#define FDPRESERVE_RUN_RUN_OBSERVER_H_

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "attributes/containers.h"
#include "format/verdict.h"

namespace fdpreserve {

// Line numbers count from 1. A section's end is the number of the empty line
// that ended it, or 0 when the end of the input did.
class RunObserver {
 public:
  virtual ~RunObserver() = default;

  // Each line after it was echoed and parsed, before its set is stored.
  virtual void scheme_line(std::size_t /*number*/, std::string_view /*line*/,
                           const AttributeSet& /*scheme*/) {}
  // The decomposition is complete. It stays as it is until the first
  // dependency line has been shown, or to the end of the run when
  // wants_containers(); otherwise the test may take it then.
  virtual void schemes_end(std::size_t /*empty_line*/, const Decomposition& /*decomposition*/) {}
  // `arrow` is the position of the "->" that cuts the line.
  virtual void dependency_line(std::size_t /*number*/, std::string_view /*line*/,
                               std::size_t /*arrow*/, const Dependency& /*dependency*/) {}
  virtual void dependencies_end(std::size_t /*empty_line*/) {}
  // Only when wants_containers(): once every line is taken in, on the
  // reading thread, with the containers complete. An observer whose own work
  // settles the verdict returns it, and the run takes it instead of running
  // its test. Such an observer may take the containers, which later calls
  // then see empty.
  virtual std::optional<Verdict> decide(Decomposition& /*decomposition*/,
                                        DependencyTable& /*table*/) {
    return std::nullopt;
  }

  // After the verdict line was written. The containers are complete when
  // wants_containers() and no observer took them in decide(); otherwise the
  // test may have taken them, and they are empty.
  virtual void verdict(Verdict /*verdict*/, const Decomposition& /*decomposition*/,
                       const DependencyTable& /*table*/) {}
  virtual bool wants_containers() const { return false; }

  // True when the run should go on to count the lines after the empty line
  // that ended the dependencies, which it otherwise never reads.
  virtual bool wants_unread_lines() const { return false; }
  // `count` lines follow that empty line, the first of them numbered
  // `first`; `blank` when none of them holds a byte. Called only with
  // count > 0.
  virtual void unread_lines(std::size_t /*first*/, std::size_t /*count*/, bool /*blank*/) {}
};

// Passes every call on to each of several observers, in order.
class RunObservers final : public RunObserver {
 public:
  void add(RunObserver& observer) { observers_.push_back(&observer); }

  void scheme_line(std::size_t number, std::string_view line, const AttributeSet& scheme) override {
    for (RunObserver* o : observers_) o->scheme_line(number, line, scheme);
  }
  void schemes_end(std::size_t empty_line, const Decomposition& decomposition) override {
    for (RunObserver* o : observers_) o->schemes_end(empty_line, decomposition);
  }
  void dependency_line(std::size_t number, std::string_view line, std::size_t arrow,
                       const Dependency& dependency) override {
    for (RunObserver* o : observers_) o->dependency_line(number, line, arrow, dependency);
  }
  void dependencies_end(std::size_t empty_line) override {
    for (RunObserver* o : observers_) o->dependencies_end(empty_line);
  }
  // Every observer is asked; the first verdict given counts.
  std::optional<Verdict> decide(Decomposition& decomposition, DependencyTable& table) override {
    std::optional<Verdict> decided;
    for (RunObserver* o : observers_) {
      const std::optional<Verdict> verdict = o->decide(decomposition, table);
      if (!decided) decided = verdict;
    }
    return decided;
  }
  void verdict(Verdict verdict, const Decomposition& decomposition,
               const DependencyTable& table) override {
    for (RunObserver* o : observers_) o->verdict(verdict, decomposition, table);
  }
  bool wants_containers() const override {
    for (const RunObserver* o : observers_) {
      if (o->wants_containers()) return true;
    }
    return false;
  }
  bool wants_unread_lines() const override {
    for (const RunObserver* o : observers_) {
      if (o->wants_unread_lines()) return true;
    }
    return false;
  }
  void unread_lines(std::size_t first, std::size_t count, bool blank) override {
    for (RunObserver* o : observers_) {
      if (o->wants_unread_lines()) o->unread_lines(first, count, blank);
    }
  }

 private:
  std::vector<RunObserver*> observers_;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_RUN_RUN_OBSERVER_H_
