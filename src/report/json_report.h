// The result of a run as one JSON document, for scripts (--json): the
// verdict, each sub-scheme and dependency line with its names as written,
// each dependency's status and its certificate or its reached set, the
// rules that certificates cite, and the warnings as records.
// doc/json.md describes every field.
#ifndef FDPRESERVE_REPORT_JSON_REPORT_H_
#define FDPRESERVE_REPORT_JSON_REPORT_H_

#include <cstddef>
#include <iosfwd>

#include "run/run.h"

namespace fdpreserve {

// The "version" field: it grows when a field changes its meaning or goes
// away, not when one is added.
inline constexpr int kJsonVersion = 1;

// At most this many warnings are recorded; "warning_count" counts them all.
inline constexpr std::size_t kJsonWarnings = 1000;

// Writes the document of `result`, of a run that recorded the lines
// (RunOptions::lines) and, to give the statuses, the accounts. A run that
// stopped has a null verdict and its error; its lines are those read
// before. Names and texts are UTF-8: bytes that are not are read as
// ISO 8859-2. Each record is written as soon as it is made, one a line,
// so that a long input costs the memory of one record.
void write_json(std::ostream& out, const RunResult& result);

}  // namespace fdpreserve

#endif  // FDPRESERVE_REPORT_JSON_REPORT_H_
