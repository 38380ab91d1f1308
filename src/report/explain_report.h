// The explanation of a verdict, for --explain: an account of every
// dependency line in input order, then the verdict.
#ifndef FDPRESERVE_REPORT_EXPLAIN_REPORT_H_
#define FDPRESERVE_REPORT_EXPLAIN_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/explanation.h"
#include "format/verdict.h"
#include "report/kept_lines.h"
#include "run/run_observer.h"
#include "support/run_seed.h"

namespace fdpreserve {

// Keeps every line it sees, to find at the end of the dependencies which
// container entry each line gave. The engine's accounts of the containers
// (analysis::explain, which takes them) then settle the verdict, which the
// run takes instead of running its test, and it writes them to `out` once
// the verdict is in the report: each line's account, then the rules that
// the accounts cite, then the verdict. Example, for the sub-schemes A,B
// and B,C and the dependency C->A on line 6:
//
//   line 6: C->A: preserved in 2 steps:
//     B,C (line 2): from C adds B
//     A,B (line 1): from B adds A
//   verdict: függőségőrző (dependency-preserving)
//
// A step may rest on another line, preserved or lost, or on a rule that is
// written once after the lines, with only the names its citations use:
//
//   line 9: A0,B0->Z: preserved in 2 steps:
//     A0,A1,B0,B1 (line 1): from A0,B0 adds A1,B1
//     by line 10: from A1,B1 adds Z
//   line 12: A5,B->A6: preserved in 1 step:
//     by rules 4, 1: from A5,B adds A6
//   rule 1: A0,B->A6: derived in 3 steps:
//     ...
//
// ("by rules 4, 1": rule 4 gives the left side of rule 1, which gives the
// names.) A sub-scheme of many names is written out where it first comes
// up, and as "the sub-scheme of line N" after that.
class ExplainReport final : public RunObserver {
 public:
  explicit ExplainReport(std::ostream& out);

  void scheme_line(std::size_t number, std::string_view line, const AttributeSet& scheme) override;
  void dependency_line(std::size_t number, std::string_view line, std::size_t arrow,
                       const Dependency& dependency) override;
  // Takes the containers.
  std::optional<Verdict> decide(Decomposition& decomposition, DependencyTable& table) override;
  void verdict(Verdict verdict, const Decomposition& decomposition,
               const DependencyTable& table) override;
  // Until decide() takes them.
  bool wants_containers() const override { return true; }

 private:
  std::ostream& out_;
  // Until decide(). The lines of a section come numbered one after another,
  // so the first number of each says every line's. Each line's entry is
  // found by the hash of its set, the text parsed again only where two
  // entries share a hash.
  analysis::RunSeed seed_;
  KeptLines scheme_lines_;
  KeptLines dependency_lines_;
  std::deque<std::uint64_t> scheme_hashes_;
  std::deque<std::uint64_t> dependency_hashes_;
  std::size_t first_scheme_line_ = 0;
  std::size_t first_dependency_line_ = 0;
  // From decide() on, in place of the text.
  std::vector<std::size_t> scheme_first_line_;      // per sub-scheme
  std::vector<std::size_t> dependency_entry_;       // per dependency line, in the table
  std::vector<std::size_t> dependency_first_line_;  // per dependency of the table
  std::optional<analysis::Explanation> explanation_;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_REPORT_EXPLAIN_REPORT_H_
