#include "report/kept_lines.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace fdpreserve {
namespace {

constexpr std::size_t kChunk = KeptLines::kChunkBytes;
constexpr std::size_t kLong = KeptLines::kLongLine;
constexpr std::size_t kEnd = sizeof(std::uint32_t);  // the room a line's end takes

// Lines of the given sizes, each of its own bytes, so that a line read back
// from the wrong place or with the wrong length shows.
std::vector<std::string> lines_of(const std::vector<std::size_t>& sizes) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < sizes.size(); ++i)
    lines.emplace_back(sizes[i], static_cast<char>('a' + i % 26));
  return lines;
}

std::vector<std::string> round_trip(const std::vector<std::string>& lines) {
  KeptLines kept;
  for (const std::string& line : lines) kept.push_back(line);
  EXPECT_EQ(kept.size(), lines.size());
  std::vector<std::string> read;
  kept.for_each([&](std::string_view line) { read.emplace_back(line); });
  return read;
}

// Fifteen lines of kLong bytes leave room for one of 4032 in their chunk.
constexpr std::size_t kFifteen = 15;
constexpr std::size_t kLastFit = kChunk - kFifteen * (kLong + kEnd) - kEnd;
static_assert(kLastFit < kLong);

TEST(KeptLines, GivesBackEveryLineInOrderAcrossChunksAndLongLines) {
  struct Case {
    const char* what;
    std::vector<std::size_t> sizes;
  };
  std::vector<std::size_t> filled(kFifteen, kLong);
  auto then = [&](std::vector<std::size_t> tail) {
    std::vector<std::size_t> sizes = filled;
    sizes.insert(sizes.end(), tail.begin(), tail.end());
    return sizes;
  };
  std::vector<std::size_t> many_short;
  for (std::size_t i = 0; i < 20000; ++i) many_short.push_back(i % 23);
  const Case cases[] = {
      {"none", {}},
      {"one byte", {1}},
      {"empty lines", {0, 0, 3, 0}},
      {"a chunk filled exactly, then a line of no bytes", then({kLastFit, 0, 2})},
      {"a line one byte too many for the room left", then({kLastFit + 1, 2})},
      {"kLong stays in the chunk, kLong + 1 is a line of its own", {kLong, kLong + 1, 5, kLong}},
      {"long lines only", {kLong + 1, 3 * kChunk, kChunk}},
      {"long lines between short ones over full chunks",
       then({kChunk + 7, kLastFit, kLong + 1, 9})},
      {"many short lines over many chunks", many_short},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> lines = lines_of(c.sizes);
    EXPECT_TRUE(round_trip(lines) == lines);
  }
}

}  // namespace
}  // namespace fdpreserve
