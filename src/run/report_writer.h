// Writes report lines to a byte sink and flushes after each one, so the file
// on disk always holds every line written so far.
#ifndef FDPRESERVE_RUN_REPORT_WRITER_H_
#define FDPRESERVE_RUN_REPORT_WRITER_H_

#include <string_view>
#include <system_error>

#include "io/byte_io.h"

namespace fdpreserve {

enum class LineEnd { lf, crlf };

// Report lines end as text files do on the platform the tool was built for.
#ifdef _WIN32
inline constexpr LineEnd kPlatformLineEnd = LineEnd::crlf;
#else
inline constexpr LineEnd kPlatformLineEnd = LineEnd::lf;
#endif

class ReportWriter {
 public:
  ReportWriter(ByteSink& sink, LineEnd line_end) : sink_(sink), line_end_(line_end) {}

  // Writes `line` and a line end, then flushes. Returns the sink's error.
  std::error_code write_line(std::string_view line);

 private:
  ByteSink& sink_;
  LineEnd line_end_;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_RUN_REPORT_WRITER_H_
