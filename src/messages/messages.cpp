#include "messages/messages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "messages/catalogue.h"
#include "messages/marker.h"

#ifdef _WIN32
#include <windows.h>
#elif !defined(__EMSCRIPTEN__)
#include <langinfo.h>

#include <clocale>
#endif

namespace fdpreserve {

namespace {

// The chosen catalogue: its entries in the order of their English text, each
// with its texts in the chosen encoding.
struct Chosen {
  MessageLocale locale;
  std::vector<const messages::CatalogueEntry*> by_english;
  std::vector<std::string> singular;  // beside by_english
  std::vector<std::string> plural;    // beside by_english; empty without a plural
};

Chosen& chosen() {
  static Chosen value;
  return value;
}

// The code point of the UTF-8 sequence at `at`, which it passes; U+FFFD for
// a byte that starts no sequence.
char32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  const int length = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (length == 0) return 0xFFFD;
  char32_t code = lead & (0x3F >> length);
  for (int i = 0; i < length && at < text.size(); ++i, ++at)
    code = (code << 6) | (static_cast<unsigned char>(text[at]) & 0x3F);
  return code;
}

// The letters of Hungarian beyond ASCII, and their ISO 8859-2 bytes; their
// letter without its accent is the ASCII form.
struct Letter {
  char32_t code;
  unsigned char latin2;
  char ascii;
};
constexpr Letter kLetters[] = {
    {0xE1, 0xE1, 'a'},  {0xE9, 0xE9, 'e'},  {0xED, 0xED, 'i'},  {0xF3, 0xF3, 'o'},
    {0xF6, 0xF6, 'o'},  {0x151, 0xF5, 'o'}, {0xFA, 0xFA, 'u'},  {0xFC, 0xFC, 'u'},
    {0x171, 0xFB, 'u'}, {0xC1, 0xC1, 'A'},  {0xC9, 0xC9, 'E'},  {0xCD, 0xCD, 'I'},
    {0xD3, 0xD3, 'O'},  {0xD6, 0xD6, 'O'},  {0x150, 0xD5, 'O'}, {0xDA, 0xDA, 'U'},
    {0xDC, 0xDC, 'U'},  {0x170, 0xDB, 'U'},
};

std::string encoded(std::string_view utf8, TextEncoding encoding) {
  if (encoding == TextEncoding::utf8) return std::string(utf8);
  std::string text;
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t code = next_code_point(utf8, at);
    if (code < 0x80) {
      text += static_cast<char>(code);
      continue;
    }
    const Letter* letter =
        std::find_if(std::begin(kLetters), std::end(kLetters),
                     [code](const Letter& candidate) { return candidate.code == code; });
    if (letter == std::end(kLetters)) {
      text += '?';
    } else {
      text +=
          encoding == TextEncoding::iso8859_2 ? static_cast<char>(letter->latin2) : letter->ascii;
    }
  }
  return text;
}

// The entry whose English text is `english`, or nullptr.
std::size_t find(std::string_view english) {
  const Chosen& table = chosen();
  const auto at = std::lower_bound(table.by_english.begin(), table.by_english.end(), english,
                                   [](const messages::CatalogueEntry* entry, std::string_view key) {
                                     return entry->english < key;
                                   });
  if (at == table.by_english.end() || (*at)->english != english) return table.by_english.size();
  return static_cast<std::size_t>(at - table.by_english.begin());
}

std::string lower(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

// "hu_HU.UTF-8@euro": the language is "hu"; English for a language that the
// tool has no catalogue of.
bool names_hungarian(std::string_view locale) { return lower(locale.substr(0, 2)) == "hu"; }

[[maybe_unused]] TextEncoding encoding_of_codeset(std::string_view codeset) {
  const std::string name = lower(codeset);
  if (name == "utf-8" || name == "utf8") return TextEncoding::utf8;
  if (name == "iso-8859-2" || name == "iso8859-2" || name == "iso88592" || name == "latin2")
    return TextEncoding::iso8859_2;
  return TextEncoding::ascii;
}

// The codeset in a locale's name: "UTF-8" in "hu_HU.UTF-8@euro".
[[maybe_unused]] std::string_view codeset_in_name(std::string_view locale) {
  const std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return {};
  std::string_view codeset = locale.substr(dot + 1);
  return codeset.substr(0, codeset.find('@'));
}

const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The codeset of the locale that LC_CTYPE would take from the environment,
// or nothing when that locale is not installed. LC_CTYPE is set back to
// "C": nothing else in the tool depends on the locale.
[[maybe_unused]] std::string installed_codeset() {
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
  return {};
#else
  std::string codeset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, "C");
  return codeset;
#endif
}

}  // namespace

void set_message_locale(MessageLocale locale) {
  Chosen& table = chosen();
  table = Chosen{locale, {}, {}, {}};
  if (locale.language == Language::english) return;
  for (std::size_t i = 0; i < messages::kHungarianSize; ++i)
    table.by_english.push_back(&messages::kHungarian[i]);
  std::sort(table.by_english.begin(), table.by_english.end(),
            [](const messages::CatalogueEntry* a, const messages::CatalogueEntry* b) {
              return std::strcmp(a->english, b->english) < 0;
            });
  for (const messages::CatalogueEntry* entry : table.by_english) {
    table.singular.push_back(encoded(entry->translated, locale.encoding));
    table.plural.push_back(entry->translated_plural != nullptr
                               ? encoded(entry->translated_plural, locale.encoding)
                               : std::string());
  }
}

MessageLocale message_locale() { return chosen().locale; }

std::string_view tr(std::string_view english) {
  if (chosen().locale.language == Language::english) return english;
  const std::size_t at = find(english);
  return at < chosen().singular.size() ? std::string_view(chosen().singular[at]) : english;
}

std::string_view tr_n(std::string_view english, std::string_view english_plural,
                      std::size_t count) {
  const std::string_view fallback = count == 1 ? english : english_plural;
  if (chosen().locale.language == Language::english) return fallback;
  const std::size_t at = find(english);
  if (at == chosen().singular.size() || chosen().by_english[at]->translated_plural == nullptr)
    return fallback;
  // Hungarian's rule, and the only one the catalogues may have: plural=(n != 1).
  return count == 1 ? chosen().singular[at] : chosen().plural[at];
}

std::string filled(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string result;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '{' && at + 2 < text.size() && text[at + 2] == '}' && text[at + 1] >= '0' &&
        static_cast<std::size_t>(text[at + 1] - '0') < args.size()) {
      result += *(args.begin() + (text[at + 1] - '0'));
      at += 2;
    } else {
      result += text[at];
    }
  }
  return result;
}

std::string in_message_encoding(std::string_view utf8) {
  if (chosen().locale.language == Language::english) return std::string(utf8);
  return encoded(utf8, chosen().locale.encoding);
}

std::string reason(const std::error_code& error) {
  const std::string english = error.message();
  if (chosen().locale.language == Language::english) return english;
  return std::string(tr(english));
}

// The reasons that the catalogue translates: the texts of the C library
// for the errors that opening, reading and writing files give.
[[maybe_unused]] constexpr std::string_view kSystemReasons[] = {
    tr_noop("No such file or directory"),
    tr_noop("Permission denied"),
    tr_noop("Is a directory"),
    tr_noop("Not a directory"),
    tr_noop("No space left on device"),
    tr_noop("File too large"),
    tr_noop("Disk quota exceeded"),
    tr_noop("Input/output error"),
    tr_noop("Bad file descriptor"),
    tr_noop("Read-only file system"),
    tr_noop("Too many levels of symbolic links"),
    tr_noop("File name too long"),
    tr_noop("Broken pipe"),
    tr_noop("Text file busy"),
    tr_noop("Too many open files"),
    tr_noop("Invalid argument"),
};

MessageLocale locale_from_environment() {
  const char* locale = variable("LC_ALL");
  if (locale == nullptr) locale = variable("LC_MESSAGES");
  if (locale == nullptr) locale = variable("LANG");
#ifdef _WIN32
  if (locale == nullptr) {
    const LANGID language = GetUserDefaultUILanguage();
    return {PRIMARYLANGID(language) == LANG_HUNGARIAN ? Language::hungarian : Language::english,
            TextEncoding::utf8};
  }
#endif
  MessageLocale result;
  if (locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0)
    return result;
  bool decided = false;
  if (const char* list = variable("LANGUAGE")) {
    std::string_view rest(list);
    while (!rest.empty() && !decided) {
      const std::string_view entry = rest.substr(0, rest.find(':'));
      rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
      if (names_hungarian(entry)) {
        result.language = Language::hungarian;
        decided = true;
      } else if (lower(entry.substr(0, 2)) == "en" || entry == "C") {
        decided = true;
      }
    }
  }
  if (!decided && names_hungarian(locale)) result.language = Language::hungarian;
  // English text is never converted: no locale to load.
  if (result.language == Language::english) return result;
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
  result.encoding = TextEncoding::utf8;
#else
  const std::string codeset = installed_codeset();
  result.encoding = encoding_of_codeset(codeset.empty() ? codeset_in_name(locale) : codeset);
#endif
  return result;
}

}  // namespace fdpreserve
