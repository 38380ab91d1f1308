/*
 * Checks how input bytes are cut into lines: LF or CR LF ends a line, any other CR stays in the
 * text, and a 0x1A byte ends the input. The same inputs go through buffers of several sizes, and
 * further ones straddle the reader's own buffer size, so the result cannot hang on where a chunk
 * ends. A failed read ends the lines too, and only error() tells it from a plain end.
 */
#include "run/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/byte_io.h"
#include "testing/memory_io.h"

namespace fdpreserve {
namespace {

using testing_support::FailingSource;
using testing_support::MemorySource;

std::vector<std::string> read_lines(std::string_view bytes, std::size_t buffer_size) {
  MemorySource source(bytes);
  LineReader reader(source, buffer_size);
  std::vector<std::string> lines;
  std::string line;
  while (reader.next_line(line)) lines.push_back(line);
  // next_line returns false both at the end and on a read error, so the loop alone would take a
  // cut input for a whole one.
  EXPECT_FALSE(reader.error());
  EXPECT_FALSE(reader.next_line(line)) << "the end of the input must stay the end";
  return lines;
}

TEST(LineReader, ReadsLinesAsWindowsTextModeDoes) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string bytes;
    Lines lines;
  };
  // Only the CR right before an LF is dropped, so "a\r\r\n" gives "a\r". Literals are split after
  // \x1A where a hex digit follows, or the escape would swallow it.
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"a\rb\n", {"a\rb"}},
      {"a\r", {"a\r"}},
      {"a\r\r\n", {"a\r"}},
      {"\r", {"\r"}},
      {"a\nb\x1A"
       "c\nd\n",
       {"a", "b"}},
      {"\x1A"
       "a\n",
       {}},
      {"a\n\x1A", {"a"}},
      {"a\r\x1A\n", {"a\r"}},
      {"\x80\xF5\xFF\n", {"\x80\xF5\xFF"}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  // Tiny buffers put every CR LF pair and every 0x1A on a chunk boundary.
  for (std::size_t buffer_size : {1u, 2u, 3u, 4096u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "buffer " << buffer_size << ", input " << testing::PrintToString(c.bytes));
      EXPECT_EQ(read_lines(c.bytes, buffer_size), c.lines);
      // skip_line passes over the same lines and tells the empty ones.
      MemorySource source(c.bytes);
      LineReader skipper(source, buffer_size);
      std::vector<bool> empty_lines;
      // The condition sets empty before the body stores it.
      for (bool empty = false; skipper.skip_line(empty);) empty_lines.push_back(empty);
      std::vector<bool> expected_empty;
      for (const std::string& line : c.lines) expected_empty.push_back(line.empty());
      EXPECT_EQ(empty_lines, expected_empty);
    }
  }
}

TEST(LineReader, LongLineSpanningManyChunks) {
  // The second copy has no line end, so the last line must come out whole at the end of the input.
  const std::string line(100000, 'x');
  EXPECT_EQ(read_lines(line + "\r\n" + line, 7), (std::vector<std::string>{line, line}));
}

// Lines, CR LF pairs and 0x1A bytes on each side of the end of the first
// read at the real buffer size.
TEST(LineReader, CrossesTheEndOfTheFirstRead) {
  constexpr std::size_t kSize = LineReader::kBufferSize;
  using Lines = std::vector<std::string>;
  const std::string a_short(kSize - 2, 'a');  // with CR LF, fills the first read
  const std::string a_fill(kSize - 1, 'a');   // its CR ends the first read, its LF starts the next
  // Fills the first read alone, so the CR LF or 0x1A after it opens the second.
  const std::string a_full(kSize, 'a');
  const std::string a_over(kSize + 1, 'a');
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {a_short + "\r\nb", {a_short, "b"}}, {a_fill + "\r\nb", {a_fill, "b"}},
      {a_full + "\r\nb", {a_full, "b"}},   {a_over + "\nb", {a_over, "b"}},
      {a_fill + "\x1A" + "b\n", {a_fill}}, {a_full + "\x1A" + "b\n", {a_full}},
      {a_over + "\x1A" + "b\n", {a_over}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes.size() << " bytes");
    MemorySource source(c.bytes);
    LineReader reader(source);
    Lines lines;
    std::string line;
    while (reader.next_line(line)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(LineReader, ReadErrorEndsTheInputAndDropsTheCutLine) {
  // With 4 bytes of buffer, "a" is complete in the first chunk and "half" is split over two.
  FailingSource source("a\nhalf", 6);
  LineReader reader(source, 4);
  std::string line;
  ASSERT_TRUE(reader.next_line(line));
  EXPECT_EQ(line, "a");
  // At a plain end an unfinished last line is returned; after an error it is not.
  EXPECT_FALSE(reader.next_line(line));
  EXPECT_EQ(reader.error(), std::errc::io_error);
  EXPECT_FALSE(reader.next_line(line));
}

}  // namespace
}  // namespace fdpreserve
