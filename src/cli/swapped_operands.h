// The guard against swapped operands: `fdpreserve report.txt input.txt`
// would empty the input to write the report of a report. An existing REPORT
// that reads as an input of the tool, and not as one of its reports, is
// refused unless --force is given.
#ifndef FDPRESERVE_CLI_SWAPPED_OPERANDS_H_
#define FDPRESERVE_CLI_SWAPPED_OPERANDS_H_

#include <cstddef>
#include <filesystem>

#include "io/byte_io.h"

namespace fdpreserve {

// Only this many bytes of a REPORT are read to tell; a longer file is
// judged by the lines within them, but for the last, which may be cut.
inline constexpr std::size_t kSwapCheckBytes = std::size_t{16} << 20;

// True when `source`, read as the tool reads an input (its first
// kSwapCheckBytes bytes), gives a run and is not a report: its dependency
// section holds at least one line, every one of them holds "->", and no line
// up to the one after the dependencies' empty line is a verdict line (either
// verdict, in ISO 8859-2 or UTF-8). False when a read fails.
bool reads_as_input(ByteSource& source);

// The same for the file at `path`, when it is an existing regular file
// that can be read and whose last line is no verdict line (a completed
// report ends with one, and is then not read further); false for anything
// else (devices and pipes are never read).
bool file_reads_as_input(const std::filesystem::path& path);

}  // namespace fdpreserve

#endif  // FDPRESERVE_CLI_SWAPPED_OPERANDS_H_
