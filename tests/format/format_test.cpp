// The input format and how bytes are shown: the sections, the arrow cut, the
// two escapings and the limit of a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "attributes/parse_attribute_list.h"
#include "format/attribute_list.h"
#include "format/dependency_line.h"
#include "format/escaping.h"
#include "format/sections.h"
#include "format/verdict.h"

namespace fdpreserve {
namespace {

TEST(Sections, OnlyEmptyLinesMoveFromOneSectionToTheNext) {
  using enum LineKind;
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<LineKind> kinds;
  };
  const Case cases[] = {
      {"both sections",
       {"A,B", "", "A->B", "", "x"},
       {scheme, separator, dependency, separator, ignored}},
      {"no sub-scheme", {"", "A->B"}, {separator, dependency}},
      {"two empty lines at once",
       {"A", "", "", "A->B", ""},
       {scheme, separator, separator, ignored, ignored}},
      {"a space is not empty", {" ", "", " "}, {scheme, separator, dependency}},
      {"a line without an arrow is still a dependency", {"", "A-B"}, {separator, dependency}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sections sections;
    std::vector<LineKind> kinds;
    for (const std::string& line : c.lines) kinds.push_back(sections.next(line));
    EXPECT_EQ(kinds, c.kinds);
  }
  Sections sections;
  EXPECT_TRUE(sections.reading());
  sections.next("");
  EXPECT_TRUE(sections.reading());
  sections.next("");
  EXPECT_FALSE(sections.reading());
}

TEST(DependencyLine, IsCutAtItsFirstArrow) {
  struct Case {
    std::string_view line;
    std::string_view left;
    std::string_view right;
  };
  const Case cases[] = {
      {"A,B->C", "A,B", "C"}, {"A->B->C", "A", "B->C"}, {"->", "", ""},
      {"-->A", "-", "A"},     {"A->>B", "A", ">B"},     {"A- >B->", "A- >B", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<DependencySides> sides = cut_dependency_line(c.line);
    ASSERT_TRUE(sides.has_value());
    EXPECT_EQ(sides->left, c.left);
    EXPECT_EQ(sides->right, c.right);
  }
  for (std::string_view line : {"", "A-B", "A>-B", "A- >B", "<-"}) {
    EXPECT_FALSE(cut_dependency_line(line).has_value()) << line;
  }
}

// The names as written, against the parse: every input over a small alphabet
// of commas and names gives, sorted and without repeats, the parsed set.
TEST(WrittenNames, AreTheFieldsThatTheParseMakesASetOf) {
  struct Case {
    std::string_view list;
    std::vector<std::string_view> names;
  };
  const Case cases[] = {
      {"", {}},
      {"A", {"A"}},
      {",", {""}},
      {"A,", {"A"}},
      {"A,,", {"A", ""}},
      {",A", {"", "A"}},
      {"B,A,B", {"B", "A", "B"}},
      {" A , ", {" A ", " "}},
  };
  for (const Case& c : cases) EXPECT_EQ(written_names(c.list), c.names) << c.list;

  for (unsigned code = 0; code < 6 * 6 * 6 * 6 * 6; ++code) {
    std::string list;
    for (unsigned rest = code; list.size() < 5; rest /= 6) list += "ab,, ,"[rest % 6];
    const std::vector<std::string_view> written = written_names(list);
    const std::set<std::string_view> distinct(written.begin(), written.end());
    const AttributeSet parsed = parse_attribute_list(list);
    EXPECT_TRUE(std::equal(distinct.begin(), distinct.end(), parsed.begin(), parsed.end()))
        << testing::PrintToString(list);
  }
}

// The two escapings agree on ASCII and differ above it: a refused line keeps
// its bytes in whatever code page it was written, a name is UTF-8 text.
TEST(Escaping, ControlsKeepHighBytesAndTextEscapesWhatIsNotUtf8) {
  struct Case {
    std::string bytes;
    std::string controls;
    std::string text;
  };
  const Case cases[] = {
      {"A,B", "A,B", "A,B"},
      {std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
      {"A\tB\rC\x7f", "A\\x09B\\x0dC\\x7f", "A\\x09B\\x0dC\\x7f"},
      {"a\\b'\"", "a\\\\b'\"", "a\\\\b'\""},
      {"f\xC3\xBCgg", "f\xC3\xBCgg", "f\xC3\xBCgg"},  // UTF-8
      {"f\xFCgg", "f\xFCgg", "f\\xfcgg"},             // ISO 8859-2
      {"\xC2\x85", "\xC2\x85", "\\xc2\\x85"},         // a C1 control
      {"\xEF\xBB\xBF"
       "A",
       "\xEF\xBB\xBF"
       "A",
       "\\xef\\xbb\\xbfA"},  // byte-order mark
      {"\xC0\xAF\xED\xA0\x80", "\xC0\xAF\xED\xA0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    std::string controls;
    std::string text;
    append_escaped(controls, c.bytes, Escapes::controls);
    append_escaped(text, c.bytes, Escapes::text);
    EXPECT_EQ(controls, c.controls);
    EXPECT_EQ(text, c.text);
  }
  std::string quoted;
  EXPECT_FALSE(append_escaped(quoted, "say \"A\"", Escapes::text, '"'));
  EXPECT_EQ(quoted, "say \\\"A\\\"");
}

// A message shows kShownBytes of the bytes and then their size, and what a
// warning keeps of a name (ShownBytes) shows the same, also where the cut
// falls inside a UTF-8 sequence.
TEST(Escaping, AMessageShowsTheFirstBytesAndTheSize) {
  const std::string x199(kShownBytes - 1, 'x');
  const std::string x200(kShownBytes, 'x');
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"", "''"},
      {x200, "'" + x200 + "'"},
      {x200 + "y", "'" + x200 + "'... (201 bytes)"},
      {x199 + "\xC3\xBC", "'" + x199 + "\\xc3'... (201 bytes)"},
      {x199 + "\x01", "'" + x199 + "\\x01'"},
      {std::string(1'000'000, 'x'), "'" + x200 + "'... (1000000 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(shown_in_message(c.bytes, Escapes::text, "'"), c.shown);
    EXPECT_EQ(shown_in_message(ShownBytes(c.bytes), Escapes::text, "'"), c.shown);
  }
  EXPECT_EQ(shown_in_message(x200 + "\x01", Escapes::controls, ""), x200 + "... (201 bytes)");
}

TEST(Verdict, WordsOfTheReportAndOfTheExplanation) {
  EXPECT_EQ(verdict_line(Verdict::preserved), "\x66\xFC\x67\x67\xF5\x73\xE9\x67\xF5\x72\x7A\xF5");
  EXPECT_EQ(verdict_line(Verdict::not_preserved), "nem " + verdict_line(Verdict::preserved));
  EXPECT_EQ(verdict_line(Verdict::not_preserved, ReportEncoding::utf8),
            "nem f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91");
  EXPECT_TRUE(explained_verdict(Verdict::preserved).ends_with(" (dependency-preserving)"));
  EXPECT_TRUE(explained_verdict(Verdict::not_preserved).starts_with("verdict: nem f\xC3\xBCgg"));
}

}  // namespace
}  // namespace fdpreserve
