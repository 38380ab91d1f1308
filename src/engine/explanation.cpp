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
//
// Then each sub-scheme's step gets the dependency lines that justify it.
// A step from X adds names Y of S that closure_F(X) holds. The lines are
// found by a closure from X over the dependencies, in which the lines of
// one left side fire together once a watch on its names, as in the
// engine's closures, finds them all held, stopped as soon as Y is held; then each name of Y leads
// back to the line that first gave it, and that line's left side to the lines of its names, and so
// on down to X. The lines kept go in the order they fired, so the left side of each lies in X and
// the right sides of the lines before it. A step's work is that of its closure up to Y, and all
// steps together spend at most the budget that explain() gives, a multiple of the engine's own
// work: past it, a step keeps no lines, as a search past a budget learns nothing.

#include <algorithm>
#include <string_view>
#include <utility>

#include "engine/explanation_builder.h"
#include "support/returned_memory.h"

namespace fdpreserve {

namespace analysis {

Explanation ExplanationBuilder::finish(std::uint64_t trace_budget) && {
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
  trace_lines(trace_budget);

  std::vector<Id> by_name(name_count);
  for (Id id = 0; id < by_name.size(); ++id) by_name[id] = id;
  std::sort(by_name.begin(), by_name.end(),
            [&](Id a, Id b) { return value.name(a) < value.name(b); });
  value.rank_.resize(by_name.size());
  for (Id rank = 0; rank < by_name.size(); ++rank) value.rank_[by_name[rank]] = rank;
  return std::move(value_);
}

// The steps that tracing one step may take, beside the budget of all: a
// step that the engine took in one event around a ring of groups would
// need the whole ring's lines, and spend the budget of many short ones.
constexpr std::uint64_t kStepTrace = std::uint64_t{1} << 10;

void ExplanationBuilder::trace_lines(std::uint64_t budget) {
  Explanation& value = value_;
  const auto dependencies = static_cast<Id>(value.lefts_.size());
  if (dependencies == 0) return;
  const std::size_t name_count = value.name_starts_.size() - 1;
  // The table is in the order of left sides: a unit is a run of positions
  // with one left side, and it fires as one.
  std::vector<Id> unit_first;  // unit -> its first position, then one past the last
  for (Id position = 0; position < dependencies; ++position) {
    if (position == 0 || value.lefts_[position] != value.lefts_[position - 1])
      unit_first.push_back(position);
  }
  const auto unit_count = static_cast<Id>(unit_first.size());
  unit_first.push_back(dependencies);
  const auto unit_left = [&](Id unit) { return value.set(value.lefts_[unit_first[unit]]); };
  // Each left side watches one name at a time, as the engine's closures
  // do: first its rarest, then, once that is held, the next one not held,
  // so that a name in every left side costs nothing. watchers[watch_begin[n],
  // watch_begin[n + 1]) are the units that watch name n first.
  std::vector<Id> left_uses(name_count, 0);
  std::vector<Id> empty_left;
  for (Id unit = 0; unit < unit_count; ++unit) {
    if (unit_left(unit).empty()) empty_left.push_back(unit);
    for (Id name : unit_left(unit)) ++left_uses[name];
  }
  const auto rarest = [&](Id unit) {
    Id best = kNoId;
    for (Id name : unit_left(unit)) {
      if (best == kNoId || left_uses[name] < left_uses[best]) best = name;
    }
    return best;
  };
  std::vector<Id> watch_begin(name_count + 1, 0);
  for (Id unit = 0; unit < unit_count; ++unit) {
    if (!unit_left(unit).empty()) ++watch_begin[rarest(unit) + 1];
  }
  for (std::size_t name = 0; name < name_count; ++name) watch_begin[name + 1] += watch_begin[name];
  std::vector<Id> watchers(watch_begin.back());
  {
    std::vector<Id> at(watch_begin.begin(), watch_begin.end() - 1);
    for (Id unit = 0; unit < unit_count; ++unit) {
      if (!unit_left(unit).empty()) watchers[at[rarest(unit)]++] = unit;
    }
  }
  std::vector<Id>().swap(left_uses);
  // One closure's scratch, reset through the lists of what it touched.
  constexpr Id kFrom = kNoId - 1;
  std::vector<Id> reason(name_count, kNoId);  // the position that gave the name, or kFrom
  std::vector<char> target(name_count, 0);
  std::vector<char> traced(name_count, 0);
  std::vector<Id> waiting(name_count, kNoId);  // the first entry of `waits` on the name
  struct Wait {
    Id unit;
    Id next;  // entry
  };
  std::vector<Wait> waits;
  std::vector<Id> waited;                    // the names that `waiting` holds entries for
  std::vector<Id> fired(unit_count, kNoId);  // its place in the order of firing
  std::vector<char> cited(dependencies, 0);
  std::vector<Id> held;  // in order of entry, also the closure's queue
  std::vector<Id> fired_units;
  std::vector<Id> stack;
  std::vector<Id> lines;
  std::vector<Id> added_names;
  std::uint64_t spent = 0;
  std::uint64_t stop = 0;  // of the step being traced

  const auto trace = [&](Step& step) {
    const auto from = value.set(step.from);
    // A copy: the step's lines are added as a set below, which may move
    // the sets' storage.
    added_names.assign(value.set(step.added).begin(), value.set(step.added).end());
    const std::vector<Id>& added = added_names;
    Id open = 0;
    const auto hold = [&](Id name, Id why) {
      reason[name] = why;
      held.push_back(name);
      if (target[name]) --open;
    };
    for (Id name : added) {
      target[name] = 1;
      ++open;
    }
    for (Id name : from) {
      if (reason[name] == kNoId) hold(name, kFrom);
    }
    // A unit of many lines stops once the added names are in, or the
    // step's steps are spent: the names after those are not needed.
    const auto fire = [&](Id unit) {
      fired[unit] = static_cast<Id>(fired_units.size());
      fired_units.push_back(unit);
      for (Id position = unit_first[unit];
           position < unit_first[unit + 1] && open != 0 && spent < stop; ++position) {
        for (Id name : value.right(position)) {
          ++spent;
          if (reason[name] == kNoId) hold(name, position);
        }
      }
    };
    // The unit's watched name is held: it waits on a name not held, or fires.
    const auto woken = [&](Id unit) {
      for (Id name : unit_left(unit)) {
        ++spent;
        if (reason[name] != kNoId) continue;
        if (waiting[name] == kNoId) waited.push_back(name);
        waits.push_back({unit, waiting[name]});
        waiting[name] = static_cast<Id>(waits.size() - 1);
        return;
      }
      fire(unit);
    };
    for (Id unit : empty_left) {
      if (open == 0) break;
      fire(unit);
    }
    // A step whose trace runs long is given up past its own share, so
    // that its work is at most that share and one left side.
    for (std::size_t head = 0; open != 0 && head < held.size() && spent < stop; ++head) {
      const Id name = held[head];
      for (Id i = watch_begin[name]; i < watch_begin[name + 1] && open != 0 && spent < stop; ++i)
        woken(watchers[i]);
      for (Id entry = waiting[name]; entry != kNoId && open != 0 && spent < stop;
           entry = waits[entry].next)
        woken(waits[entry].unit);
    }
    if (open == 0) {
      lines.clear();
      stack.assign(added.begin(), added.end());
      while (!stack.empty()) {
        const Id name = stack.back();
        stack.pop_back();
        if (traced[name]) continue;
        traced[name] = 1;
        const Id position = reason[name];
        if (position == kFrom || cited[position]) continue;
        cited[position] = 1;
        lines.push_back(position);
        for (Id left : value.set(value.lefts_[position])) stack.push_back(left);
      }
      const auto unit_of = [&](Id position) {
        return static_cast<Id>(std::upper_bound(unit_first.begin(), unit_first.end(), position) -
                               unit_first.begin() - 1);
      };
      std::sort(lines.begin(), lines.end(), [&](Id a, Id b) {
        return std::pair(fired[unit_of(a)], a) < std::pair(fired[unit_of(b)], b);
      });
      for (Id position : lines) cited[position] = 0;
      const Id set = add_long_set(lines);
      if (set < Explanation::kMaxRules) step.set_lines(set);
    }
    for (Id name : held) {
      reason[name] = kNoId;
      traced[name] = 0;
    }
    for (Id name : added) {
      target[name] = 0;
      traced[name] = 0;
    }
    for (Id name : waited) waiting[name] = kNoId;
    waited.clear();
    held.clear();
    waits.clear();
    for (Id unit : fired_units) fired[unit] = kNoId;
    fired_units.clear();
  };
  const auto trace_range = [&](Id begin, Id end) {
    for (Id i = begin; i < end && spent < budget; ++i) {
      if (value.steps_[i].source() != StepSource::scheme) continue;
      stop = std::min(budget, spent + kStepTrace);
      trace(value.steps_[i]);
    }
  };
  for (const Account& account : value.accounts_)
    trace_range(account.steps_begin(), account.steps_end());
  for (const Explanation::Rule& rule : value.rules_) trace_range(rule.steps_begin, rule.steps_end);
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
    if (step.source() == analysis::StepSource::rule && step.second() != analysis::kNoId)
      converted.second = step.second();
    converted.from = set_of(explanation, explanation.set(step.from));
    converted.added = set_of(explanation, explanation.set(step.added));
    for (analysis::Id line : explanation.lines(step)) converted.lines.push_back(line);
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
