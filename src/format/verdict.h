// The verdict and the words that say it: in the report, in ISO 8859-2 or,
// when asked, in UTF-8, and in the explanation, in UTF-8 with an English
// gloss.
#ifndef FDPRESERVE_FORMAT_VERDICT_H_
#define FDPRESERVE_FORMAT_VERDICT_H_

#include <string>
#include <string_view>

namespace fdpreserve {

enum class Verdict { preserved, not_preserved };

// The encoding of the report's verdict line. The other lines are the
// input's bytes, in whatever encoding the input has.
enum class ReportEncoding { iso8859_2, utf8 };

// The verdict word "függőségőrző" in ISO 8859-2 (Windows-1250 has the same
// bytes), whatever the code page of the system, and in UTF-8; the negative
// verdict puts kNegationPrefix before it.
inline constexpr std::string_view kVerdictWord = "f\xFCgg\xF5s\xE9g\xF5rz\xF5";
inline constexpr std::string_view kUtf8VerdictWord =
    "f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91";
inline constexpr std::string_view kNegationPrefix = "nem ";

// The last line of the report.
inline std::string verdict_line(Verdict verdict,
                                ReportEncoding encoding = ReportEncoding::iso8859_2) {
  std::string line(verdict == Verdict::not_preserved ? kNegationPrefix : std::string_view());
  line += encoding == ReportEncoding::utf8 ? kUtf8VerdictWord : kVerdictWord;
  return line;
}

// The verdict's words in UTF-8, as the explanation writes them.
inline constexpr std::string_view kExplainedWord =
    "f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91";
inline constexpr std::string_view kExplainedNegativeWord =
    "nem f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91";

// The explanation's last line in English (the explanation writes it in the
// language of the messages).
inline constexpr std::string_view kExplainedPreserved =
    "verdict: f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91 (dependency-preserving)";
inline constexpr std::string_view kExplainedNotPreserved =
    "verdict: nem f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91 (not dependency-preserving)";

inline constexpr std::string_view explained_verdict(Verdict verdict) {
  return verdict == Verdict::preserved ? kExplainedPreserved : kExplainedNotPreserved;
}

}  // namespace fdpreserve

#endif  // FDPRESERVE_FORMAT_VERDICT_H_
