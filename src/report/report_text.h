// The report as a function of a run's recorded lines. The run writes the
// same lines while it reads, each flushed before the next is read, so that
// the report on disk always holds every line taken in; this gives that
// report for a result in hand, such as a run of RunOptions::lines.
#ifndef FDPRESERVE_REPORT_REPORT_TEXT_H_
#define FDPRESERVE_REPORT_REPORT_TEXT_H_

#include <string>

#include "format/verdict.h"
#include "run/input_lines.h"
#include "run/report_writer.h"

namespace fdpreserve {

// Every sub-scheme and dependency line as written, an empty line where each
// section ends (at its empty line or at the end of the input), and the
// verdict line in `encoding`, each with `line_end`.
std::string report_text(const InputLines& lines, Verdict verdict, LineEnd line_end,
                        ReportEncoding encoding = ReportEncoding::iso8859_2);

}  // namespace fdpreserve

#endif  // FDPRESERVE_REPORT_REPORT_TEXT_H_
