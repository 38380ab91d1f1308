// The language of what the tool says to a person: the messages, the
// warnings, the help and the explanation; never the report, whose bytes
// are the same in every language.
//
// Every such text is written in the sources in English, inside tr() or
// tr_n(), and looked up in the catalogue of the chosen language, built from
// po/LANG.po into the program (cmake/po_to_cpp.cmake), so that the tool
// reads no file at run time, on every platform. A text that the catalogue
// lacks is shown in English. doc/building.md tells how to add one.
#ifndef FDPRESERVE_MESSAGES_MESSAGES_H_
#define FDPRESERVE_MESSAGES_MESSAGES_H_

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>

namespace fdpreserve {

enum class Language { english, hungarian };

// How the catalogue's text reaches the terminal. The English texts are
// ASCII but for the verdict word, and are never converted.
enum class TextEncoding {
  utf8,
  iso8859_2,  // a Latin-2 locale: ő and ű as ISO 8859-2 bytes
  ascii,      // a locale whose codeset cannot show them: accents dropped
};

struct MessageLocale {
  Language language = Language::english;
  TextEncoding encoding = TextEncoding::utf8;
};

// Chooses the language and the encoding of every later tr(). Called once,
// before any thread that may call tr() starts (the command line, or each
// run of the web entry); not thread-safe itself.
void set_message_locale(MessageLocale locale);
MessageLocale message_locale();

// `english` in the chosen language and encoding, or `english` itself. The
// result stays valid until the next set_message_locale().
std::string_view tr(std::string_view english);

// UTF-8 text of the tool's own (the verdict's words) in the encoding of
// the chosen locale's messages; unchanged in English.
std::string in_message_encoding(std::string_view utf8);

// The text for `count` of a message with a singular and a plural, as
// gettext's ngettext has it.
std::string_view tr_n(std::string_view english, std::string_view english_plural, std::size_t count);

// `text` with {0}, {1}, ... replaced by `args`: each message is one whole
// sentence in the catalogue, its words in the order its language wants.
std::string filled(std::string_view text, std::initializer_list<std::string_view> args);

// The system's reason for `error` (error.message()) in the chosen language:
// the catalogue has the reasons a run meets most (no such file, no
// permission, a full disk, ...), as the C library of Linux words them; any
// other reason is shown as the system gives it.
std::string reason(const std::error_code& error);

// Which language and encoding the environment asks for.
//
// POSIX: the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty names the locale; "C", "POSIX" or none means English. Otherwise
// LANGUAGE, a colon list, is looked at first, as GNU gettext does: its
// first entry of a language that the tool has decides (en for English).
// Else a locale name that begins with "hu" means Hungarian. The encoding is
// the locale's codeset (nl_langinfo(CODESET)) when the locale is installed,
// else the codeset in its name ("hu_HU.UTF-8"), else ASCII.
//
// Windows: the same variables when they are set, as GNU gettext's Windows
// port reads them; else the user's UI language (GetUserDefaultUILanguage).
// The text is UTF-8 there, since the console gets it as UTF-16.
MessageLocale locale_from_environment();

}  // namespace fdpreserve

#endif  // FDPRESERVE_MESSAGES_MESSAGES_H_
