// The web page's entry into the tool: one run of the same core as the
// command line, from bytes in memory to the report, the warnings and the
// explanation, each as the bytes the command line writes.
//
// A C ABI rather than embind: the report is ISO 8859-2 bytes and the
// messages may hold any byte of the input, so every part crosses as a
// pointer and a length, never through a string conversion; and the glue
// needs no binding runtime. fdpreserve.mjs calls it, and so does the
// native benchmark of the same entry (bench/memory_run_main.cpp).
#include "web/entry.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <new>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "io/file_io.h"
#include "messages/messages.h"
#include "report/explanation_text.h"
#include "report/json_report.h"
#include "report/warning_text.h"
#include "run/run.h"

namespace fdpreserve {

namespace {

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : rest_(bytes) {}
  std::size_t read(std::span<char> buffer, std::error_code&) override {
    const std::size_t count = std::min(buffer.size(), rest_.size());
    std::memcpy(buffer.data(), rest_.data(), count);
    rest_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view rest_;
};

class StringSink final : public ByteSink {
 public:
  explicit StringSink(std::string& bytes) : bytes_(bytes) {}
  std::error_code write(std::string_view bytes) override {
    bytes_.append(bytes);
    return {};
  }
  std::error_code flush() override { return {}; }

 private:
  std::string& bytes_;
};

// The parts of the last run, kept until the next one; fdp_part() hands
// them out in the order of Part.
enum Part { kReport, kWarnings, kExplanation, kError, kJson, kParts };
std::string g_parts[kParts];

// What run_command_line does for `fdpreserve [-e] [-q] [--strict]
// [--utf8-report] INPUT REPORT`, with its standard output and standard
// error kept as the explanation and the warnings, and the error apart; and,
// with `json`, the document of `--json` beside them.
int run(std::string_view input, std::string_view input_name, bool explain, bool quiet, bool strict,
        bool json, bool utf8_report) {
  for (std::string& part : g_parts) part.clear();
  std::string& report = g_parts[kReport];
  try {
    RunOptions options;
    options.line_end = LineEnd::lf;
    options.report_encoding = utf8_report ? ReportEncoding::utf8 : ReportEncoding::iso8859_2;
    options.warnings = !quiet || strict || json;
    options.warnings_kept = json ? kJsonWarnings : kShownWarnings;
    options.strict = strict;
    options.accounts = explain || json;
    options.lines = json;
    const RunNames names{display_name(std::filesystem::path(input_name)), "report"};
    MemorySource source(input);
    StringSink sink(report);
    const RunResult result = run_report(source, sink, names, options);
    if (!quiet) {
      std::ostringstream warnings;
      write_warnings(warnings, result.warnings, names.input);
      g_parts[kWarnings] = std::move(warnings).str();
    }
    if (json) {
      std::ostringstream document;
      write_json(document, result);
      g_parts[kJson] = std::move(document).str();
    }
    if (explain && result.accounts) {
      std::ostringstream explanation;
      write_explanation(explanation, result);
      g_parts[kExplanation] = std::move(explanation).str();
    }
    if (!result.ok()) {
      g_parts[kError] = "fdpreserve: " + result.error;
      return -1;
    }
    return *result.verdict == Verdict::preserved ? 0 : 1;
  } catch (const std::bad_alloc&) {
    g_parts[kError] = "fdpreserve: " + std::string(tr("out of memory"));
  } catch (const std::length_error&) {
    g_parts[kError] = "fdpreserve: " + std::string(tr("out of memory"));
  }
  return -1;
}

}  // namespace

}  // namespace fdpreserve

extern "C" {

__attribute__((used)) int fdp_run(const char* input, std::size_t size, const char* name,
                                  int explain, int quiet, int strict, int json, int utf8_report,
                                  const char* language) {
  fdpreserve::set_message_locale({std::string_view(language).starts_with("hu")
                                      ? fdpreserve::Language::hungarian
                                      : fdpreserve::Language::english,
                                  fdpreserve::TextEncoding::utf8});
  return fdpreserve::run(std::string_view(input, size), name, explain != 0, quiet != 0, strict != 0,
                         json != 0, utf8_report != 0);
}

__attribute__((used)) const char* fdp_part(int part) {
  return part >= 0 && part < fdpreserve::kParts ? fdpreserve::g_parts[part].data() : "";
}
__attribute__((used)) std::size_t fdp_part_size(int part) {
  return part >= 0 && part < fdpreserve::kParts ? fdpreserve::g_parts[part].size() : 0;
}

}  // extern "C"
