#include "engine/explanation.h"

// The accounts come from the engine's own searches (see preservation.cpp);
// here the rules they cite are cut down to what the citations need, and
// numbered.
//
// A rule of the explanation is a derivation from its left side, stored as
// the search that made it read it back: a kept R, for instance, with every
// name of R. Its citations need only some of those names. So, from the
// last rule made to the first (a rule cites only rules made before it),
// each rule keeps the steps that lead to the names cited from it, with only
// those names added, and cites in turn what those steps cite. The work is
// that of the stored steps.

#include <algorithm>
#include <string_view>
#include <utility>

#include "engine/explanation_builder.h"
#include "support/returned_memory.h"

namespace fdpreserve {

namespace analysis {

Explanation ExplanationBuilder::finish() && {
  Explanation& value = value_;
  const std::size_t name_count = value.name_starts_.size() - 1;
  const std::size_t rule_count = value.rules_.size();
  // Per rule, the names cited from it: a list through `citations`, each
  // entry (name, next), from the rule's first entry on.
  std::vector<Id> first_citation(rule_count, kNoId);
  std::vector<std::pair<Id, Id>> citations;
  const auto cite_names = [&](Id rule, const Explanation::Ids& cited_names) {
    for (Id name : cited_names) {
      citations.emplace_back(name, first_citation[rule]);
      first_citation[rule] = static_cast<Id>(citations.size() - 1);
    }
  };
  const auto cite = [&](const Step& step) {
    if (step.source() != StepSource::rule) return;
    if (step.second() == kNoId) {
      cite_names(step.id, value.set(step.added));
      return;
    }
    cite_names(step.id, value.set(value.rules_[step.second()].left));
    cite_names(step.second(), value.set(step.added));
  };
  for (const Account& account : value.accounts_) {
    for (Id i = account.steps_begin(); i < account.steps_end(); ++i) cite(value.steps_[i]);
  }
  std::vector<char> needed(name_count, 0);
  std::vector<Id> marked;
  std::vector<Id> ids;
  std::vector<Step> kept;
  std::vector<Id> renumbered(rule_count, kNoId);
  std::vector<Id> ids_cited;
  for (std::size_t rule = rule_count; rule-- > 0;) {
    Explanation::Rule& entry = value.rules_[rule];
    const auto left = value.set(entry.left);
    std::vector<Id>& names_cited = ids_cited;
    names_cited.clear();
    for (Id at = first_citation[rule]; at != kNoId; at = citations[at].second)
      names_cited.push_back(citations[at].first);
    std::sort(names_cited.begin(), names_cited.end());
    names_cited.erase(std::unique(names_cited.begin(), names_cited.end()), names_cited.end());
    std::erase_if(names_cited,
                  [&](Id name) { return std::binary_search(left.begin(), left.end(), name); });
    if (names_cited.empty()) continue;
    renumbered[rule] = 0;
    marked.clear();
    const auto mark = [&](Id name) {
      if (needed[name]) return;
      needed[name] = 1;
      marked.push_back(name);
    };
    for (Id name : names_cited) mark(name);
    kept.clear();
    bool cut = false;  // some step is left out or adds fewer names
    for (Id i = entry.steps_end; i-- > entry.steps_begin;) {
      Step step = value.steps_[i];
      ids.clear();
      for (Id name : value.set(step.added)) {
        if (needed[name]) ids.push_back(name);
      }
      if (ids.empty()) {
        cut = true;
        continue;
      }
      if (ids.size() != value.set(step.added).size()) {
        step.added = add_set(ids);
        cut = true;
      }
      for (Id name : value.set(step.from)) mark(name);
      cite(step);
      kept.push_back(step);
    }
    for (Id name : marked) needed[name] = 0;
    entry.right = add_set(names_cited);
    if (!cut) continue;  // the stored steps stand as they are
    entry.steps_begin = step_count();
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) add_step(*it);
    entry.steps_end = step_count();
  }
  // The rules cited, in the order they were made.
  std::vector<Explanation::Rule> rules;
  for (std::size_t rule = 0; rule < rule_count; ++rule) {
    if (renumbered[rule] == kNoId) continue;
    renumbered[rule] = static_cast<Id>(rules.size());
    rules.push_back(value.rules_[rule]);
  }
  const auto remap = [&](Step& step) {
    if (step.source() != StepSource::rule) return;
    step.id = renumbered[step.id];
    if (step.second() != kNoId) step.set_second(renumbered[step.second()]);
  };
  for (const Account& account : value.accounts_) {
    for (Id i = account.steps_begin(); i < account.steps_end(); ++i) remap(value.steps_[i]);
  }
  for (const Explanation::Rule& rule : rules) {
    for (Id i = rule.steps_begin; i < rule.steps_end; ++i) remap(value.steps_[i]);
  }
  value.rules_ = std::move(rules);
  std::vector<std::pair<Id, Id>>().swap(citations);

  std::vector<Id> by_name(name_count);
  for (Id id = 0; id < by_name.size(); ++id) by_name[id] = id;
  std::sort(by_name.begin(), by_name.end(),
            [&](Id a, Id b) { return value.name(a) < value.name(b); });
  value.rank_.resize(by_name.size());
  for (Id rank = 0; rank < by_name.size(); ++rank) value.rank_[by_name[rank]] = rank;
  return std::move(value_);
}

}  // namespace analysis

namespace {

template <typename Range>
AttributeSet set_of(const analysis::Explanation& explanation, const Range& ids) {
  std::vector<std::string_view> names;
  explanation.names_in_order(ids, names);
  AttributeSet set;
  for (std::string_view name : names) set.insert(name);
  return set;
}

std::vector<DerivationStep> steps_of(const analysis::Explanation& explanation, analysis::Id begin,
                                     analysis::Id end) {
  std::vector<DerivationStep> steps;
  for (const analysis::Explanation::Step& step : explanation.steps(begin, end)) {
    DerivationStep converted;
    converted.source = step.source();
    converted.id = step.id;
    if (step.second() != analysis::kNoId) converted.second = step.second();
    converted.from = set_of(explanation, explanation.set(step.from));
    converted.added = set_of(explanation, explanation.set(step.added));
    steps.push_back(std::move(converted));
  }
  return steps;
}

}  // namespace

Accounts explain_preservation(const Decomposition& decomposition, const DependencyTable& table,
                              const analysis::EngineLimits& limits) {
  Decomposition decomposition_copy = decomposition;
  DependencyTable table_copy = table;
  const analysis::Explanation explanation =
      analysis::explain(std::move(decomposition_copy), std::move(table_copy), limits);
  Accounts accounts;
  for (std::size_t position = 0; position < explanation.dependency_count(); ++position) {
    const analysis::Explanation::Account& account = explanation.account(position);
    DependencyAccount converted;
    converted.preserved = account.kind != analysis::Explanation::Kind::lost;
    switch (account.kind) {
      case analysis::Explanation::Kind::left_holds:
        break;
      case analysis::Explanation::Kind::held:
        converted.holding_scheme = account.scheme();
        break;
      case analysis::Explanation::Kind::derived:
        converted.steps = steps_of(explanation, account.steps_begin(), account.steps_end());
        break;
      case analysis::Explanation::Kind::lost:
        converted.reached = set_of(explanation, explanation.set(account.reached()));
        converted.missing = set_of(explanation, explanation.set(account.missing()));
        break;
    }
    accounts.dependencies.push_back(std::move(converted));
  }
  for (const analysis::Explanation::Rule& rule : explanation.rules()) {
    accounts.rules.push_back({set_of(explanation, explanation.set(rule.left)),
                              set_of(explanation, explanation.set(rule.right)),
                              steps_of(explanation, rule.steps_begin, rule.steps_end)});
  }
  return accounts;
}

}  // namespace fdpreserve
