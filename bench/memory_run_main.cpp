// fdpreserve_memory_run ROUNDS INPUT REPORT [-q] [-e] [--json]: the web
// page's entry (web/entry.cpp) built natively, for bench/web_run.mjs to set
// beside the module with the same options: the input read into memory once,
// then ROUNDS runs from memory to memory, the lines taken in on the calling
// thread as in the module (a sort of 65,536 names or more still splits onto
// a second thread here, which the module cannot); prints each run's time in
// milliseconds, one a line, and writes the last report to REPORT.
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "web/entry.h"

int main(int argc, char** argv) {
  bool quiet = false, explain = false, json = false, usage = argc < 4;
  for (int i = 4; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "-q") {
      quiet = true;
    } else if (option == "-e") {
      explain = true;
    } else if (option == "--json") {
      json = true;
    } else {
      usage = true;
    }
  }
  if (usage) {
    std::cerr << "usage: fdpreserve_memory_run ROUNDS INPUT REPORT [-q] [-e] [--json]\n";
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  std::ifstream in(argv[2], std::ios::binary);
  const std::string input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in && !in.eof()) {
    std::cerr << "fdpreserve_memory_run: cannot read " << argv[2] << '\n';
    return 1;
  }
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    if (fdp_run(input.data(), input.size(), argv[2], explain, quiet, 0, json, 0, "en") < 0) {
      std::cerr << std::string_view(fdp_part(3), fdp_part_size(3)) << '\n';
      return 1;
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::cout << took.count() << '\n';
  }
  std::ofstream(argv[3], std::ios::binary)
      .write(fdp_part(0), static_cast<std::streamsize>(fdp_part_size(0)));
  return 0;
}
