// fdpreserve_literal INPUT REPORT: the tool's own run with the literal
// engine, the baseline of the whole-process timings.
#include <iostream>
#include <system_error>

#include "driver/file_io.h"
#include "driver/run.h"
#include "reference/literal_preservation.h"

// Compares nothing itself: it runs the shared run_report pipeline on one input file with the
// literal preservation test plugged in, so a caller can time the whole process. Exit status 2
// means a wrong argument count, 1 a failed open, run or close.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fdpreserve_literal INPUT REPORT\n";
    return 2;
  }
  std::error_code error;
  auto input = fdpreserve::FileSource::open(argv[1], error);
  if (!input) {
    std::cerr << "fdpreserve_literal: cannot open input file '" << argv[1] << "': " << error.message() << '\n';
    return 1;
  }
  auto report = fdpreserve::FileSink::create(argv[2], error);
  if (!report) {
    std::cerr << "fdpreserve_literal: cannot create report file '" << argv[2] << "': " << error.message() << '\n';
    return 1;
  }
  const fdpreserve::RunResult result =
      fdpreserve::run_report(*input, *report, {argv[1], argv[2]}, fdpreserve::kPlatformLineEnd,
                             fdpreserve::reference::preserves_dependencies);
  // Closing is tried only after a good run, and a true result from it means failure; the message
  // asks ok() again to tell the two cases apart.
  if (!result.ok() || report->close()) {
    std::cerr << "fdpreserve_literal: " << (result.ok() ? "cannot close report" : result.error) << '\n';
    return 1;
  }
  return 0;
}
