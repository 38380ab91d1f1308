// fdpreserve_engine_run ENGINE INPUT REPORT: the tool's own run with another
// preservation test, for whole-process timings. ENGINE is "literal" (the
// reference, the baseline) or "none" (answers at once: reading, parsing,
// storing and echoing alone, the floor of a run).
#include <iostream>
#include <string_view>

#include "run/file_run.h"
#include "testing/literal_preservation.h"

namespace {

bool no_test(const fdpreserve::Decomposition&, const fdpreserve::DependencyTable&) { return true; }

}  // namespace

int main(int argc, char** argv) {
  const std::string_view engine = argc == 4 ? argv[1] : "";
  if (engine != "literal" && engine != "none") {
    std::cerr << "usage: fdpreserve_engine_run literal|none INPUT REPORT\n";
    return 2;
  }
  fdpreserve::RunOptions options = fdpreserve::kToolRun;
  options.test = engine == "literal" ? fdpreserve::reference::preserves_dependencies : no_test;
  const fdpreserve::RunResult result = fdpreserve::run_files(argv[2], argv[3], options);
  if (!result.ok()) {
    std::cerr << "fdpreserve_engine_run: " << result.error << '\n';
    return 1;
  }
  return 0;
}
