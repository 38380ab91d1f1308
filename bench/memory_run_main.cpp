// fdpreserve_memory_run ROUNDS INPUT REPORT [-q]: the web page's entry
// (web/entry.cpp) built natively, for bench/web_run.mjs to set beside the
// module: the input read into memory once, then ROUNDS runs from memory to
// memory, the lines taken in on the calling thread as in the module (a
// sort of 65,536 names or more still splits onto a second thread here,
// which the module cannot); prints each run's time in milliseconds, one a
// line, and writes the last report to REPORT.
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

extern "C" int fdp_run(const char* input, std::size_t size, const char* name, int explain,
                       int quiet);
extern "C" const char* fdp_part(int part);
extern "C" std::size_t fdp_part_size(int part);

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5 || (argc == 5 && std::string_view(argv[4]) != "-q")) {
    std::cerr << "usage: fdpreserve_memory_run ROUNDS INPUT REPORT [-q]\n";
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
    if (fdp_run(input.data(), input.size(), argv[2], 0, argc == 5) < 0) {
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
