#include "report/name_display.h"

#include <gtest/gtest.h>

#include <string>

namespace fdpreserve {
namespace {

TEST(NameDisplay, QuotesWhatWouldBeInvisibleOrGarbled) {
  struct Case {
    std::string name;
    std::string explained;
    std::string in_message;
  };
  const Case cases[] = {
      {"A", "A", "'A'"},
      {"f\xC3\xBCgg", "f\xC3\xBCgg", "'f\xC3\xBCgg'"},  // UTF-8 stays as it is
      {"", "\"\"", "''"},
      {" B", "\" B\"", "' B'"},
      {"A\t", "\"A\\x09\"", "'A\\x09'"},
      {std::string("A\0B", 3), "\"A\\x00B\"", "'A\\x00B'"},
      // Not UTF-8: the explanation reads ISO 8859-2, the messages escape.
      {"f\xFCgg", "f\xC3\xBCgg", "'f\\xfcgg'"},
      {"Tan\xE1r", "Tan\xC3\xA1r", "'Tan\\xe1r'"},
      {"\xC3", "\xC4\x82", "'\\xc3'"},                   // UTF-8 cut short: U+0102
      {"\xC0\xAF", "\xC5\x94\xC5\xBB", "'\\xc0\\xaf'"},  // overlong: U+0154 U+017B
      {"\xED\xA0\x80", "\"\xC3\xAD\xC2\xA0\\x80\"",
       "'\\xed\\xa0\\x80'"},  // a surrogate: U+00ED, U+00A0 and a C1 control
      {"\xE1 b\t\"\\", "\"\xC3\xA1 b\\x09\\\"\\\\\"", "'\\xe1 b\\x09\"\\\\'"},
      {"\xEF\xBB\xBF"
       "A",
       "\"\\xef\\xbb\\xbfA\"", "'\\xef\\xbb\\xbfA'"},  // byte-order mark
      {"\xC2\x85", "\"\\xc2\\x85\"", "'\\xc2\\x85'"},  // a C1 control
      {"a\"b", "\"a\\\"b\"", "'a\"b'"},
      {"a\\b", "\"a\\\\b\"", "'a\\\\b'"},
      {"R1(A", "R1(A", "'R1(A'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.name));
    EXPECT_EQ(explained_name(c.name), c.explained);
    EXPECT_EQ(quoted_in_message(c.name), c.in_message);
  }
}

TEST(NameDisplay, MessagesQuoteAHugeNameOnlyInPart) {
  const std::string huge(5000, 'x');
  EXPECT_EQ(quoted_in_message(huge), "'" + std::string(kShownBytes, 'x') + "'... (5000 bytes)");
  EXPECT_EQ(explained_name(huge), huge);  // the explanation shows everything
}

TEST(NameDisplay, ListsAreCommaSeparatedInSetOrder) {
  EXPECT_EQ(explained_list({}), "(none)");
  EXPECT_EQ(explained_list({"B", "", "A"}), "\"\",A,B");
  EXPECT_EQ(explained_list({" x"}), "\" x\"");
}

}  // namespace
}  // namespace fdpreserve
