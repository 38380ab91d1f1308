/*
 * Passes text, line end and flush to the sink in turn, stopping at the first error.
 */
#include "run/report_writer.h"

namespace fdpreserve {

std::error_code ReportWriter::write_line(std::string_view line) {
  if (std::error_code error = sink_.write(line)) return error;
  // An error here can leave the text written without its line end.
  if (std::error_code error = sink_.write(line_end_ == LineEnd::crlf ? "\r\n" : "\n")) {
    return error;
  }
  return sink_.flush();
}

}  // namespace fdpreserve
