// The explanation of a verdict, for --explain: an account of every
// dependency line in input order, then the verdict.
#ifndef FDPRESERVE_DRIVER_EXPLAIN_REPORT_H_
#define FDPRESERVE_DRIVER_EXPLAIN_REPORT_H_

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_observer.h"

namespace fdpreserve {

// The verdict's words as the explanation writes them, in UTF-8.
inline constexpr std::string_view kExplainedPreserved =
    "f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91 (dependency-preserving)";
inline constexpr std::string_view kExplainedNotPreserved =
    "nem f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91 (not dependency-preserving)";

// Keeps the text of every line it sees, to find afterwards which container
// entry each line gave, and writes the explanation to `out` once the verdict
// is in. Example, for the sub-schemes A,B and B,C and the dependency C->A on
// line 6:
//
//   line 6: C->A: preserved in 2 steps:
//     B,C (line 2): from C adds B
//     A,B (line 1): from B adds A
//   verdict: függőségőrző (dependency-preserving)
class ExplainReport final : public RunObserver {
 public:
  explicit ExplainReport(std::ostream& out) : out_(out) {}

  void scheme_line(std::size_t number, std::string_view line, const AttributeSet& scheme) override;
  void dependency_line(std::size_t number, std::string_view line, std::size_t arrow,
                       const Dependency& dependency) override;
  void verdict(Verdict verdict, const Decomposition& decomposition,
               const DependencyTable& table) override;
  bool wants_containers() const override { return true; }

 private:
  // One line's text, kept in text_.
  struct Line {
    std::size_t number;
    std::size_t offset;
    std::size_t size;
    std::size_t arrow;  // dependency lines only
  };

  std::string_view text_of(const Line& line) const {
    return {text_.data() + line.offset, line.size};
  }
  Line keep(std::size_t number, std::string_view text, std::size_t arrow);

  std::ostream& out_;
  std::string text_;
  std::vector<Line> scheme_lines_;
  std::vector<Line> dependency_lines_;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_DRIVER_EXPLAIN_REPORT_H_
