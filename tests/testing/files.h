// Files and scratch directories for the tests that run the tool on real files.
#ifndef FDPRESERVE_TESTS_TESTING_FILES_H_
#define FDPRESERVE_TESTS_TESTING_FILES_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace fdpreserve::testing_support {

// The whole file as bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

// Creates a new, empty directory under the system's temporary directory,
// named after `prefix`, and returns its path. The caller removes it.
std::filesystem::path make_scratch_directory(std::string_view prefix);

}  // namespace fdpreserve::testing_support

#endif  // FDPRESERVE_TESTS_TESTING_FILES_H_
