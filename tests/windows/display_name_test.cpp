// How the Windows build shows file names in messages. GoogleTest is not
// available for the cross-compiler, so this is a plain program whose exit
// status is the verdict; CTest runs it under wine.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "io/file_io.h"

int main() {
  struct Case {
    std::wstring_view name;
    std::string_view shown;
  };
  const Case cases[] = {
      {L"in.txt", "in.txt"},
      {L"mappa\\f\u00FCgg\u0151s\u00E9g-\u0151.txt",
       "mappa\\f\xC3\xBCgg\xC5\x91s\xC3\xA9g-\xC5\x91.txt"},
      {L"\u4F9D\u5B58.txt", "\xE4\xBE\x9D\xE5\xAD\x98.txt"},
      // Windows allows an unpaired surrogate in a name; it shows as U+FFFD.
      {L"a\xD800z", "a\xEF\xBF\xBDz"},
  };
  int failures = 0;
  for (const Case& c : cases) {
    const std::string shown = fdpreserve::display_name(std::filesystem::path(c.name));
    if (shown != c.shown) {
      std::printf("display_name gave '%s', expected '%s'\n", shown.c_str(),
                  std::string(c.shown).c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
