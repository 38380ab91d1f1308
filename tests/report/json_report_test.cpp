// The JSON document, parsed and checked field by field: on random
// instances against the literal preservation test, and on the cases that
// a random instance does not reach (names that are not UTF-8, a cut name in
// a warning, a failed run).
#include "report/json_report.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "attributes/parse_attribute_list.h"
#include "families.h"
#include "format/attribute_list.h"
#include "format/dependency_line.h"
#include "report/utf8_text.h"
#include "run/run.h"
#include "testing/family_sizes.h"
#include "testing/instance_text.h"
#include "testing/literal_preservation.h"
#include "testing/memory_io.h"
#include "testing/random_instances.h"

namespace fdpreserve {
namespace {

using nlohmann::json;
using Names = std::set<std::string>;

json json_of_run(std::string_view input, bool strict = false) {
  testing_support::MemorySource source(input);
  testing_support::StringSink sink;
  const RunResult result = run_report(source, sink, {"in.txt", "out.txt"},
                                      RunOptions{.line_end = LineEnd::lf,
                                                 .warnings = true,
                                                 .warnings_kept = kJsonWarnings,
                                                 .strict = strict,
                                                 .lines = true,
                                                 .accounts = true});
  std::ostringstream out;
  write_json(out, result);
  return json::parse(out.str());
}

// A comma list that reads back as `set`: the empty name sorts first, so it
// never ends the list, and a list of the empty name alone is ",".
std::string list_of(const AttributeSet& set) {
  std::string text;
  for (std::string_view name : set) {
    if (name != *set.begin()) text += ',';
    text += name;
  }
  return set.size() == 1 && (*set.begin()).empty() ? std::string(",") : text;
}

json utf8_names(std::string_view list) {
  json names = json::array();
  for (std::string_view name : written_names(list)) names.push_back(as_utf8(name));
  return names;
}

Names names_of(const json& array) { return array.get<Names>(); }

Names names_of(const AttributeSet& set) {
  Names names;
  for (std::string_view name : set) names.insert(as_utf8(name));
  return names;
}

bool within(const Names& part, const Names& whole) {
  for (const std::string& name : part) {
    if (!whole.contains(name)) return false;
  }
  return true;
}

// One random instance as input text, and what the literal test says of it.
class Instance {
 public:
  explicit Instance(const reference::RandomInstance& random) {
    for (const AttributeSet& scheme : random.decomposition) {
      if (!scheme.empty()) scheme_lines_.push_back(list_of(scheme));  // "" would end the section
    }
    for (const Dependency& dependency : random.table) {
      dependency_lines_.push_back(list_of(dependency.left) + "->" + list_of(dependency.right));
    }
    find_sets();
  }
  // An input text of two sections, each line ended by LF.
  explicit Instance(std::string_view text) {
    std::vector<std::string>* section = &scheme_lines_;
    for (std::size_t begin = 0, end; begin < text.size(); begin = end + 1) {
      end = text.find('\n', begin);
      const std::string_view line = text.substr(begin, end - begin);
      if (line.empty()) {
        section = &dependency_lines_;
      } else {
        section->emplace_back(line);
      }
    }
    find_sets();
  }

  // The containers that the literal test reads, from the lines.
  void find_sets() {
    decomposition_ = testing_support::decomposition_of(scheme_lines_);
    table_ = testing_support::table_of(dependency_lines_);
    for (const AttributeSet& scheme : decomposition_) remember(scheme);
    for (const Dependency& dependency : table_)
      remember(dependency.left), remember(dependency.right);
  }

  std::string text() const {
    std::string text;
    for (const std::string& line : scheme_lines_) text += line + "\n";
    text += "\n";
    for (const std::string& line : dependency_lines_) text += line + "\n";
    return text;
  }
  const std::vector<std::string>& scheme_lines() const { return scheme_lines_; }
  const std::vector<std::string>& dependency_lines() const { return dependency_lines_; }
  std::size_t first_dependency_line() const { return scheme_lines_.size() + 2; }

  // The set of the names that the document shows as `names`.
  AttributeSet set(const Names& names) const {
    AttributeSet set;
    for (const std::string& name : names) set.insert(raw_.at(name));
    return set;
  }
  // Steps of one document start from the same names again and again, so
  // each reached set is found once.
  const Names& reached(const Names& from) const {
    auto [at, added] = reached_.try_emplace(from);
    if (added) at->second = names_of(reference::reached_set(decomposition_, table_, set(from)));
    return at->second;
  }
  bool preserved() const { return reference::preserves_dependencies(decomposition_, table_); }
  AttributeSet scheme(std::size_t line) const {
    return parse_attribute_list(scheme_lines_.at(line - 1));
  }
  Dependency dependency(std::size_t line) const {
    return parse_dependency(
        *cut_dependency_line(dependency_lines_.at(line - first_dependency_line())));
  }

 private:
  void remember(const AttributeSet& set) {
    for (std::string_view name : set) raw_[as_utf8(name)] = std::string(name);
  }

  std::vector<std::string> scheme_lines_;
  std::vector<std::string> dependency_lines_;
  Decomposition decomposition_;
  DependencyTable table_;
  std::map<std::string, std::string> raw_;  // shown name -> its bytes
  mutable std::map<Names, Names> reached_;
};

// Replays the steps from `start`: each starts from names reached so far and
// adds only names that the sub-schemes derive from them, and a step on a
// sub-scheme stays within it. Returns the names reached.
Names replay(const Instance& instance, const json& document, const json& steps, Names reached) {
  for (const json& step : steps) {
    SCOPED_TRACE(step.dump());
    const Names from = names_of(step.at("from"));
    const Names adds = names_of(step.at("adds"));
    EXPECT_TRUE(within(from, reached));
    EXPECT_TRUE(within(adds, instance.reached(from)));
    const std::string by = step.at("by");
    if (by == "sub_scheme") {
      const Names scheme = names_of(instance.scheme(step.at("line")));
      EXPECT_TRUE(within(from, scheme));
      EXPECT_TRUE(within(adds, scheme));
      // The lines, applied in order from `from`, each with its left side
      // held, give the names it adds.
      AttributeSet closure = instance.set(from);
      for (const json& line : step.at("lines")) {
        const Dependency cited = instance.dependency(line);
        EXPECT_TRUE(is_subset(cited.left, closure)) << line;
        closure = attribute_union(closure, cited.right);
      }
      EXPECT_TRUE(is_subset(instance.set(adds), closure));
    } else if (by == "dependency" || by == "reached_set") {
      const std::size_t line = step.at("line");
      const json& cited = document.at("dependencies").at(line - instance.first_dependency_line());
      EXPECT_EQ(cited.at("line"), line);
      EXPECT_EQ(cited.at("status"), by == "dependency" ? "preserved" : "lost");
    } else {
      EXPECT_EQ(by, "rule");
      for (const json& rule : step.at("rules")) {
        EXPECT_GE(rule, 1);
        EXPECT_LE(rule, document.at("rules").size());
      }
    }
    reached.insert(adds.begin(), adds.end());
  }
  return reached;
}

// The citations met while checking, so that a test can tell that it saw them.
using Citations = std::map<std::string, int>;

void count_citations(const json& steps, Citations& citations) {
  for (const json& step : steps) ++citations[step.at("by").get<std::string>()];
}

// Checks every field of the document of `instance` against the literal test.
void check_document(const Instance& instance, Citations& citations) {
  {
    const json document = json_of_run(instance.text());
    EXPECT_EQ(document.at("version"), kJsonVersion);
    EXPECT_EQ(document.at("verdict"), instance.preserved() ? "preserved" : "not_preserved");
    EXPECT_TRUE(document.at("error").is_null());
    EXPECT_EQ(document.at("warnings").size(), document.at("warning_count"));

    const json& schemes = document.at("sub_schemes");
    ASSERT_EQ(schemes.size(), instance.scheme_lines().size());
    for (std::size_t i = 0; i < schemes.size(); ++i) {
      EXPECT_EQ(schemes[i].at("line"), i + 1);
      EXPECT_EQ(schemes[i].at("names"), utf8_names(instance.scheme_lines()[i]));
    }

    const json& dependencies = document.at("dependencies");
    ASSERT_EQ(dependencies.size(), instance.dependency_lines().size());
    for (std::size_t i = 0; i < dependencies.size(); ++i) {
      const json& record = dependencies[i];
      SCOPED_TRACE(record.dump());
      const std::size_t line = instance.first_dependency_line() + i;
      EXPECT_EQ(record.at("line"), line);
      const DependencySides sides = *cut_dependency_line(instance.dependency_lines()[i]);
      EXPECT_EQ(record.at("left"), utf8_names(sides.left));
      EXPECT_EQ(record.at("right"), utf8_names(sides.right));
      const Dependency dependency = instance.dependency(line);
      const Names left = names_of(dependency.left);
      const Names right = names_of(dependency.right);
      const Names reached = instance.reached(left);
      const bool preserved = within(right, reached);
      EXPECT_EQ(record.at("status"), preserved ? "preserved" : "lost");
      if (record.contains("repeats")) {
        const std::size_t first = record.at("repeats");
        ASSERT_LT(first, line);
        EXPECT_EQ(dependencies.at(first - instance.first_dependency_line()).at("status"),
                  record.at("status"));
        EXPECT_EQ(instance.dependency(first), dependency);
        continue;
      }
      if (!preserved) {
        EXPECT_EQ(names_of(record.at("reached")), reached);
        Names missing;
        for (const std::string& name : right) {
          if (!reached.contains(name)) missing.insert(name);
        }
        EXPECT_EQ(names_of(record.at("missing")), missing);
        EXPECT_FALSE(record.contains("certificate"));
        continue;
      }
      const json& certificate = record.at("certificate");
      const std::string kind = certificate.at("kind");
      if (kind == "trivial") {
        EXPECT_TRUE(within(right, left));
      } else if (kind == "sub_scheme") {
        Names both = left;
        both.insert(right.begin(), right.end());
        EXPECT_TRUE(within(both, names_of(instance.scheme(certificate.at("line")))));
      } else {
        ASSERT_EQ(kind, "derivation");
        EXPECT_TRUE(within(right, replay(instance, document, certificate.at("steps"), left)));
        count_citations(certificate.at("steps"), citations);
      }
    }

    for (std::size_t i = 0; i < document.at("rules").size(); ++i) {
      const json& rule = document.at("rules")[i];
      EXPECT_EQ(rule.at("rule"), i + 1);
      const Names left = names_of(rule.at("left"));
      EXPECT_TRUE(
          within(names_of(rule.at("right")), replay(instance, document, rule.at("steps"), left)));
      count_citations(rule.at("steps"), citations);
    }
  }
}

TEST(JsonReport, AgreesWithTheLiteralTestOnRandomInstances) {
  reference::RandomInstances random(17);
  Citations citations;
  for (int round = 0; round < 400; ++round) {
    const Instance instance(random.instance(random.uniform(1, 8)));
    SCOPED_TRACE(instance.text());
    check_document(instance, citations);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(citations["sub_scheme"], 50);
}

// The benchmark families, where the accounts cite other lines and rules.
TEST(JsonReport, AgreesWithTheLiteralTestOnFamilyMembers) {
  Citations citations;
  for (const bench::Family& family : bench::kFamilies) {
    for (std::size_t n : {std::size_t{12}, testing_support::large_member_size(30)}) {
      SCOPED_TRACE(::testing::Message() << family.name << " of size " << n);
      check_document(Instance(bench::small_member(family, n).input_text()), citations);
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(citations["dependency"], 0);
  EXPECT_GT(citations["rule"], 0);
}

TEST(JsonReport, NamesThatAreNotUtf8AreReadAsIso8859_2) {
  // "Tanár" in ISO 8859-2, "Név" in UTF-8, and "ő" in ISO 8859-2.
  const json document = json_of_run("Tan\xE1r,N\xC3\xA9v\n\nTan\xE1r->N\xC3\xA9v,\xF5\n");
  const json& dependency = document.at("dependencies").at(0);
  EXPECT_EQ(dependency.at("left"), json::array({"Tan\xC3\xA1r"}));
  EXPECT_EQ(dependency.at("right"), json::array({"N\xC3\xA9v", "\xC5\x91"}));
  EXPECT_EQ(dependency.at("missing"), json::array({"\xC5\x91"}));
  const json& warning = document.at("warnings").at(0);
  EXPECT_EQ(warning.at("kind"), "unknown_name");
  EXPECT_EQ(warning.at("line"), 3);
  EXPECT_EQ(warning.at("name"), "\xC5\x91");
  EXPECT_EQ(warning.at("message"), "no sub-scheme holds '\\xf5'");
}

TEST(JsonReport, AWarningNameCutInsideACharacterDropsItsPart) {
  // 'A' and 125 two-byte characters: the warning keeps 200 bytes, which
  // end inside the hundredth character.
  std::string name = "A";
  for (int i = 0; i < 125; ++i) name += "\xC3\xA9";
  const json warning = json_of_run("B\n\n" + name + "->B\n").at("warnings").at(0);
  std::string shown = "A";
  for (int i = 0; i < 99; ++i) shown += "\xC3\xA9";
  EXPECT_EQ(warning.at("name"), shown);
  EXPECT_EQ(warning.at("name_bytes"), name.size());
}

TEST(JsonReport, AFailedRunHasNoVerdictAndNoStatus) {
  struct Case {
    const char* what;
    std::string input;
    bool strict;
    const char* error;
  };
  const Case cases[] = {
      {"a dependency line without an arrow", "A,B\n\nA->B\nA=>B\n", false, "dependency_line"},
      {"a warning, with strict", "A,B\n\nA->C\n", true, "warnings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const json document = json_of_run(c.input, c.strict);
    EXPECT_TRUE(document.at("verdict").is_null());
    EXPECT_EQ(document.at("error").at("kind"), c.error);
    EXPECT_FALSE(document.at("error").at("message").get<std::string>().empty());
    ASSERT_EQ(document.at("dependencies").size(), 1);
    EXPECT_EQ(document.at("dependencies")[0].at("line"), 3);
    EXPECT_TRUE(document.at("dependencies")[0].at("status").is_null());
    EXPECT_TRUE(document.at("rules").empty());
  }
}

}  // namespace
}  // namespace fdpreserve
