// The text of many lines, kept in input order to be read back in that order.
#ifndef FDPRESERVE_REPORT_KEPT_LINES_H_
#define FDPRESERVE_REPORT_KEPT_LINES_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fdpreserve {

// Keeping text costs its bytes and 4 more a line. One string grown by
// doubling would hold up to twice the text, and three times while it moves,
// and a record per line beside it as much again. Here the bytes fill chunks
// of kChunkBytes from the front, each allocated once at full size, while
// the lines' ends fill the same chunk from the back. A line longer than
// kLongLine is a string of its own, so that no chunk is left with more than
// that much room unused; its end in the chunk marks its turn.
class KeptLines {
 public:
  static constexpr std::size_t kChunkBytes = std::size_t{1} << 16;
  static constexpr std::size_t kLongLine = kChunkBytes / 16;

  void push_back(std::string_view line) {
    const bool is_long = line.size() > kLongLine;
    const std::size_t bytes = is_long ? 0 : line.size();
    if (chunks_.empty() || room() < bytes + sizeof(std::uint32_t)) {
      chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunkBytes));
      lines_in_chunk_.push_back(0);
      used_ = 0;
    }
    char* chunk = chunks_.back().get();
    std::uint32_t end = kLongMark;
    if (is_long) {
      long_lines_.emplace_back(line);
    } else {
      if (!line.empty()) std::memcpy(chunk + used_, line.data(), line.size());
      used_ += line.size();
      end = static_cast<std::uint32_t>(used_);
    }
    const std::size_t count = ++lines_in_chunk_.back();
    std::memcpy(chunk + kChunkBytes - count * sizeof end, &end, sizeof end);
    ++size_;
  }

  std::size_t size() const { return size_; }

  // Calls visit(line) for each line, in order.
  template <typename Visit>
  void for_each(Visit visit) const {
    std::size_t long_line = 0;
    for (std::size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
      const char* bytes = chunks_[chunk].get();
      std::size_t begin = 0;
      for (std::size_t i = 1; i <= lines_in_chunk_[chunk]; ++i) {
        std::uint32_t end = 0;
        std::memcpy(&end, bytes + kChunkBytes - i * sizeof end, sizeof end);
        if (end == kLongMark) {
          visit(std::string_view(long_lines_[long_line++]));
          continue;
        }
        visit(std::string_view(bytes + begin, end - begin));
        begin = end;
      }
    }
  }

  // Frees all the text.
  void clear() { *this = KeptLines(); }

 private:
  static constexpr std::uint32_t kLongMark = ~std::uint32_t{0};

  std::size_t room() const {
    return kChunkBytes - used_ - lines_in_chunk_.back() * sizeof(std::uint32_t);
  }

  std::vector<std::unique_ptr<char[]>> chunks_;
  std::vector<std::uint32_t> lines_in_chunk_;
  std::vector<std::string> long_lines_;
  std::size_t used_ = 0;  // bytes of the last chunk
  std::size_t size_ = 0;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_REPORT_KEPT_LINES_H_
