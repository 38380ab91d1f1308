// The language of the messages: which one the environment asks for, the
// catalogue's look-up, plurals, and the encodings a terminal may need.
#include "messages/messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "messages/catalogue.h"

namespace fdpreserve {
namespace {

// Sets the locale variables of a case and restores English afterwards.
class MessagesTest : public ::testing::Test {
 protected:
  void TearDown() override { set_message_locale({}); }

  static MessageLocale locale_of(const std::vector<std::pair<const char*, const char*>>& settings) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE", "LC_CTYPE"})
      unsetenv(name);
    for (const auto& [name, value] : settings) setenv(name, value, 1);
    const MessageLocale locale = locale_from_environment();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE", "LC_CTYPE"})
      unsetenv(name);
    return locale;
  }
};

// The variables as GNU gettext reads them. The hu_HU locales are not
// installed on the test machines, so the codeset comes from the name; an
// installed C locale (C.UTF-8 for LC_CTYPE) gives its own.
TEST_F(MessagesTest, TheEnvironmentChoosesTheLanguageAsGettextDoes) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> settings;
    Language language;
    TextEncoding encoding;
  };
  const Case cases[] = {
      {{}, Language::english, TextEncoding::utf8},
      {{{"LANG", "hu_HU.UTF-8"}}, Language::hungarian, TextEncoding::utf8},
      {{{"LANG", "hu_HU.ISO-8859-2"}}, Language::hungarian, TextEncoding::iso8859_2},
      {{{"LANG", "hu_HU.iso88592"}}, Language::hungarian, TextEncoding::iso8859_2},
      // No codeset, and no installed locale to tell it: ASCII is safe.
      {{{"LANG", "hu_HU"}}, Language::hungarian, TextEncoding::ascii},
      {{{"LANG", "hu"}}, Language::hungarian, TextEncoding::ascii},
      {{{"LANG", "de_DE.UTF-8"}}, Language::english, TextEncoding::utf8},
      // LC_ALL before LC_MESSAGES before LANG; C and POSIX are English.
      {{{"LC_ALL", "C"}, {"LANG", "hu_HU.UTF-8"}}, Language::english, TextEncoding::utf8},
      {{{"LC_ALL", "POSIX"}, {"LC_MESSAGES", "hu_HU.UTF-8"}},
       Language::english,
       TextEncoding::utf8},
      {{{"LC_MESSAGES", "hu_HU.UTF-8"}, {"LANG", "en_US.UTF-8"}},
       Language::hungarian,
       TextEncoding::utf8},
      {{{"LC_ALL", "en_GB.UTF-8"}, {"LC_MESSAGES", "hu_HU.UTF-8"}},
       Language::english,
       TextEncoding::utf8},
      {{{"LC_ALL", ""}, {"LANG", "hu_HU.UTF-8"}}, Language::hungarian, TextEncoding::utf8},
      // LANGUAGE is read unless the locale is C; its first known entry wins.
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "hu:en"}}, Language::hungarian, TextEncoding::utf8},
      {{{"LANG", "hu_HU.UTF-8"}, {"LANGUAGE", "de:en_GB:hu"}},
       Language::english,
       TextEncoding::utf8},
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr:hu_HU"}},
       Language::hungarian,
       TextEncoding::utf8},
      {{{"LC_ALL", "C"}, {"LANGUAGE", "hu"}}, Language::english, TextEncoding::utf8},
      // The codeset is LC_CTYPE's when that locale is installed.
      {{{"LC_MESSAGES", "hu_HU.ISO-8859-2"}, {"LC_CTYPE", "C.UTF-8"}},
       Language::hungarian,
       TextEncoding::utf8},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& [name, value] : c.settings) shown += std::string(name) + "=" + value + " ";
    SCOPED_TRACE(shown);
    const MessageLocale locale = locale_of(c.settings);
    EXPECT_EQ(locale.language, c.language);
    if (locale.language == Language::hungarian) {
      EXPECT_EQ(locale.encoding, c.encoding);
    }
  }
}

TEST_F(MessagesTest, LooksUpByTheEnglishTextAndFallsBackToIt) {
  EXPECT_EQ(tr("missing operand"), "missing operand");
  set_message_locale({Language::hungarian, TextEncoding::utf8});
  EXPECT_EQ(tr("missing operand"), "hiányzó operandus");
  EXPECT_EQ(tr("a text the catalogue does not have"), "a text the catalogue does not have");
  // Hungarian keeps the singular after a number: "3 sor", but the forms
  // are the catalogue's.
  EXPECT_EQ(tr_n("in {0} step:", "in {0} steps:", 1), "{0} lépésben:");
  EXPECT_EQ(tr_n("in {0} step:", "in {0} steps:", 2), "{0} lépésben:");
  EXPECT_EQ(tr_n("no such {0}", "no such {0}s", 2), "no such {0}s");
  EXPECT_EQ(reason(std::make_error_code(std::errc::no_such_file_or_directory)),
            "Nincs ilyen fájl vagy könyvtár");
  set_message_locale({});
  EXPECT_EQ(tr_n("in {0} step:", "in {0} steps:", 1), "in {0} step:");
  EXPECT_EQ(tr_n("in {0} step:", "in {0} steps:", 0), "in {0} steps:");
  EXPECT_EQ(reason(std::make_error_code(std::errc::no_such_file_or_directory)),
            std::make_error_code(std::errc::no_such_file_or_directory).message());
}

// ő and ű are in ISO 8859-2 and not in Latin-1; an ASCII terminal gets the
// letters without their accents. The English texts are never converted.
TEST_F(MessagesTest, ConvertsTheCataloguesTextForTheTerminal) {
  set_message_locale({Language::hungarian, TextEncoding::iso8859_2});
  EXPECT_EQ(tr("out of memory"), "elfogyott a mem\xF3ria");
  EXPECT_EQ(in_message_encoding("f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91 \xC5\xB0"),
            "f\xFCgg\xF5s\xE9g\xF5rz\xF5 \xDB");
  set_message_locale({Language::hungarian, TextEncoding::ascii});
  EXPECT_EQ(
      in_message_encoding("f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91 \xC5\xB0 \xE2\x80\x9E"),
      "fuggosegorzo U ?");
  set_message_locale({Language::english, TextEncoding::ascii});
  EXPECT_EQ(in_message_encoding("f\xC3\xBCgg"), "f\xC3\xBCgg");
}

TEST_F(MessagesTest, FillsPlaceholdersInAnyOrder) {
  EXPECT_EQ(filled("{1} after {0}, {0} again, {2} and {9} kept", {"a", "b"}),
            "b after a, a again, {2} and {9} kept");
  EXPECT_EQ(filled("{0}", {"{1}", "x"}), "{1}");
}

// Every translation keeps the placeholders of its English text, each as
// often: a lost or a doubled one would show a wrong name.
TEST_F(MessagesTest, EveryTranslationKeepsItsPlaceholders) {
  const auto placeholders = [](const char* text) {
    std::string found;
    for (const char* at = text; *at != '\0'; ++at)
      if (at[0] == '{' && at[1] >= '0' && at[1] <= '9' && at[2] == '}') found += at[1];
    std::sort(found.begin(), found.end());
    return found;
  };
  ASSERT_GT(messages::kHungarianSize, 0u);
  for (std::size_t i = 0; i < messages::kHungarianSize; ++i) {
    const messages::CatalogueEntry& entry = messages::kHungarian[i];
    SCOPED_TRACE(entry.english);
    EXPECT_EQ(placeholders(entry.translated), placeholders(entry.english));
    if (entry.english_plural != nullptr) {
      ASSERT_NE(entry.translated_plural, nullptr);
      EXPECT_EQ(placeholders(entry.translated_plural), placeholders(entry.english_plural));
    }
  }
}

}  // namespace
}  // namespace fdpreserve
