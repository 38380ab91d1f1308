// Standard input as the byte source of a run, for the operand "-", switched
// to binary mode so that its exact bytes are read on Windows too; standard
// output is written through FileSink::adopt.
#ifndef FDPRESERVE_IO_STANDARD_STREAMS_H_
#define FDPRESERVE_IO_STANDARD_STREAMS_H_

#include <filesystem>
#include <system_error>

#include "io/byte_io.h"
#include "io/file_io.h"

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

// The calls that write the report to standard output: `calls` themselves,
// but for a Windows console when `calls` are the system's. A console shows
// text only as it comes through its wide output, so there each write, which
// is one report line since the report writer flushes each, is shown as
// UTF-8 when it is, and else as ISO 8859-2, the verdict's encoding and that
// of Hungarian inputs that are not UTF-8. A report redirected to a file or
// a pipe keeps its bytes.
const FileCalls& standard_output_calls(const FileCalls& calls);

enum class StandardStream { input, output };

// True when the standard stream and `path` are one regular file: then
// creating the report would empty the input, or the report would grow the
// input while it is read. Devices, pipes and terminals never count.
bool is_same_file(StandardStream stream, const std::filesystem::path& path);

// True when standard input and standard output are one regular file.
bool standard_streams_are_one_file();

}  // namespace fdpreserve

#endif  // FDPRESERVE_IO_STANDARD_STREAMS_H_
