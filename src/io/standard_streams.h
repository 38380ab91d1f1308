// Standard input as the byte source of a run, for the operand "-", switched
// to binary mode so that its exact bytes are read on Windows too; standard
// output is written through FileSink::adopt.
#ifndef FDPRESERVE_IO_STANDARD_STREAMS_H_
#define FDPRESERVE_IO_STANDARD_STREAMS_H_

#include <filesystem>
#include <system_error>

#include "io/byte_io.h"

namespace fdpreserve {

// True for the operand "-", which names standard input or standard output.
inline bool is_standard_stream(const std::filesystem::path& operand) { return operand == "-"; }

class StandardInput final : public ByteSource {
 public:
  StandardInput();
  std::size_t read(std::span<char> buffer, std::error_code& error) override;
};

// The descriptor of standard output, for FileSink::adopt, which writes to
// it in binary mode, past the C library's buffer.
int standard_output_descriptor();

enum class StandardStream { input, output };

// True when the standard stream and `path` are one regular file: then
// creating the report would empty the input, or the report would grow the
// input while it is read. Devices, pipes and terminals never count.
bool is_same_file(StandardStream stream, const std::filesystem::path& path);

// True when standard input and standard output are one regular file.
bool standard_streams_are_one_file();

}  // namespace fdpreserve

#endif  // FDPRESERVE_IO_STANDARD_STREAMS_H_
