// fdpreserve_generate FAMILY SIZE FILE: writes a family's input file, for
// timing whole runs of the tool. SIZE is the family's size parameter, or,
// written as 512KB or 4MB, the smallest size whose input file has at least
// that many bytes (1 KB = 1024 bytes, 1 MB = 1024 KB).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "families.h"

namespace {

// The input text of the smallest size whose text has at least `bytes` bytes:
// doubling, then bisection (every family grows with its size).
std::string text_of_bytes(fdpreserve::bench::Generator generate, std::size_t bytes) {
  std::size_t high = 16;
  while (generate(high).input_text().size() < bytes) high *= 2;
  std::size_t low = high / 2;
  while (low + 1 < high) {
    const std::size_t middle = low + (high - low) / 2;
    (generate(middle).input_text().size() < bytes ? low : high) = middle;
  }
  return generate(high).input_text();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: fdpreserve_generate FAMILY SIZE[KB|MB] FILE\nfamilies:";
    for (const auto& family : fdpreserve::bench::kFamilies) std::cerr << ' ' << family.name;
    std::cerr << '\n';
    return 2;
  }
  for (const auto& family : fdpreserve::bench::kFamilies) {
    if (family.name != argv[1]) continue;
    char* end = nullptr;
    const std::size_t size = std::strtoul(argv[2], &end, 10);
    const std::string_view unit(end);
    if (end == argv[2] || (!unit.empty() && unit != "KB" && unit != "MB")) {
      std::cerr << "fdpreserve_generate: size '" << argv[2] << "' is not N, NKB or NMB\n";
      return 2;
    }
    const std::size_t bytes = unit == "KB" ? size << 10 : size << 20;
    const std::string text =
        unit.empty() ? family.generate(size).input_text() : text_of_bytes(family.generate, bytes);
    std::ofstream out(argv[3], std::ios::binary);
    out << text;
    out.close();
    if (!out) {
      std::cerr << "fdpreserve_generate: cannot write '" << argv[3] << "'\n";
      return 1;
    }
    return 0;
  }
  std::cerr << "fdpreserve_generate: unknown family '" << argv[1] << "'\n";
  return 2;
}
