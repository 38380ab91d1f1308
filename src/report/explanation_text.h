// The explanation of a verdict, for --explain: an account of every
// dependency line in input order, then the verdict.
#ifndef FDPRESERVE_REPORT_EXPLANATION_TEXT_H_
#define FDPRESERVE_REPORT_EXPLANATION_TEXT_H_

#include <iosfwd>

#include "run/run.h"

namespace fdpreserve {

// Writes the explanation of a run that made the accounts
// (RunOptions::accounts; result.accounts is set): each dependency line's
// account, then the rules that the accounts cite, then the verdict.
// Example, for the sub-schemes A,B and B,C and the dependency C->A on
// line 6:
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
void write_explanation(std::ostream& out, const RunResult& result);

}  // namespace fdpreserve

#endif  // FDPRESERVE_REPORT_EXPLANATION_TEXT_H_
