// The input check: the mistakes that it names, each with the hint that says
// what to type, and the lookup tables behind it across their growth.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "format/verdict.h"
#include "report/warning_text.h"
#include "run/input_check.h"
#include "run/run.h"
#include "support/run_seed.h"
#include "testing/memory_io.h"

namespace fdpreserve::internal {
namespace {

// Each probable mistake, the warnings of its input ("line: message", line 0
// for the whole input) in English and in Hungarian, and the verdict, which
// a warning never changes. The
// run goes through both of its intakes: the accounts keep the sub-schemes in
// input order, the engine in an order of its own.
TEST(InputCheck, NamesEachProbableMistakeWithWhatToType) {
  // The last two members have defaults, so a case without warnings under the ISO 8859-2 verdict
  // can stop after its verdict. The members are filled in order, so a case that asks for UTF-8
  // must also write its Hungarian list, as {} when it expects none.
  struct Case {
    // A std::string and not a C string, because the UTF-16 case holds NUL bytes. It is built with
    // an explicit length of 10, since a plain literal would end at the first NUL.
    std::string input;
    std::vector<std::string> warnings;
    Verdict verdict;
    std::vector<std::string> hungarian = {};  // the warnings in Hungarian
    ReportEncoding encoding = ReportEncoding::iso8859_2;
  };
  // Expected only under the ISO 8859-2 verdict, and only when all the text that is read is UTF-8
  // and some of it lies outside ASCII. One sequence cut short, as in 'B\xc3', is enough to
  // withhold it.
  const std::string utf8_input =
      "0: the input is UTF-8 text, but the report's verdict is written in ISO 8859-2, so no one "
      "encoding shows the whole report; give --utf8-report to write the verdict in UTF-8";
  // Built piece by piece: GCC 12 warns falsely (-Wrestrict) on "1" + a string.
  const auto not_utf8 = [](std::string line) {
    line +=
        ": line is not UTF-8 text, but --utf8-report writes the verdict in UTF-8, so no one "
        "encoding shows the whole report; save the input as UTF-8, or leave out --utf8-report to "
        "write the verdict in ISO 8859-2";
    return line;
  };
  // The Hungarian texts are held here as UTF-8 bytes, so they match only while the message locale
  // below asks for Hungarian in UTF-8.
  const std::string hu_utf8_input =
      "0: a bemenet UTF-8 szöveg, de a jelentés döntése ISO 8859-2 kódolású, így egyetlen kódolás "
      "sem mutatja helyesen az egész jelentést; a --utf8-report kapcsolóval a döntés UTF-8 "
      "kódolású lesz";
  const auto hu_not_utf8 = [](std::string line) {
    line +=
        ": a sor nem UTF-8 szöveg, de a --utf8-report a döntést UTF-8 kódolással írja, így "
        "egyetlen kódolás sem mutatja helyesen az egész jelentést; mentse a bemenetet UTF-8 "
        "kódolással, vagy hagyja el a --utf8-report kapcsolót, és a döntés ISO 8859-2 kódolású "
        "lesz";
    return line;
  };
  constexpr ReportEncoding utf8 = ReportEncoding::utf8;
  // Several cases come in pairs around a bound. "A;" and 62 times 'x' make a joined name of 64
  // bytes, which still gives the hint; with 63 it has 65 bytes and the hint is gone. In
  // 'A;B;C;D;E' the name D is the fourth part and is recognised, while E is the fifth and is not.
  // The "nor 1 other name" counts sides and not distinct names, so A->A with A unknown reports 'A'
  // and one other. When a bound or a message changes, both the English and the Hungarian list of a
  // case have to follow.
  const Case cases[] = {
      {"A,B\nB,C\n\nA->\n",
       {"4: dependency has nothing after \"->\", so it determines no name and always holds; "
        "write the names that it determines after \"->\""},
       Verdict::preserved,
       {"4: a függőségben a \"->\" után nincs semmi, így egyetlen nevet sem határoz meg, és mindig "
        "teljesül; írja a \"->\" után a neveket, amelyeket meghatároz"}},
      {"A,B\n\n->\n",
       {"3: dependency has nothing after \"->\", so it determines no name and always holds; "
        "write the names that it determines after \"->\""},
       Verdict::preserved,
       {"3: a függőségben a \"->\" után nincs semmi, így egyetlen nevet sem határoz meg, és mindig "
        "teljesül; írja a \"->\" után a neveket, amelyeket meghatároz"}},
      {"A,B\nC\n\n->C\n",
       {"4: dependency has nothing before \"->\", so it says that the names after it have one "
        "value in every row; write the names that determine them before \"->\""},
       Verdict::preserved,
       {"4: a függőségben a \"->\" előtt nincs semmi, így azt állítja, hogy az utána álló neveknek "
        "minden sorban ugyanaz az értéke; írja a \"->\" elé a neveket, amelyek meghatározzák "
        "őket"}},
      {"# Exercise 3\nA,B\n\nA->B\n",
       {"1: line begins with '#', but the input has no comments, so it is read as a sub-scheme; "
        "delete the line"},
       Verdict::preserved,
       {"1: a sor '#' jellel kezdődik, de a bemenetben nincs megjegyzés, így részsémaként "
        "olvasódik; törölje a sort"}},
      {"A,,B\nB,C\n\nA->C\n",
       {"1: sub-scheme holds the empty name, which two commas in a row or a comma at the start "
        "give; did you mean 'A,B'?"},
       Verdict::not_preserved,
       {"1: a részséma tartalmazza az üres nevet, amelyet két egymást követő vessző vagy egy kezdő "
        "vessző ad; erre gondolt: 'A,B'?"}},
      {",\nA\n\nA->A\n",
       {"1: sub-scheme holds only the empty name, which a lone comma gives; write names between "
        "the commas or delete the line"},
       Verdict::preserved,
       {"1: a részséma csak az üres nevet tartalmazza, amelyet egy magányos vessző ad; írjon "
        "neveket a vesszők közé, vagy törölje a sort"}},
      {"A,B\n\nA,,B->A\n",
       {"3: no sub-scheme holds ''; did you mean 'A,B'? two commas in a row or a comma at the "
        "start of a list give the empty name"},
       Verdict::preserved,
       {"3: egyik részséma sem tartalmazza ezt: ''; erre gondolt: 'A,B'? két egymást követő vessző "
        "vagy a lista elején álló vessző az üres nevet adja"}},
      // U+00A0, the no-break space, and U+2009, the thin space, in UTF-8.
      {"A,\xC2\xA0"
       "B\nB,C\n\nB->C\n",
       {"1: name '\xC2\xA0"
        "B' begins with the Unicode space U+00A0, which is part of the name; did you mean 'B'?",
        utf8_input},
       Verdict::preserved,
       {"1: a(z) '\xC2\xA0"
        "B' név a(z) U+00A0 Unicode-szóközzel kezdődik, amely a név része; erre gondolt: 'B'?",
        hu_utf8_input}},
      {"A,B\n\nA->B\xE2\x80\x89\n",
       {"3: name 'B\xE2\x80\x89' ends with the Unicode space U+2009, which is part of the name; "
        "did you mean 'B'?",
        "3: no sub-scheme holds 'B\xE2\x80\x89'; did you mean 'B'?", utf8_input},
       Verdict::not_preserved,
       {"3: a(z) 'B\xE2\x80\x89' név a(z) U+2009 Unicode-szóközre végződik, amely a név része; "
        "erre gondolt: 'B'?",
        "3: egyik részséma sem tartalmazza ezt: 'B\xE2\x80\x89'; erre gondolt: 'B'?",
        hu_utf8_input}},
      {"A,B\nb,C\n\nA->B\nB->C\n",
       {"0: the sub-schemes hold both 'B' and 'b', names that differ only in letter case; names "
        "are case-sensitive, so write the one you mean in every sub-scheme"},
       Verdict::not_preserved,
       {"0: a részsémák a(z) 'B' és a(z) 'b' nevet is tartalmazzák, amelyek csak a kis- és "
        "nagybetűkben különböznek; a nevekben a kis- és nagybetű különbözik, ezért minden "
        "részsémában azt írja, amelyikre gondol"}},
      // Each pair once, however many sub-schemes hold its names.
      {"B,C\nB,D\nb,E\nb,F\n\nB->C\n",
       {"0: the sub-schemes hold both 'B' and 'b', names that differ only in letter case; names "
        "are case-sensitive, so write the one you mean in every sub-scheme"},
       Verdict::preserved,
       {"0: a részsémák a(z) 'B' és a(z) 'b' nevet is tartalmazzák, amelyek csak a kis- és "
        "nagybetűkben különböznek; a nevekben a kis- és nagybetű különbözik, ezért minden "
        "részsémában azt írja, amelyikre gondol"}},
      {"Name,NAME\nname\n\nName->NAME\n",
       {"0: the sub-schemes hold both 'NAME' and 'name', names that differ only in letter case; "
        "names are case-sensitive, so write the one you mean in every sub-scheme",
        "0: the sub-schemes hold both 'Name' and 'name', names that differ only in letter case; "
        "names are case-sensitive, so write the one you mean in every sub-scheme",
        "0: the sub-schemes hold both 'Name' and 'NAME', names that differ only in letter case; "
        "names are case-sensitive, so write the one you mean in every sub-scheme"},
       Verdict::preserved,
       {"0: a részsémák a(z) 'NAME' és a(z) 'name' nevet is tartalmazzák, amelyek csak a kis- és "
        "nagybetűkben különböznek; a nevekben a kis- és nagybetű különbözik, ezért minden "
        "részsémában azt írja, amelyikre gondol",
        "0: a részsémák a(z) 'Name' és a(z) 'name' nevet is tartalmazzák, amelyek csak a kis- és "
        "nagybetűkben különböznek; a nevekben a kis- és nagybetű különbözik, ezért minden "
        "részsémában azt írja, amelyikre gondol",
        "0: a részsémák a(z) 'Name' és a(z) 'NAME' nevet is tartalmazzák, amelyek csak a kis- és "
        "nagybetűkben különböznek; a nevekben a kis- és nagybetű különbözik, ezért minden "
        "részsémában azt írja, amelyikre gondol"}},
      {"A,B\n\na->b\n",
       {"3: no sub-scheme holds 'a' (nor 1 other name of this line); did you mean 'A'? names are "
        "case-sensitive"},
       Verdict::not_preserved,
       {"3: egyik részséma sem tartalmazza ezt: 'a' (és a sor 1 további nevét sem); erre gondolt: "
        "'A'? a nevekben a kis- és nagybetű különbözik"}},
      {"Name,C\n\nNAME->C\n",
       {"3: no sub-scheme holds 'NAME'; did you mean 'Name'? names are case-sensitive"},
       Verdict::not_preserved,
       {"3: egyik részséma sem tartalmazza ezt: 'NAME'; erre gondolt: 'Name'? a nevekben a kis- és "
        "nagybetű különbözik"}},
      {"A;B\nB,C\n\nA->B\n",
       {"4: no sub-scheme holds 'A'; a sub-scheme holds 'A;B' as one name, but names are "
        "separated by commas: write 'A,B' there instead"},
       Verdict::not_preserved,
       {"4: egyik részséma sem tartalmazza ezt: 'A'; egy részséma a(z) 'A;B' szöveget egyetlen "
        "névként tartalmazza, de a neveket vessző választja el: írja oda helyette ezt: 'A,B'"}},
      {"A B\n\nA->B\n",
       {"3: no sub-scheme holds 'A' (nor 1 other name of this line); a sub-scheme holds 'A B' as "
        "one name, but names are separated by commas: write 'A,B' there instead"},
       Verdict::not_preserved,
       {"3: egyik részséma sem tartalmazza ezt: 'A' (és a sor 1 további nevét sem); egy részséma "
        "a(z) 'A B' szöveget egyetlen névként tartalmazza, de a neveket vessző választja el: írja "
        "oda helyette ezt: 'A,B'"}},
      {"A\tB\n\nB->A\n",
       {"3: no sub-scheme holds 'B' (nor 1 other name of this line); a sub-scheme holds "
        "'A\\x09B' as one name, but names are separated by commas: write 'A,B' there instead"},
       Verdict::not_preserved,
       {"3: egyik részséma sem tartalmazza ezt: 'B' (és a sor 1 további nevét sem); egy részséma "
        "a(z) 'A\\x09B' szöveget egyetlen névként tartalmazza, de a neveket vessző választja el: "
        "írja oda helyette ezt: 'A,B'"}},
      {"A,B\nC\n\nA; B->C\n",
       {"4: no sub-scheme holds 'A; B'; did you mean 'A,B'? names are separated by commas"},
       Verdict::not_preserved,
       {"4: egyik részséma sem tartalmazza ezt: 'A; B'; erre gondolt: 'A,B'? a neveket vessző "
        "választja el"}},
      {"{A,B}\nB,C\n\nA->B\n",
       {"4: no sub-scheme holds 'A'; a sub-scheme holds '{A', whose brackets are part of the "
        "name: write 'A' there instead"},
       Verdict::not_preserved,
       {"4: egyik részséma sem tartalmazza ezt: 'A'; egy részséma a(z) '{A' nevet tartalmazza, "
        "amelynek zárójelei a név részei: írja oda helyette ezt: 'A'"}},
      {"A, B\n\nA->B\n",
       {"1: name ' B' begins with a space, which is part of the name; did you mean 'B'?",
        "3: no sub-scheme holds 'B'; a sub-scheme holds ' B', whose spaces and tabs are part of "
        "the name: write 'B' there instead"},
       Verdict::not_preserved,
       {"1: a(z) ' B' név szóközzel kezdődik, amely a név része; erre gondolt: 'B'?",
        "3: egyik részséma sem tartalmazza ezt: 'B'; egy részséma a(z) ' B' nevet tartalmazza, "
        "amelynek szóközei és tabulátorai a név részei: írja oda helyette ezt: 'B'"}},
      {"A,B\n\nA-->B\n",
       {"3: no sub-scheme holds 'A-'; did you mean 'A'? the arrow is \"->\", so \"-->\" leaves a "
        "'-' at the end of the name"},
       Verdict::not_preserved,
       {"3: egyik részséma sem tartalmazza ezt: 'A-'; erre gondolt: 'A'? a nyíl \"->\", így a "
        "\"-->\" egy '-' jelet hagy a név végén"}},
      // The mark is dropped from the first name: A is held, B->C is kept.
      {"\xEF\xBB\xBF"
       "A,B\nB,C\n\nA->B\nB->C\n",
       {"1: the input begins with a UTF-8 byte-order mark, which is not read as part of the "
        "first name; the report echoes it as it is",
        utf8_input},
       Verdict::preserved,
       {"1: a bemenet UTF-8 bájtsorrendjellel (BOM) kezdődik, amely nem része az első névnek; a "
        "jelentés változatlanul megismétli",
        hu_utf8_input}},
      {"A,B\nB,C\n\nA->B\nB->C\n", {}, Verdict::preserved},
      // The input's encoding against the verdict's: UTF-8 names under an
      // ISO 8859-2 verdict, and with --utf8-report the first line that is
      // not UTF-8 (ISO 8859-2 names, a UTF-8 sequence cut short). ASCII
      // suits both, and the lines that are not read do not count.
      {"N\xC3\xA9v,C\xC3\xADm\n\nN\xC3\xA9v->C\xC3\xADm\n",
       {utf8_input},
       Verdict::preserved,
       {hu_utf8_input}},
      {"N\xC3\xA9v,C\xC3\xADm\n\nN\xC3\xA9v->C\xC3\xADm\n", {}, Verdict::preserved, {}, utf8},
      {"N\xE9v,C\xEDm\n\nN\xE9v->C\xEDm\n", {}, Verdict::preserved},
      {"A,B\nN\xE9v,C\xEDm\n\nN\xE9v->C\xEDm\n",
       {not_utf8("2")},
       Verdict::preserved,
       {hu_not_utf8("2")},
       utf8},
      {"N\xC3\xA9v,B\n\nN\xC3\xA9v->B\xC3\n",
       {"3: no sub-scheme holds 'B\\xc3'"},
       Verdict::not_preserved,
       {"3: egyik részséma sem tartalmazza ezt: 'B\\xc3'"}},
      {"N\xC3\xA9v,B\n\nN\xC3\xA9v->B\xC3\n",
       {not_utf8("3"), "3: no sub-scheme holds 'B\\xc3'"},
       Verdict::not_preserved,
       {hu_not_utf8("3"), "3: egyik részséma sem tartalmazza ezt: 'B\\xc3'"},
       utf8},
      {"A,B\n\nA->B\n", {}, Verdict::preserved, {}, utf8},
      {"A,B\n\nA->B\n\nN\xC3\xA9v\n",
       {"5: 1 line after the empty line at line 4 was not read: the dependencies end at their "
        "first empty line"},
       Verdict::preserved,
       {"5: a(z) 4. sorban álló üres sor utáni 1 sor nem olvasódott be: a függőségek az első üres "
        "sorukig tartanak"}},
      // A long line is looked at in wide steps: its one byte outside ASCII
      // is at its end.
      {std::string(70, 'x') + "\xC3\xA9\n\nx->x\n",
       {"3: no sub-scheme holds 'x' (nor 1 other name of this line)", utf8_input},
       Verdict::preserved,
       {"3: egyik részséma sem tartalmazza ezt: 'x' (és a sor 1 további nevét sem)",
        hu_utf8_input}},
      {std::string(70, 'x') + "\xE9\n\nx->x\n",
       {not_utf8("1"), "3: no sub-scheme holds 'x' (nor 1 other name of this line)"},
       Verdict::preserved,
       {hu_not_utf8("1"),
        "3: egyik részséma sem tartalmazza ezt: 'x' (és a sor 1 további nevét sem)"},
       utf8},
      // UTF-16 gets its own warning and no other about the encoding.
      {std::string("A\0\xE9\0,\0B\0\n\0", 10),
       {"1: line holds NUL bytes: the file is probably UTF-16 text, which is not read as such; "
        "save it as UTF-8 or in the ANSI code page instead",
        "0: no dependency was read: the input has no empty line, so all its lines were read as "
        "sub-schemes"},
       Verdict::preserved,
       {"1: a sorban NUL bájtok vannak: a fájl valószínűleg UTF-16 szöveg, amelyet a program nem "
        "így olvas; mentse inkább UTF-8 vagy ANSI kódlapú szövegként",
        "0: egyetlen függőség sem olvasódott be: a bemenetben nincs üres sor, így minden sora "
        "részsémaként olvasódott"},
       utf8},
      // A name that no sub-scheme holds is named on each line that holds
      // it, and counted on each side that holds it.
      {"A,B\n\nA->X\nX->X,B\n",
       {"3: no sub-scheme holds 'X'", "4: no sub-scheme holds 'X' (nor 1 other name of this line)"},
       Verdict::not_preserved,
       {"3: egyik részséma sem tartalmazza ezt: 'X'",
        "4: egyik részséma sem tartalmazza ezt: 'X' (és a sor 1 további nevét sem)"}},
      // The parts of a joined name are kept for a hint up to the fourth, and
      // for a name up to 64 bytes.
      {"A;B;C;D;E\n\nD->E\n",
       {"3: no sub-scheme holds 'D' (nor 1 other name of this line); a sub-scheme holds "
        "'A;B;C;D;E' as one name, but names are separated by commas: write 'A,B,C,D,E' there "
        "instead"},
       Verdict::not_preserved,
       {"3: egyik részséma sem tartalmazza ezt: 'D' (és a sor 1 további nevét sem); egy részséma "
        "a(z) 'A;B;C;D;E' szöveget egyetlen névként tartalmazza, de a neveket vessző választja el: "
        "írja oda helyette ezt: 'A,B,C,D,E'"}},
      {"A;B;C;D;E\n\nE->D\n",
       {"3: no sub-scheme holds 'E' (nor 1 other name of this line)"},
       Verdict::not_preserved,
       {"3: egyik részséma sem tartalmazza ezt: 'E' (és a sor 1 további nevét sem)"}},
      {"A;" + std::string(62, 'x') + "\n\nA->A\n",
       {"3: no sub-scheme holds 'A' (nor 1 other name of this line); a sub-scheme holds 'A;" +
        std::string(62, 'x') + "' as one name, but names are separated by commas: write 'A," +
        std::string(62, 'x') + "' there instead"},
       Verdict::preserved,
       {"3: egyik részséma sem tartalmazza ezt: 'A' (és a sor 1 további nevét sem); egy részséma "
        "a(z) 'A;xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' szöveget egyetlen "
        "névként tartalmazza, de a neveket vessző választja el: írja oda helyette ezt: "
        "'A,xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'"}},
      {"A;" + std::string(63, 'x') + "\n\nA->A\n",
       {"3: no sub-scheme holds 'A' (nor 1 other name of this line)"},
       Verdict::preserved,
       {"3: egyik részséma sem tartalmazza ezt: 'A' (és a sor 1 további nevét sem)"}},
  };
  for (const Case& c : cases) {
    // One list of expected warnings serves both intakes, so they must agree on the texts and on
    // their order, even though they do not keep the sub-schemes in the same order.
    for (const bool accounts : {false, true}) {
      // The cases have no titles, so the input itself and the intake tell which run failed.
      SCOPED_TRACE(::testing::Message() << c.input << (accounts ? " (accounts)" : ""));
      testing_support::MemorySource source(c.input);
      testing_support::StringSink sink;
      // The two paths serve only as names, since the bytes come from the source and go to the sink
      // in memory. No line end is asked for, and the check of the verdict below counts on '\n'.
      const RunResult result =
          run_report(source, sink, {"in.txt", "out.txt"},
                     {.report_encoding = c.encoding, .warnings = true, .accounts = accounts});
      // The records hold a warning's data, and warning_message words it when called, in the
      // language set at that moment. That is why one run is enough for both languages: the same
      // records are turned into text twice.
      std::vector<std::string> warnings;
      for (const InputWarning& warning : result.warnings.records()) {
        warnings.push_back(std::to_string(warning.line) + ": " + warning_message(warning));
      }
      // Comparing whole lists also catches a warning too many, one missing or two in the wrong
      // order, which a search for each expected text would let through.
      EXPECT_EQ(warnings, c.warnings);
      // The result's verdict is optional, and one without a value equals no Verdict, so this also
      // fails when the run ended in an error.
      EXPECT_EQ(result.verdict, c.verdict);
      // warning_message takes no language argument; it reads this setting, which outlasts the loop
      // pass. It must therefore be set after the English texts are built and before the Hungarian
      // ones.
      set_message_locale({Language::hungarian, TextEncoding::utf8});
      warnings.clear();
      for (const InputWarning& warning : result.warnings.records()) {
        warnings.push_back(std::to_string(warning.line) + ": " + warning_message(warning));
      }
      // Put back before the next pass, whose first list is compared with the English texts.
      // Without this, each run after the first would be worded in Hungarian at that point, and so
      // would messages in later tests of the same process.
      set_message_locale({});
      EXPECT_EQ(warnings, c.hungarian);
      // The report echoes the input's bytes, a byte-order mark too, and
      // its verdict has the encoding asked for, whatever the input's.
      EXPECT_TRUE(sink.bytes().starts_with(c.input.substr(0, c.input.find('\n'))));
      // verdict_line gives the line without its line end, in the encoding of the case, so the
      // expected tail of the report is put together here.
      std::string verdict = verdict_line(c.verdict, c.encoding);
      // With a line end in front, ends_with accepts the verdict only at the start of a line and
      // not as the tail of a longer one.
      verdict.insert(verdict.begin(), '\n');
      verdict += '\n';
      EXPECT_TRUE(sink.bytes().ends_with(verdict));
    }
  }
}

// Built piece by piece: GCC 12 warns falsely (-Wrestrict) on "x" + std::to_string(i).
std::string name(std::string_view prefix, int i, std::string_view suffix = {}) {
  // The number is not padded: name("a", 5, "\t") gives "a5" and a tab, and "n10" sorts before
  // "n2". That does for lookups, but a test that depends on sorted order needs padded numbers.
  std::string result(prefix);
  result += std::to_string(i);
  result += suffix;
  return result;
}

// The bounds that keep a hostile input cheap: with room for two records,
// the first two case pairs in sorted order are kept, whatever the order of
// the sub-schemes, and all are counted; the parts of the first 1,024 joined
// names are kept for a hint, not those of the next.
TEST(InputCheck, KeepsWhatItsBoundsAllow) {
  // `kept` limits how many records are stored, not how many warnings are counted. The lambda
  // returns the warnings by value, so they outlast the RunResult that they are taken from.
  const auto warnings = [](const std::string& input, std::size_t kept) {
    testing_support::MemorySource source(input);
    testing_support::StringSink sink;
    return run_report(source, sink, {"in.txt", "out.txt"},
                      {.warnings = true, .warnings_kept = kept})
        .warnings;
  };
  // The pairs come in reverse order, D first, so keeping the first two met would leave D and C.
  // The dependency uses only names that the sub-scheme A,a holds, so it adds no warning and the
  // count is that of the four pairs alone.
  const InputWarnings cases = warnings("D,d\nC,c\nB,b\nA,a\n\nA->a\n", 2);
  EXPECT_EQ(cases.count(), 4u);
  // An ASSERT, because the two lines below index the records and would read past the end if fewer
  // were kept.
  ASSERT_EQ(cases.records().size(), 2u);
  EXPECT_EQ(cases.records()[0].name, ShownBytes("A"));
  EXPECT_EQ(cases.records()[1].name, ShownBytes("B"));

  // Numbered with four digits, so that the line's order is the names' order.
  const auto part = [](std::string_view prefix, int i) {
    // Adding 10000 and dropping the first digit pads with zeros: 7 becomes "10007" and then
    // "0007". This works for numbers from 0 to 9999; 10000 would become "0000" again and repeat a
    // name.
    std::string result(prefix);
    result += std::to_string(10000 + i).substr(1);
    return result;
  };
  // A single sub-scheme of 1,025 joined names, from "a0000;b0000" to "a1024;b1024", one more than
  // the bound. The comma after the last name gives no empty name, as only a leading or a doubled
  // comma does.
  std::string joined;
  for (int i = 0; i <= 1024; ++i) {
    joined += part("a", i);
    joined += ';';
    joined += part("b", i);
    joined += ',';
  }
  // Asks for the second part of joined name `i`, which no sub-scheme holds as a name of its own,
  // so the dependency always draws a warning. Its hint shows whether the parts of that joined name
  // were kept.
  const auto hint_for = [&](int i) {
    std::string input = joined;
    // The first line end closes the sub-scheme and the second makes the empty line that ends the
    // sub-schemes, so what follows is read as a dependency.
    input += "\n\n";
    input += part("b", i);
    input += "->";
    input += part("b", i);
    // Room for one record is enough, since the dependency's line gives the only warning. at(0)
    // throws when there is none, so a missing warning fails the test and does not read past the
    // end.
    return warnings(input, 1).records().at(0).hint;
  };
  // Numbering starts at 0, so 1023 is the 1,024th joined name, the last whose parts are kept, and
  // 1024 is the first beyond the bound.
  EXPECT_EQ(hint_for(1023), WarningHint::separator_in_scheme);
  EXPECT_EQ(hint_for(1024), WarningHint::none);
}

// Each byte at every place of lines from 1 to 40 bytes long, around the
// width of the checks that take many bytes at a time, against the classes
// taken one byte at a time; '>' only when asked for.
TEST(InputCheck, ByteClassesSeeEveryByteWherever) {
  // The plain reference that the fast check is measured against. It gives at most one class for a
  // byte; that a byte is outside ASCII is added by the caller, because such a byte can have a
  // class of its own as well.
  const auto class_of = [](unsigned char c) -> unsigned {
    switch (c) {
      case '\0':
        return kNul;
      case ' ':
      case '\t':
        return kBlank;
      case '(':
      case ')':
      case '{':
      case '}':
      case '[':
      case ']':
        return kBracket;
      case '>':
        return kGreater;
      // 0xEF is the first byte of the UTF-8 byte-order mark, EF BB BF. Other characters begin with
      // it too, so the class says only that a mark is possible.
      case 0xEF:
        return kMarkByte;
      // These bytes begin the UTF-8 forms of Unicode spaces: C2 A0 is U+00A0 and E2 80 89 is
      // U+2009. They begin many other characters as well, so the class only tells that a closer
      // look is needed.
      case 0xC2:
      case 0xE1:
      case 0xE2:
      case 0xE3:
        return kSpaceLead;
      case ';':
        return kSemicolon;
      default:
        return 0;
    }
  };
  for (const bool greater : {true, false}) {
    // The counter is wider than a byte on purpose: an unsigned char would go from 255 back to 0
    // and the loop would never end.
    for (unsigned byte = 0; byte < 256; ++byte) {
      // For example, 0xEF must give kMarkByte and kHigh together, 0xA0 only kHigh, and '>' nothing
      // at all when it is not asked for.
      const unsigned expected =
          (greater || byte != '>' ? class_of(static_cast<unsigned char>(byte)) : 0) |
          (byte >= 0x80 ? kHigh : 0);
      for (std::size_t size = 1; size <= 40; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
          // The filler 'a' has no class, so whatever is reported comes from the one byte placed at
          // `at`.
          std::string line(size, 'a');
          line[at] = static_cast<char>(byte);
          // An ASSERT, so that one wrong class stops the test at its first example. The loops make
          // 2 * 256 * 820 = 419,840 checks, and a single fault could otherwise print thousands of
          // failures.
          ASSERT_EQ(byte_classes(line, greater), expected)
              << "byte " << byte << " at " << at << " of " << size;
        }
      }
    }
  }
  EXPECT_EQ(byte_classes("", true), 0u);
  // A line of 49 bytes with its classes far apart: the blanks fill the first 17 bytes, '>' stands
  // at index 18 and the semicolons run to the end. What each step finds has to be added to what
  // the steps before it found.
  const std::string line = std::string(17, ' ') + "->" + std::string(30, ';');
  EXPECT_EQ(byte_classes(line, true), kBlank | kGreater | kSemicolon);
  EXPECT_EQ(byte_classes(line, false), kBlank | kSemicolon);
}

// Each table at full hashes and at hashes narrowed to 6 bits, where
// thousands of names share each hash and only the names tell them apart.
class TablesAtHashWidth : public testing::TestWithParam<unsigned> {
 protected:
  // Set before the test body builds its table and left alone until the body's locals are gone, so
  // no table sees its hashes change width. Six bits leave 64 values, about 47 names to each when
  // 3,000 are stored.
  void SetUp() override { analysis::narrow_table_hashes(GetParam()); }
  // The width belongs to the process and not to a table, so full hashes are restored for the tests
  // that follow. TearDown also runs after a failed ASSERT in the body.
  void TearDown() override { analysis::narrow_table_hashes(64); }
};

// Each test below runs once per width with the same expectations: a narrow hash may make a lookup
// slower but must not change its answer.
INSTANTIATE_TEST_SUITE_P(Widths, TablesAtHashWidth, testing::Values(64u, 6u));

TEST_P(TablesAtHashWidth, SchemeNamesHoldEveryIndexedNameAcrossGrowth) {
  SchemeNames names;
  EXPECT_FALSE(names.contains(""));
  std::vector<AttributeSet> schemes;  // the table views their names
  for (int i = 0; i < 3000; ++i) {
    // The set is stored before it is indexed, because a temporary would be gone by the next
    // lookup. This also relies on a set's names staying where they are when the vector grows and
    // moves its sets.
    schemes.push_back(AttributeSet{name("n", i)});
    names.index(schemes.back());
    // The oldest name is looked up after every insertion, so growth that loses entries fails at
    // the very step that lost them.
    ASSERT_TRUE(names.contains("n0"));
    ASSERT_TRUE(names.contains(name("n", i)));
    // Same number, other letter, and never indexed. At 6 bits it will often share its hash with
    // stored names, so a table that trusted the hash alone would claim to hold it.
    ASSERT_FALSE(names.contains(name("m", i)));
  }
  // The loop above looked only at the first and the newest name; this pass finds any in between
  // that a later growth dropped.
  for (int i = 0; i < 3000; ++i) EXPECT_TRUE(names.contains(name("n", i)));
  EXPECT_FALSE(names.contains(""));
}

// A borrowed table's names after the first `count` are the dependencies',
// which no sub-scheme holds.
TEST_P(TablesAtHashWidth, BorrowedSchemeNamesAreTheTablesFirstNames) {
  analysis::NameIds table(analysis::draw_run_seed());
  for (int i = 0; i < 2000; ++i) table.intern(name("s", i));
  SchemeNames names;
  // The borrow has to stand between the two loops, as it fixes how many of the table's names count
  // as the sub-schemes'. The table is declared first and so outlives the names that borrow it.
  names.borrow(table);
  // These go into the same table after the borrow and make it grow, so the lookups below must
  // still reach the earlier names, and must reject these although the table does hold them.
  for (int i = 0; i < 2000; ++i) table.intern(name("d", i));
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(names.contains(name("s", i)));
    ASSERT_FALSE(names.contains(name("d", i)));
  }
}

TEST_P(TablesAtHashWidth, DecoratedNamesKeepTheFirstFormOfEachNameAcrossGrowth) {
  DecoratedNames names;
  EXPECT_EQ(names.find("a"), "");
  for (int i = 0; i < 3000; ++i) {
    // Both arguments are temporaries that end with this statement, so the lookups in the later
    // loop work only if the table keeps the bytes itself.
    names.insert(name("a", i), name(" a", i));
    names.insert(name("a", i), name("a", i, "\t"));  // a later form is not kept
  }
  // Checked only after all insertions, when each entry has been through every growth that followed
  // it.
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(names.find(name("a", i)), name(" a", i));
  }
  EXPECT_EQ(names.find("a3000"), "");
  // " a1" was stored as the decorated form of "a1" and never as a name, so looking it up must find
  // nothing: the search goes by the plain name alone.
  EXPECT_EQ(names.find(" a1"), "");
}

}  // namespace
}  // namespace fdpreserve::internal
