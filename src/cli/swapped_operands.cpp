#include "cli/swapped_operands.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "format/dependency_line.h"
#include "format/sections.h"
#include "format/verdict.h"
#include "io/file_io.h"
#include "run/line_reader.h"

namespace fdpreserve {

namespace {

// A verdict in UTF-8 is one of --utf8-report, or of a report converted
// with iconv.
bool is_verdict_line(std::string_view line) {
  if (line.starts_with(kNegationPrefix)) line.remove_prefix(kNegationPrefix.size());
  return line == kVerdictWord || line == kUtf8VerdictWord;
}

// The first `size` bytes of a source, then its end.
class Prefix final : public ByteSource {
 public:
  Prefix(ByteSource& source, std::size_t size) : source_(source), left_(size) {}
  std::size_t read(std::span<char> buffer, std::error_code& error) override {
    if (left_ == 0) return 0;
    const std::size_t got = source_.read(buffer.first(std::min(buffer.size(), left_)), error);
    left_ -= got;
    return got;
  }
  // True once all `size` bytes were handed out: the last line may be cut.
  bool cut() const { return left_ == 0; }

 private:
  ByteSource& source_;
  std::size_t left_;
};

}  // namespace

bool reads_as_input(ByteSource& source) {
  Prefix prefix(source, kSwapCheckBytes);
  LineReader reader(prefix);
  Sections sections;
  std::string line;
  std::string next;
  bool dependency_seen = false;
  bool past_dependencies = false;
  for (bool more = reader.next_line(line); more; line.swap(next)) {
    more = reader.next_line(next);
    if (!more && prefix.cut()) break;  // a line that the limit may have cut is not read
    if (is_verdict_line(line)) return false;
    if (past_dependencies) break;  // the line where a report has its verdict
    switch (sections.next(line)) {
      case LineKind::dependency:
        if (find_arrow(line) == std::string::npos) return false;
        dependency_seen = true;
        break;
      case LineKind::separator:
        past_dependencies = !sections.reading();
        break;
      case LineKind::scheme:
      case LineKind::ignored:
        break;
    }
  }
  return dependency_seen && !reader.error();
}

namespace {

// True when the last line of the file is a verdict line, as in every report
// that the tool completed: then the file is a report, and only its last
// bytes are read, not the whole report that is about to be replaced.
bool ends_with_verdict(const std::filesystem::path& path, std::uintmax_t size) {
  constexpr std::size_t kTail = 32;  // more than the longest verdict line and its line end
  std::ifstream file(path, std::ios::binary);
  const std::size_t tail_size = static_cast<std::size_t>(std::min<std::uintmax_t>(size, kTail));
  std::string tail(tail_size, '\0');
  if (!file.seekg(static_cast<std::streamoff>(size - tail_size)) ||
      !file.read(tail.data(), static_cast<std::streamsize>(tail_size))) {
    return false;
  }
  std::string_view last(tail);
  if (last.ends_with('\n')) last.remove_suffix(1);
  if (last.ends_with('\r')) last.remove_suffix(1);
  const std::size_t line_start = last.rfind('\n');
  if (line_start == std::string_view::npos && tail_size < size) return false;  // a long last line
  return is_verdict_line(line_start == std::string_view::npos ? last : last.substr(line_start + 1));
}

}  // namespace

bool file_reads_as_input(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || ends_with_verdict(path, size)) return false;
  const std::unique_ptr<FileSource> file = FileSource::open(path, error);
  return file != nullptr && reads_as_input(*file);
}

}  // namespace fdpreserve
