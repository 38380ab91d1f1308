/*
 * Walks the recorded lines once, numbered from 1, and turns each kind into its share of the
 * report; the section ends still owed and the verdict line follow.
 */
#include "report/report_text.h"

namespace fdpreserve {

std::string report_text(const InputLines& lines, Verdict verdict, LineEnd line_end,
                        ReportEncoding encoding) {
  const std::string_view end = line_end == LineEnd::crlf ? "\r\n" : "\n";
  std::string report;
  int sections_ended = 0;
  for (std::size_t number = 1; number <= lines.size(); ++number) {
    switch (lines[number].kind) {
      case LineKind::scheme:
      case LineKind::dependency:
        report += lines.text(number);
        break;
      case LineKind::separator:
        ++sections_ended;
        break;
      case LineKind::ignored:
        // Moves on to the next line, skipping the line end below that a separator still gets.
        continue;
    }
    report += end;
  }
  // The end of the input ended the sections left.
  for (; sections_ended < 2; ++sections_ended) report += end;
  report += verdict_line(verdict, encoding);
  report += end;
  return report;
}

}  // namespace fdpreserve
