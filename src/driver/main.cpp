// The fdpreserve executable: turns argv into a call and an exit status.
#include <filesystem>
#include <iostream>
#include <vector>

#include "driver/command_line.h"

int main(int argc, char** argv) {
  const std::vector<std::filesystem::path> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return fdpreserve::run_command_line(arguments, std::cout, std::cerr);
}
