// fdpreserve_generate FAMILY SIZE FILE: writes a family's input file, for
// timing whole runs of the tool.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "families.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: fdpreserve_generate FAMILY SIZE FILE\nfamilies:";
    for (const auto& family : fdpreserve::bench::kFamilies) std::cerr << ' ' << family.name;
    std::cerr << '\n';
    return 2;
  }
  for (const auto& family : fdpreserve::bench::kFamilies) {
    if (family.name != argv[1]) continue;
    const std::string text = family.generate(std::strtoul(argv[2], nullptr, 10)).input_text();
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
