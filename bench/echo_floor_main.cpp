// fdpreserve_echo_floor INPUT REPORT: the floor of a whole run. Reads the
// lines with the tool's own line reader and writes and flushes each of them
// with its report writer, with no parsing and nothing stored, so that timing
// the tool against it shows what parsing, storing and the test add.
#include <iostream>
#include <string>
#include <system_error>

#include "io/file_io.h"
#include "run/line_reader.h"
#include "run/report_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fdpreserve_echo_floor INPUT REPORT\n";
    return 2;
  }
  std::error_code error;
  auto input = fdpreserve::FileSource::open(argv[1], error);
  if (!input) {
    std::cerr << "fdpreserve_echo_floor: cannot open input file '" << argv[1]
              << "': " << error.message() << '\n';
    return 1;
  }
  auto report = fdpreserve::FileSink::create(argv[2], error);
  if (!report) {
    std::cerr << "fdpreserve_echo_floor: cannot create report file '" << argv[2]
              << "': " << error.message() << '\n';
    return 1;
  }
  fdpreserve::LineReader reader(*input);
  fdpreserve::ReportWriter writer(*report, fdpreserve::kPlatformLineEnd);
  std::string line;
  while (reader.next_line(line)) {
    if (writer.write_line(line)) {
      std::cerr << "fdpreserve_echo_floor: cannot write report file '" << argv[2] << "'\n";
      return 1;
    }
  }
  if (reader.error() || report->close()) {
    std::cerr << "fdpreserve_echo_floor: cannot read or write the files\n";
    return 1;
  }
  return 0;
}
