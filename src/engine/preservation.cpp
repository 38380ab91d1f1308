#include "engine/preservation.h"

// The preservation engine: its search core, which composes the stages and
// the shortcuts that have files of their own.
//
// Symbols. F is the table and X -> Y one of its dependencies; a sub-scheme
// is S. The reached set R of X is the smallest superset of X with
// closure_F(R ∩ S) ∩ S ⊆ R for every S; X -> Y is preserved when Y ⊆ R, and
// the order in which the steps run does not change R. A unit is one left
// side of F with the right sides of its dependencies united; a unit is
// preserved exactly when all of its dependencies are. The kinds of names
// (K0, free, derivable) are defined in name_kinds.h, classes in
// unit_classes.h.
//
// Built once, each a function from the rows to a value: the kinds of the
// names (name_kinds.h), the units over classes (unit_classes.h), the groups
// (groups.h), and, beside them on a large input, the search order
// (search_order.h) and the certificates (certificates.h), which settle most
// names of most units without a search.
//
// Search. The unit's other names, its targets, are looked for by one search
// that grows R from the unit's key K (see find_key: X and the unit's proven
// names, less those that lead nowhere else, with R(X) = D ∪ R(K)) with two
// closures taking turns, one step each:
//  - the exact closure (scheme_closures.h): each S keeps its own closure_F,
//    over classes, of the names of R handed to it; a derivable name of S
//    that enters it enters R. Every name entering R is handed to each S that
//    holds it, one S per step and round-robin across names, so a name in
//    many sub-schemes delays no other. S is done once its derivable names
//    are all in R;
//  - the implied closure (implied_closure.h): the closure of R under the
//    rules, the proven units and the learned rules.
//
// Why a search ends. R only grows and holds at most X and the names of the
// sub-schemes, and every step consumes one queued event that is queued at
// most once per search: a class or group entering one S's closure, a name
// handed to one S, a name entering the implied closure; and the closure
// of a spilled S computed afresh (scheme_closures.h), which only a hand-off
// or an event of that S makes due. The search stops as soon as every
// target is in R (the unit is proven) or when the queues run dry: then R
// is final and the names still missing are lost.
//
// The shortcuts, each an object with its own budget and switch in
// EngineLimits, none of which changes a verdict: the implied closure,
// learning (learned_rules.h), kept reached sets (kept_reaches.h), groups
// (groups.h) and the pull (pull.h). Units are searched downstream first, so
// that a search along a chain finds the units further down proven.
//
// Runs that ask for every verdict (the accounts, the tests) run many
// searches to their final R, and there a closure that leaves a sub-scheme
// for good would run on in every search: a class entering the closure of S
// is not followed further when nothing it leads to is a name of S that R
// lacks (the reach order, see reach_order.h).
//
// Accounts. With a book (ExplanationBuilder), every unit that a
// certificate does not settle is searched, a search of a unit with a lost
// name runs to its final R, and each dependency's account is read back
// from its unit's search (see read_back): the search records, for every
// name, why it entered R and, for a name that S added, the names handed to
// S before it. The shortcuts become citations of other lines and of rules
// written once (a kept R, a learned rule, the join of a kept R), so an
// account is no longer than the search that found it.
//
// Hashing. Names are interned with a keyed hash and the search maps use a
// multiplier, both drawn per run, so no input can be prepared to collide.
// Only the names of F get ids: a name of S that no dependency holds never
// enters R or a closure_F, so S is kept as its names that F holds.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/certificates.h"
#include "engine/explanation_builder.h"
#include "engine/groups.h"
#include "engine/implied_closure.h"
#include "engine/kept_reaches.h"
#include "engine/learned_rules.h"
#include "engine/linear_closure.h"
#include "engine/name_kinds.h"
#include "engine/preservation_engine.h"
#include "engine/pull.h"
#include "engine/reach_order.h"
#include "engine/scheme_closures.h"
#include "engine/search_order.h"
#include "engine/unit_classes.h"
#include "support/beside_task.h"
#include "support/returned_memory.h"
#include "support/stamped.h"

namespace fdpreserve {

namespace analysis {

namespace {

// Why a name entered R in the current search.
constexpr Id kSeedReason = kNoId;
constexpr Id kRuleReason = Id{1} << 31;  // or'ed with the rule

class PreservationEngine {
  friend class fdpreserve::analysis::ImpliedClosure;  // it calls the rule hooks below

 public:
  // With `keep_names`, the names stay for verdicts(); otherwise they go
  // once the sub-schemes are read.
  PreservationEngine(const Decomposition& decomposition, const DependencyTable& table,
                     bool keep_names, const EngineLimits& limits, EngineWork& work)
      : PreservationEngine(limits, work) {
    table_ = InternedTable(table, seed_);
    scheme_names_.reserve(decomposition.size(), decomposition.size());
    std::vector<Id> ids;
    for (const AttributeSet& scheme : decomposition) read_scheme(scheme, ids);
    name_count_ = table_.names.size();
    stop_at_lost_ = !keep_names;
    if (!keep_names) {
      table_.names = NameIds(seed_);
      std::vector<Id>().swap(table_.first_dependency);
    }
    build();
  }

  // For the accounts of every dependency, written into `book`; takes the
  // containers, which are freed once read.
  PreservationEngine(Decomposition&& decomposition, DependencyTable&& table,
                     ExplanationBuilder& book, const EngineLimits& limits, EngineWork& work)
      : PreservationEngine(limits, work) {
    book_ = &book;
    std::size_t right_names = 0;
    for (const Dependency& dependency : table) right_names += dependency.right.size();
    book.reserve(table.size(), right_names);
    table_ = InternedTable(std::move(table), seed_,
                           [&](Id unit, const std::vector<Id>& left, std::vector<Id>& right) {
                             if (unit == left_set_.size()) left_set_.push_back(book.add_set(left));
                             book.add_dependency(left_set_[unit], right);
                           });
    name_count_ = table_.names.size();
    std::vector<Id> ids;
    // Every name of a sub-scheme is shown; the names that no dependency
    // holds get ids after those of F, which the searches never see.
    scheme_names_.reserve(decomposition.size(), decomposition.size());
    drain_returning_memory(decomposition, [&](AttributeSet&& scheme) {
      ids.clear();
      table_.names.intern_all(scheme, ids);
      const auto extras =
          std::partition(ids.begin(), ids.end(), [&](Id id) { return id < name_count_; });
      book.add_scheme_extras(std::span<const Id>(ids).subspan(extras - ids.begin()));
      ids.erase(extras, ids.end());
      scheme_names_.push_sorted_row(ids);
    });
    book.take_names(std::move(table_.names));  // the searches look no name up
    return_freed_memory();
    stop_at_lost_ = false;
    build();
  }

  // Starts from the rows of ids that a run built while it read its lines.
  PreservationEngine(EngineInput&& input, const EngineLimits& limits, EngineWork& work)
      : PreservationEngine(limits, work) {
    EngineInput::Finished rows = std::move(input).finish();
    name_count_ = rows.name_count;
    table_.left = std::move(rows.left);
    table_.right = std::move(rows.right);
    scheme_names_ = std::move(rows.schemes);
    build();
  }

 private:
  PreservationEngine(const EngineLimits& limits, EngineWork& work)
      : seed_(draw_run_seed()),
        table_(seed_),
        limits_(limits),
        work_(work),
        learned_(seed_, limits.map_capacity),
        epoch_(limits.first_epoch),
        closures_(seed_, limits.map_capacity, work),
        name_state_(epoch_),
        scheme_state_(epoch_) {}

 public:
  // Certificates for every unit first, so that the searches can use all
  // they prove; then the searches, downstream first.
  bool preserves_all() {
    if (!all_possible_) return false;
    order_schemes_by_class();
    for (Id unit : search_order_) {
      if (has_open(unit) && !search(unit)) return false;
    }
    return true;
  }

  // Every unit searched that a certificate does not settle, and each
  // dependency's account read back from the search of its unit.
  void explain_all() {
    order_schemes_by_class();
    std::vector<char> searched(table_.unit_count(), 0);
    for (Id unit : search_order_) {
      if (has_open(unit) || has_lost(unit)) {
        search(unit);
        searched[unit] = 1;
      }
    }
    for (Id unit = 0; unit < table_.unit_count(); ++unit) {
      if (!searched[unit]) account_lines(unit, false);
    }
    book_->take_schemes(std::move(scheme_names_));
  }

  std::vector<bool> verdicts(const DependencyTable& table) {
    order_schemes_by_class();
    for (Id unit : search_order_) {
      if (has_open(unit)) search(unit);
    }
    // A dependency is preserved when every name of its right side is proven.
    std::vector<bool> result;
    result.reserve(table.size());
    Id unit = 0;
    std::size_t position = 0;
    for (const Dependency& dependency : table) {
      if (unit + 1 < table_.unit_count() && table_.first_dependency[unit + 1] == position) ++unit;
      const auto right = table_.right[unit];
      bool preserved = true;
      for (std::string_view name : dependency.right) {
        const Id id = table_.names.find(name);
        const std::size_t i = static_cast<std::size_t>(
            std::lower_bound(right.begin(), right.end(), id) - right.begin());
        preserved = preserved && proven_[table_.right.offset(unit) + i] == kProven;
      }
      result.push_back(preserved);
      ++position;
    }
    return result;
  }

 private:
  // Below this many names the build's scratch data is small, and its freed
  // blocks are reused by the searches.
  static constexpr std::size_t kFewNames = std::size_t{1} << 16;
  static constexpr std::size_t kLongWorkPerStep = 8;

  // ---- Built once ----------------------------------------------------------

  const UnitClasses& classes() const { return closures_.classes(); }

  // Only the names of F, as the top comment says.
  void read_scheme(const AttributeSet& scheme, std::vector<Id>& ids) {
    ids.clear();
    table_.names.find_all(scheme, ids);
    scheme_names_.push_sorted_row(ids);
  }

  void build() {
    const std::size_t name_count = name_count_;
    schemes_of_name_ = scheme_names_.inverted(name_count);
    Rows units_of_name = table_.left.inverted(name_count);
    NameKinds kinds =
        name_kinds(table_.left, table_.right, units_of_name, scheme_names_, schemes_of_name_);
    free_ = std::move(kinds.free);
    derivable_ = std::move(kinds.derivable);
    left_uses_ = std::move(kinds.left_uses);
    scheme_derivable_ = std::move(kinds.scheme_derivable);
    if (book_) {
      citing_line_.assign(table_.right.value_count(), kNoId);
      last_handoff_.resize(scheme_names_.size());
      walked_.resize(name_count);
      joined_rule_.assign(table_.unit_count(), kNoId);
      for (Id name = 0; name < name_count; ++name) {
        if (free_[name]) free_names_.push_back(name);
      }
    }
    const std::size_t ids_in_input =
        table_.left.value_count() + table_.right.value_count() + scheme_names_.value_count();
    // The search order and the certificates need none of the rows built
    // below, nor these anything of them. So on a large input they are found
    // on a thread of their own meanwhile: a run's reading side has finished
    // by now, and its core is free. On a small one they come first: the
    // graph of the search order, the largest of the scratch data, is gone
    // before the rows below are built. The task reads only rows that
    // nothing changes until the join, and writes only the two values here.
    std::vector<Id> order;
    Certificates certificates;
    const CertificateInput certificate_input{table_.left,      table_.right, scheme_names_,
                                             schemes_of_name_, free_,        limits_.covering_scan};
    BesideTask order_and_certificates(
        [&units_of_name, &order, &certificates, &certificate_input, &derivable = derivable_,
         with_sources = book_ != nullptr, stop_at_lost = stop_at_lost_] {
          order = downstream_order(certificate_input.left, certificate_input.right, units_of_name,
                                   derivable);
          units_of_name = Rows();
          certificates = certify(certificate_input, with_sources, stop_at_lost);
        },
        ids_in_input >= limits_.beside_ids);
    UnitClasses classes = unit_classes(table_.left, table_.right, kinds.in_k0);
    std::vector<char>().swap(kinds.in_k0);  // free_ says all that is needed of it now
    Groups groups =
        limits_.groups ? find_groups(classes, limits_.group_steps_per_id) : no_groups(classes);
    work_.groups = groups.count;
    closures_.set_units(std::move(classes), std::move(groups));
    closures_.set_schemes(scheme_names_, closures_.classes().class_of);
    closures_.set_entry_limit(
        limits_.closure_entries_floor + limits_.closure_entries_per_id * ids_in_input,
        scheme_names_.size());
    closures_.set_gain_step(limits_.closure_gain_step);
    implied_.build(table_.left, name_count_,
                   [&](std::span<const Id> left) { return rarest_unfree(left); });
    name_state_.resize(name_count);
    scheme_state_.resize(scheme_names_.size());
    learned_.start(limits_, table_.unit_count(), name_count, ids_in_input);
    kept_.start(limits_, table_.unit_count(), ids_in_input);
    order_and_certificates.join();
    search_order_ = std::move(order);
    proven_ = std::move(certificates.proven);
    certified_ = std::move(certificates.certified);
    certificate_scheme_ = std::move(certificates.certificate_scheme);
    all_possible_ = certificates.all_possible;
    if (name_count >= kFewNames) return_freed_memory();  // the scratch data of the build
  }

  // The certificates look names up in each sub-scheme by id; the searches
  // after them want the names of S in class c as one contiguous range.
  void order_schemes_by_class() {
    for (Id scheme = 0; scheme < scheme_names_.size(); ++scheme) {
      auto row = scheme_names_.mutable_row(scheme);
      std::sort(row.begin(), row.end(), [&](Id a, Id b) {
        return std::pair(classes().class_of[a], a) < std::pair(classes().class_of[b], b);
      });
    }
  }

  Id rarest_unfree(std::span<const Id> left) const {
    Id rarest = kNoId;
    for (Id name : left) {
      if (free_[name]) continue;
      if (rarest == kNoId || left_uses_[name] < left_uses_[rarest]) rarest = name;
    }
    return rarest;
  }

  // ---- Certificates --------------------------------------------------------

  bool has_lost(Id unit) const {
    const auto begin = proven_.begin() + static_cast<std::ptrdiff_t>(table_.right.offset(unit));
    return std::find(begin, begin + static_cast<std::ptrdiff_t>(table_.right[unit].size()),
                     kLost) != begin + static_cast<std::ptrdiff_t>(table_.right[unit].size());
  }

  bool has_open(Id unit) const {
    const auto begin = proven_.begin() + static_cast<std::ptrdiff_t>(table_.right.offset(unit));
    return std::find(begin, begin + static_cast<std::ptrdiff_t>(table_.right[unit].size()),
                     kOpen) != begin + static_cast<std::ptrdiff_t>(table_.right[unit].size());
  }

  // ---- One search ----------------------------------------------------------

  bool reached(Id name) const { return free_[name] || name_state_.get(name).reached; }

  // Derivable names of S not in R yet; S is done at zero. A name in few
  // sub-schemes is counted off in all of them when it enters R; a name in
  // many, when it is handed to S (or S reaches it itself), so that its entry
  // costs no fan-out. The count may lag R, never lead it.
  bool heavy(Id name) const { return schemes_of_name_[name].size() > limits_.light_schemes; }

  Id& scheme_open(Id scheme) {
    Id& open = scheme_state_.at(scheme).open;
    if (open == kNoId) open = scheme_derivable_[scheme];
    return open;
  }

  bool search(Id unit) {
    // Built at the first search, so that a run settled by certificates
    // never pays for it.
    if (!stop_at_lost_ && !reach_order_.built())
      reach_order_.build(classes(), scheme_names_, derivable_);
    if (book_ && unread_reach_ != kNoId) read_back_kept();
    epoch_.advance();
    ++work_.searches;
    closures_.clear();
    handing_.clear();
    implied_.clear();
    reach_count_ = 0;
    deriving_schemes_.clear();
    pull_.clear();
    targets_left_ = 0;
    if (book_) {
      // A long search's records, read back by now, leave no room behind.
      if (handoffs_.capacity() > limits_.retained_scratch) decltype(handoffs_)().swap(handoffs_);
      if (reach_head_.capacity() > limits_.retained_scratch)
        decltype(reach_head_)().swap(reach_head_);
      handoffs_.clear();
      reach_head_.clear();
      // A lost name's account shows the final R, so that search runs on.
      exhaustive_ = has_lost(unit);
    }
    const auto right = table_.right[unit];
    char* const state = proven_.data() + table_.right.offset(unit);
    searched_unit_ = unit;
    reached_list_.clear();
    target_list_.clear();
    for (std::size_t i = 0; i < right.size(); ++i) {
      if (state[i] == kOpen) {
        name_state_.at(right[i]).target = true;
        target_list_.push_back(right[i]);
        ++targets_left_;
      }
    }
    find_key(unit);
    if (!book_) {
      if (key_kept_ != kNoId && (key_kept_whole_ || all_targets_in(key_kept_)))
        return answer_from(key_kept_, unit);
    } else if (const ExplainedKey* explained = explained_key(); explained != nullptr) {
      return explain_from_key(*explained, unit);
    }
    find_target_schemes();
    for (Id name : key_) {
      if (!reached(name)) reach(name, kSeedReason);
    }
    // A search that runs long is completed to its final R instead, which
    // then proves the targets of every search that reaches this left side.
    const std::size_t long_search = kept_.long_search(table_.left[unit].size() + right.size());
    completing_ = false;
    bool completed = true;
    std::size_t steps = 0;
    // Long by its steps, or by its work, which a step of the implied
    // closure may multiply: kLongWorkPerStep times as much.
    const std::uint64_t work_at_start = work_.total();
    bool long_seen = false;
    bool ran_dry = false;  // R is final
    // Once long, a search is completed, even one that has just found its
    // targets, or kept as it is when its queues ran dry.
    const auto becomes_long = [&] {
      if (long_seen || completing_ || joining_ != kNoId ||
          (steps < long_search && work_.total() - work_at_start < kLongWorkPerStep * long_search))
        return false;
      long_seen = true;
      completing_ = kept_.should_complete(unit) &&
                    (keeper_unit_ == kNoId || kept_.should_complete(keeper_unit_));
      return completing_;
    };
    while (!finished()) {
      bool stepped = false;
      // The two implied queues take turns too: a name the exact closure
      // added may lead to a kept R sooner than a long walk along rules.
      if (implied_.step(*this, steps, learned_)) stepped = true;
      if (finished() && !becomes_long()) break;
      if (closures_.has_event()) {
        scheme_step(closures_.take_event());
        stepped = true;
        closures_.drop_taken();
      } else if (!handing_.empty()) {
        hand_one();
        stepped = true;
      } else if (closures_.has_dirty()) {
        close_afresh(closures_.take_dirty());
        stepped = true;
      }
      if (!stepped) {
        becomes_long();  // R is final: kept if long
        ran_dry = true;
        break;
      }
      ++steps;
      if (completing_) {
        if (!kept_.completion_step()) {
          completing_ = false;  // over budget: stop as a plain search does
          completed = false;
        }
      } else {
        becomes_long();
      }
    }
    const bool proven = targets_left_ == 0;
    // A search that joined a kept R has that R as its final one already.
    // In the plain run, a long search's R is kept whenever it is final,
    // completed or not, and otherwise as a part of R(K) (see keep_part).
    if (joining_ == kNoId && ((completing_ && completed) || (!book_ && long_seen && ran_dry))) {
      keep_reach(unit);
    } else if (!book_ && long_seen && joining_ == kNoId && key_kept_ == kNoId) {
      keep_part();
    }
    if (book_) {
      if (joining_ != kNoId) {
        add_joined_rule(unit);
        explain_joined_key(unit);
      }
      account_lines(unit, true);
      exhaustive_ = false;
    }
    release_large_scratch();
    completing_ = false;
    if (joining_ != kNoId) {
      kept_.share(unit, joining_);
      // R(K) reached a kept R that holds K, so the two are equal: a later
      // search from K is answered by it, instead of walking to it again.
      if (!book_) keep_by_key(joining_, true);
    }
    joining_ = kNoId;
    if (proven) learn(unit);
    learn_scheme_steps();
    for (std::size_t i = 0; i < right.size(); ++i) {
      if (state[i] == kOpen) state[i] = reached(right[i]) ? kProven : kLost;
    }
    return proven;
  }

  // The key of the search: the names of X and of the unit's proven names P
  // (the start, X ∪ P), less the dead ones: a name of the start is dead
  // when every sub-scheme that holds it has all its derivable names in the
  // start (a name that no sub-scheme holds is dead). With D the dead names
  // and K the key, R(X) = D ∪ R(K) (doc/engine.md), and a target, which is
  // outside the start, is in R(X) exactly when it is in R(K); so the search
  // grows R from K. Deciding costs at most EngineLimits::key_steps_per_name
  // steps per name of the start, plus key_steps: past that, a name counts
  // as alive, which only makes the key larger.

  void find_key(Id unit) {
    start_.clear();
    key_round_ = 0;
    whole_key_ = true;
    for (Id name : table_.left[unit]) {
      if (!free_[name]) start_.push_back(name);
    }
    key_kept_ = kNoId;
    key_search_steps_ = 0;
    start_sources_.clear();
    reduce_key(unit);
    keeper_unit_ = key_owner_ != kNoId ? key_owner_ : (whole_key_ ? unit : kNoId);
    if (book_) {
      round_units_.clear();
      first_start_.assign(start_.begin(), start_.end());
      take_key_rounds(unit);
      sort_start_sources();  // for start_source, once
      return;
    }
    take_key_rounds(unit);
  }

  void take_key_rounds(Id unit) {
    // K may be the left side of another unit, whose proven names are in
    // R(K) too: the start of a round is K and those names, and its dead
    // names D' go, K' the rest, with R(K) = D' ∪ R(K') as in the first
    // round. A target is in no start's D, so it is in R(X) exactly when it
    // is in R(K'): the search grows R from the last key, at most
    // EngineLimits::key_rounds rounds on. A round is kept even when its key
    // is larger: R(K') is the same for every search whose key reaches K, so
    // it serves them all, where K may be their own (foreign_keys: {x_i} ->
    // the entries of a chain, {x_i, u_i} -> y_i). Each round's key is
    // looked up among the kept R(K) (under --explain, among the keys with a
    // rule, explained_key); in the plain run the R of the search is kept
    // for the last round's unit, whose R it is part of. An account derives
    // a round's names from the left side of the unit that brought them
    // (read_back, produce_round_name).
    for (std::size_t round = 1; round < limits_.key_rounds; ++round) {
      if (book_ ? explained_key() != nullptr : kept_by_key()) return;
      if (key_owner_ == kNoId || key_owner_ == unit) return;
      const Id owner = key_owner_;
      // A unit of many searches' rounds may have many proven names: a
      // round reads them all, so a round through more than
      // key_round_names of them is not taken, and a search's rounds read
      // at most that many names each beside its own key.
      if (table_.right[owner].size() > limits_.key_round_names) break;
      start_.assign(key_.begin(), key_.end());
      if (book_) round_units_.push_back(owner);
      reduce_key(owner);
      // An account cites a kept R from its unit's left side, or from its
      // key (read_back_kept): R(K') is R(X) only when nothing was dead.
      keeper_unit_ =
          key_owner_ != kNoId ? key_owner_ : (book_ ? (whole_key_ ? unit : kNoId) : owner);
      if (key_owner_ == owner) break;  // nothing of its proven names was dead
    }
    if (!book_) kept_by_key();
  }

  // The unit whose proven names brought a name of a round's start: the
  // searched unit, unless a later round's did. The first round that
  // brought it names it, so that each source's left side comes from
  // earlier rounds only, and a trace through them never goes round in a
  // cycle (sort_start_sources, before the trace).
  void sort_start_sources() {
    std::stable_sort(start_sources_.begin(), start_sources_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  Id start_source(Id name) const {
    const auto at = std::lower_bound(start_sources_.begin(), start_sources_.end(), name,
                                     [](const auto& entry, Id n) { return entry.first < n; });
    return at != start_sources_.end() && at->first == name ? at->second : searched_unit_;
  }

  // The key from start_ (less the free names) and the proven names of
  // `unit`.
  void reduce_key(Id unit) {
    key_.clear();
    const auto right = table_.right[unit];
    const char* const state = proven_.data() + table_.right.offset(unit);
    const auto before = static_cast<std::ptrdiff_t>(start_.size());  // the last key, ascending
    for (std::size_t i = 0; i < right.size(); ++i) {
      if (state[i] != kProven || free_[right[i]]) continue;
      if (unit != searched_unit_ &&
          !std::binary_search(start_.begin(), start_.begin() + before, right[i]))
        start_sources_.emplace_back(right[i], unit);
      start_.push_back(right[i]);
    }
    std::sort(start_.begin(), start_.end());
    start_.erase(std::unique(start_.begin(), start_.end()), start_.end());
    ++key_round_;
    for (Id name : start_) name_state_.at(name).start = key_round_;
    const std::size_t budget = limits_.key_steps_per_name * start_.size() + limits_.key_steps;
    std::size_t left = budget;
    // The names of fewest sub-schemes first, the likeliest to be dead.
    by_schemes_.assign(start_.begin(), start_.end());
    std::sort(by_schemes_.begin(), by_schemes_.end(),
              [&](Id a, Id b) { return schemes_of_name_[a].size() < schemes_of_name_[b].size(); });
    for (Id name : by_schemes_) {
      if (!dead(name, left)) key_.push_back(name);
    }
    std::sort(key_.begin(), key_.end());
    work_.key_steps += budget - left;
    key_search_steps_ += budget - left;
    if (key_search_steps_ > work_.largest_key) work_.largest_key = key_search_steps_;
    whole_key_ = whole_key_ && key_.size() == start_.size();
    key_owner_ = unit_of_left(key_);
  }

  // A target is never dead: in a later round it may lie in the start.
  bool dead(Id name, std::size_t& budget) const {
    if (heavy(name) || name_state_.get(name).target) return false;
    const auto schemes = schemes_of_name_[name];
    for (Id scheme : schemes) {
      if (scheme_derivable_[scheme] > start_.size()) return false;
    }
    for (Id scheme : schemes) {
      const auto members = scheme_names_[scheme];
      if (members.size() > budget) return false;
      for (Id member : members) {
        --budget;
        if (derivable_[member] && name_state_.get(member).start != key_round_) return false;
      }
    }
    return true;
  }

  // The unit whose left side, less its free names, is `names` (ascending,
  // none free), or kNoId; it watches the same
  // name, and at most EngineLimits::owner_scan units watching it are read.
  Id unit_of_left(std::span<const Id> names) const {
    const Id rarest = rarest_unfree(names);
    if (rarest == kNoId) return kNoId;
    std::size_t scanned = 0;
    for (Id unit : implied_.units_watching(rarest)) {
      if (++scanned > limits_.owner_scan) break;
      // Its free names are in every R: the unit's left side less them.
      const auto left = table_.left[unit];
      auto name = names.begin();
      bool same = true;
      for (Id member : left) {
        if (free_[member]) continue;
        if (name == names.end() || *name != member) {
          same = false;
          break;
        }
        ++name;
      }
      if (same && name == names.end()) return unit;
    }
    return kNoId;
  }

  std::uint64_t key_hash() const { return hash_of(key_); }

  std::uint64_t hash_of(std::span<const Id> key) const {
    std::uint64_t hash = seed_.k1;
    for (Id name : key) hash = (hash ^ name) * (seed_.k0 | 1);
    return hash ^ (hash >> 29);
  }

  // A kept R(K) for this search's key K, or kNoId.
  // A kept R for this search's key K, into key_kept_: R(K) itself
  // (key_kept_whole_), or part of it, the R of a search from K that was
  // not completed; false when none is kept.
  bool kept_by_key() {
    key_kept_ = kNoId;
    const auto at = kept_keys_.find(key_hash());
    if (at == kept_keys_.end() || at->second.key != key_) return false;
    key_kept_ = at->second.reach;
    key_kept_whole_ = at->second.whole;
    return true;
  }

  // Keeps a kept R by this search's key: R(K), or with `whole` false a part
  // of it, which R(K) replaces.
  void keep_by_key(Id reach, bool whole) {
    auto [at, added] = kept_keys_.try_emplace(key_hash(), KeptKey{key_, reach, whole});
    if (!added && whole && !at->second.whole) at->second = KeptKey{key_, reach, whole};
  }

  bool all_targets_in(Id reach) const {
    return std::all_of(target_list_.begin(), target_list_.end(),
                       [&](Id target) { return in_kept(reach, target); });
  }

  // The search of `unit` is answered by a kept R(K): each target is in it
  // or lost.
  bool answer_from(Id kept, Id unit) {
    const auto right = table_.right[unit];
    char* const state = proven_.data() + table_.right.offset(unit);
    bool proven = true;
    for (std::size_t i = 0; i < right.size(); ++i) {
      if (state[i] != kOpen) continue;
      state[i] = in_kept(kept, right[i]) ? kProven : kLost;
      proven = proven && state[i] == kProven;
    }
    return proven;
  }

  // ---- Kept reached sets by key, under --explain ----------------------------
  //
  // An account starts from X, not from K; so where the plain run answers a
  // search by the kept R(K) of its key at once, an explanation cites a rule
  // of the explanation whose left side is K: the derivation of R(K) that
  // the search which kept it read back from K, or, for a search that
  // joined a unit's kept R, the derivation from K of that unit's left side
  // with the unit's kept R after it (`by rules J, K: from K adds ...`). The
  // names of K come from X by the unit's certificates (K lies in X ∪ P)
  // and by the units of its key rounds (produce_round_name), so each
  // later search with the same key costs its own accounts only:
  // without this, every search of `pull_flood` walked both of its rings
  // again to join the one kept R. A key that some search reaches midway
  // can be joined the same way: read_back visits the names of K, whatever
  // gave them.

  // K, K as a set of the book, the kept R, and the rule from K to the left
  // side of that R's unit, or kNoId when the R was kept by its key alone
  // (its own rule is from K).
  struct ExplainedKey {
    std::vector<Id> key;
    Id key_set = kNoId;
    Id reach = kNoId;
    Id joined_rule = kNoId;
  };

  const ExplainedKey* explained_key() const {
    const auto at = explained_keys_.find(key_hash());
    if (at == explained_keys_.end() || at->second.key != key_) return nullptr;
    return &at->second;
  }

  // The search of `unit` is answered by the kept R(K) of its key: each
  // target is in it or lost, and each account cites the key's rule.
  bool explain_from_key(const ExplainedKey& explained, Id unit) {
    key_join_ = &explained;
    account_lines(unit, true);
    key_join_ = nullptr;
    return answer_from(explained.reach, unit);
  }

  // After a search that joined a kept R: the rule from its key K to the
  // left side of that R's unit, unless K is the unit's own left side (a
  // later search with that key fires this unit at once).
  void explain_joined_key(Id unit) {
    const auto left = table_.left[unit];
    if (std::equal(left.begin(), left.end(), key_.begin(), key_.end()) ||
        explained_keys_.contains(key_hash()))
      return;
    const Id key_set = book_->add_set(key_);
    const Id rule = joined_rule_from(key_, key_set, unit, false);
    explained_keys_.emplace(key_hash(), ExplainedKey{key_, key_set, joining_, rule});
  }

  // Why `name` of the kept R of the search's key is in R: that R's rules
  // from K, whose names come from X.
  void produce_from_key(Id name) {
    const ExplainedKey& explained = *key_join_;
    const Id order = reach_count_ + 1;
    const auto visit_key = [&](std::span<const Id> names) {
      for (Id from : names) walk_visit(from);
    };
    if (explained.joined_rule == kNoId) {
      produce(Producer::key, kept_rule_[explained.reach], explained.key_set, kNoId, order, name);
      return visit_key(explained.key);
    }
    const Id keeper = keeper_[explained.reach];
    const auto keeper_left = table_.left[keeper];
    if (std::includes(explained.key.begin(), explained.key.end(), keeper_left.begin(),
                      keeper_left.end())) {
      produce(Producer::rule, kept_rule_[explained.reach], keeper, kNoId, order, name);
      return visit_key(keeper_left);
    }
    if (std::binary_search(keeper_left.begin(), keeper_left.end(), name)) {
      produce(Producer::key, explained.joined_rule, explained.key_set, kNoId, order, name);
    } else {
      produce(Producer::key, explained.joined_rule, explained.key_set, kept_rule_[explained.reach],
              order, name);
    }
    visit_key(explained.key);
  }

  // Frees the maps and queues that grew past limits_.retained_scratch; the
  // next search that needs them grows them again, at a cost in proportion
  // to its own steps.
  void release_large_scratch() {
    const std::size_t most = limits_.retained_scratch;
    work_.most_closure_entries =
        std::max<std::uint64_t>(work_.most_closure_entries, closures_.entries());
    closures_.release_large(most, limits_.map_capacity);
    auto release = [most](auto& entries) {
      if (entries.capacity() > most) std::remove_reference_t<decltype(entries)>().swap(entries);
    };
    implied_.release_large(most);
    release(reached_list_);
    handing_.clear();  // its blocks go as it is read; what is left, here
  }

  // Done once every target is in R, unless R is being completed; or once R
  // is known to equal a kept R, which holds every name that R will reach.
  bool finished() const {
    return (targets_left_ == 0 && !completing_ && !exhaustive_) || joining_ != kNoId;
  }

  // ---- Complete reached sets -----------------------------------------------

  // Keeps the final R of the unit's left side, if the budget allows.
  // R grew from the key K: it is R(K), kept for the unit whose left side
  // is K, for this unit when K is its whole start (then R(K) = R(X)), and
  // in the plain run for every later search whose key is K. In the plain
  // run the unit may instead be that of the last key round before K, and
  // the searched unit shares it: R(K) is then part of their R, and closed,
  // which is all that reaching their left side (reached_kept_left) needs.
  void keep_reach(Id unit) {
    const Id keeper = keeper_unit_;
    // An account cites a unit's kept R, or one of no unit by its key.
    if (book_ && keeper == kNoId && explained_keys_.contains(key_hash())) return;
    const Id kept = kept_.keep(keeper, reached_list_);
    if (kept == kNoId) return;
    ++work_.kept_reaches;
    if (!book_) {
      if (keeper != unit) kept_.share(unit, kept);
      keep_by_key(kept, true);
    }
    if (book_) {
      // Its derivation is read back when the next search starts, while
      // this search's records still stand: only a later search can cite
      // it, and a run without one never holds it.
      kept_rule_.push_back(kNoId);
      keeper_.push_back(keeper);
      unread_reach_ = kept;
      unread_key_ = key_;
    }
  }

  // A long search that stopped at its targets before its R was final (its
  // completion was not allowed, or ran out of budget) keeps what it
  // reached by its key K: a part of R(K). A later search from K whose
  // targets all lie in that part has them all; any other searches as if
  // nothing were kept. Around a shared key (the entries of many motifs
  // that all searches enter, and one unit at their ends that derives every
  // search's target) the first search's part holds every later target.
  void keep_part() {
    const Id kept = kept_.keep(kNoId, reached_list_);
    if (kept == kNoId) return;
    ++work_.kept_reaches;
    keep_by_key(kept, false);
  }

  // The derivation of every name of the kept R from its unit's left side,
  // cut down to what the citations need once all are known.
  void read_back_kept() {
    const Id reach = unread_reach_;
    const Id unit = keeper_[reach];
    unread_reach_ = kNoId;
    const Id begin = book_->step_count();
    if (unit != kNoId) {
      read_back(kept_.names(reach), table_.left[unit], unit, true, unit == searched_unit_);
      kept_rule_[reach] = book_->add_rule(left_set_[unit], begin, book_->step_count());
      // Grown from K, the unit's whole left side: a later search from K
      // cites this rule at once (explained_key), as the plain run answers
      // it by R(K), instead of growing R from K again.
      const auto left = table_.left[unit];
      const std::uint64_t hash = hash_of(unread_key_);
      if (std::equal(left.begin(), left.end(), unread_key_.begin(), unread_key_.end()) &&
          !explained_keys_.contains(hash)) {
        explained_keys_.emplace(
            hash, ExplainedKey{std::move(unread_key_), left_set_[unit], reach, kNoId});
      }
      unread_key_.clear();
      return;
    }
    // Kept by its key alone: R grew from K.
    read_back(kept_.names(reach), unread_key_, kNoId, false, false);
    const Id key_set = book_->add_set(unread_key_);
    kept_rule_[reach] = book_->add_rule(key_set, begin, book_->step_count());
    const std::uint64_t hash = hash_of(unread_key_);
    explained_keys_.emplace(hash, ExplainedKey{std::move(unread_key_), key_set, reach, kNoId});
    unread_key_.clear();
  }

  bool in_kept(Id reach_id, Id name) const { return free_[name] || kept_.holds(reach_id, name); }

  // The left side of `unit` is in R, and its final R is kept: all of it is
  // in R as well, so every target in it is reached. When this search's left
  // side lies in that R too, the two share it.
  void reached_kept_left(Id unit) {
    const Id reach_id = kept_.of_unit(unit);
    if (!kept_.first_use(reach_id)) return;
    for (Id target : target_list_) {
      if (!reached(target) && in_kept(reach_id, target)) reach(target, kRuleReason | unit);
    }
    if (joining_ == kNoId &&
        std::all_of(key_.begin(), key_.end(), [&](Id name) { return in_kept(reach_id, name); })) {
      joining_ = reach_id;
      joined_via_ = unit;
    }
  }

  void reach(Id name, Id reason) {
    NameState& state = name_state_.at(name);
    state.reached = true;
    state.reason = reason;
    state.reach_order = ++reach_count_;
    if (book_) reach_head_.push_back(reason < kRuleReason ? last_handoff_.get(reason) : kNoId);
    if (reason < kRuleReason) {
      Id& last = scheme_state_.at(reason).last_derived;
      if (last == 0) deriving_schemes_.push_back(reason);
      last = reach_count_;
    }
    if (state.target) --targets_left_;
    reached_list_.push_back(name);
    if (derivable_[name] && !heavy(name)) {
      for (Id scheme : schemes_of_name_[name]) --scheme_open(scheme);
    }
    if (heavy(name) && classes().class_of[name] != kNoId) {
      pull_.reached(name);
      if (!completing_ && reason != kSeedReason) pull_to_targets(name);
    }
    imply(name, reason != kSeedReason && (reason & kRuleReason) != 0);
    if (!schemes_of_name_[name].empty()) handing_.emplace_back(name, 0);
  }

  // Hands the front name of the round to its next sub-scheme.
  void hand_one() {
    auto [name, next] = handing_.front();
    handing_.pop_front();
    const auto schemes = schemes_of_name_[name];
    const Id scheme = schemes[next];
    ++work_.distributions;
    if (scheme_derivable_[scheme] != 0) {
      if (pull_.on() && !completing_ && !heavy(name) && !scheme_state_.get(scheme).pulled)
        pull_heavy(scheme);
      Id& open = scheme_open(scheme);
      // A name that S reached itself was counted off then.
      if (derivable_[name] && heavy(name) && name_state_.get(name).reason != scheme) --open;
      if (open != 0 && classes().class_of[name] != kNoId &&
          closures_.enter(scheme, classes().class_of[name]) && book_)
        record_handoff(scheme, name);
    }
    if (next + 1 < schemes.size()) handing_.emplace_back(name, static_cast<Id>(next + 1));
  }

  // S pulls the names of R in many sub-schemes that it holds (see pull.h).
  // They are counted off when their round reaches S, not here, so the
  // count only lags.
  void pull_heavy(Id scheme) {
    scheme_state_.at(scheme).pulled = true;
    const auto pulled = [&](Id name) {
      return heavy(name) && classes().class_of[name] != kNoId && name_state_.get(name).reached;
    };
    pull_.pull(scheme_names_[scheme], classes().class_of, work_, pulled, [&](Id name) {
      if (closures_.enter(scheme, classes().class_of[name]) && book_) record_handoff(scheme, name);
    });
  }

  bool scheme_done(Id scheme) { return scheme_open(scheme) == 0; }

  // The sub-schemes of the targets in few sub-schemes, at most
  // light_schemes of them in all. A name of many sub-schemes that enters R
  // goes to these at once: its round goes in the order of the sub-schemes'
  // ids, and behind the rounds of every name before it, and would reach
  // the one that gives a target only after all of those (star_ring: c
  // enters R from {Lj, c}, and the target Lj+1 is in {Lj+1, c}). Not a
  // name of X: the rounds of those start with the search, ahead of all
  // others. Counted off when its round reaches S, as in the pull.
  void find_target_schemes() {
    target_schemes_.clear();
    if (!pull_.on()) return;
    for (Id target : target_list_) {
      const auto schemes = schemes_of_name_[target];
      if (heavy(target)) continue;
      if (target_schemes_.size() + schemes.size() > limits_.light_schemes) return;
      target_schemes_.insert(target_schemes_.end(), schemes.begin(), schemes.end());
    }
  }

  void pull_to_targets(Id name) {
    for (Id scheme : target_schemes_) {
      ++work_.target_pulls;
      if (scheme_derivable_[scheme] == 0 || scheme_open(scheme) == 0 || !scheme_has(scheme, name))
        continue;
      if (closures_.enter(scheme, classes().class_of[name]) && book_) record_handoff(scheme, name);
    }
  }

  // S spilled (see scheme_closures.h): its closure_F of R ∩ S, afresh, and
  // the names of S in it enter R. For the accounts, the names of R ∩ S
  // that entered R since its last closure are its hand-offs.
  // The closure stops once it holds the classes of the names of S not yet
  // in R (`afresh_wanted_`, ascending, as S is ordered by class).
  void close_afresh(Id scheme) {
    if (scheme_done(scheme)) return;
    afresh_seeds_.clear();
    afresh_wanted_.clear();
    Id& since = scheme_state_.at(scheme).closed_afresh_at;
    for (Id name : scheme_names_[scheme]) {
      const Id c = classes().class_of[name];
      if (free_[name] || !name_state_.get(name).reached) {
        if (!free_[name] && derivable_[name] && c != kNoId &&
            (afresh_wanted_.empty() || afresh_wanted_.back() != c))
          afresh_wanted_.push_back(c);
        continue;
      }
      afresh_seeds_.push_back(c);
      if (book_ && name_state_.get(name).reach_order > since) record_handoff(scheme, name);
    }
    since = reach_count_;
    closures_.close_afresh(afresh_seeds_, afresh_wanted_);
    for (Id name : scheme_names_[scheme]) {
      const Id c = classes().class_of[name];
      if (c != kNoId && closures_.in_afresh(c) && !reach_in_scheme(scheme, name)) return;
    }
  }

  // The closure of S now holds the class of `name` as well: the names that
  // S adds from here on follow from every name handed to it so far.
  void record_handoff(Id scheme, Id name) {
    Id& last = last_handoff_.at(scheme);
    handoffs_.emplace_back(name, last);
    last = static_cast<Id>(handoffs_.size() - 1);
  }

  // Class c entered the closure of S: its names of S enter R, and the left
  // sides watching c move on.
  void scheme_step(std::pair<Id, Id> event) {
    const auto [scheme, class_id] = event;
    ++work_.scheme_events;
    if (scheme_done(scheme)) return;
    if (closures_.is_gain_step(class_id)) return closures_.next_gains(scheme, class_id);
    if (closures_.is_group_event(class_id)) return group_step(scheme, class_id - classes().count);
    const auto members = scheme_names_[scheme];
    auto first = std::lower_bound(members.begin(), members.end(), class_id,
                                  [&](Id name, Id c) { return classes().class_of[name] < c; });
    for (; first != members.end() && classes().class_of[*first] == class_id; ++first) {
      if (!reach_in_scheme(scheme, *first)) return;
    }
    if (scheme_done(scheme) ||
        (!stop_at_lost_ && !reach_order_.may_add(scheme, class_id, classes().class_of,
                                                 [&](Id name) { return reached(name); })))
      return;
    closures_.class_entered(scheme, class_id);
  }

  // The names of S in the group's classes enter R, and the closure of S
  // holds the group.
  void group_step(Id scheme, Id group) {
    for (Id name : scheme_names_[scheme]) {
      const Id c = classes().class_of[name];
      if (c != kNoId && closures_.groups().owner[c] == group && !reach_in_scheme(scheme, name))
        return;
    }
    if (scheme_done(scheme)) return;
    closures_.group_entered(scheme, group);
  }

  // S derived the name: it enters R. False once the search is finished.
  bool reach_in_scheme(Id scheme, Id name) {
    if (reached(name)) return true;
    if (derivable_[name] && heavy(name)) --scheme_open(scheme);
    reach(name, scheme);
    return !finished();
  }

  // ---- The implied closure -------------------------------------------------

  bool implied_held(Id name) const { return free_[name] || name_state_.get(name).implied; }

  // Names the rules derived go first, so that a walk along proven rules
  // keeps its pace however many names the exact closure adds.
  void imply(Id name, bool by_rule) {
    if (!implied_.on() || implied_held(name)) return;
    name_state_.at(name).implied = true;
    implied_.push(name, by_rule);
  }

  std::span<const Id> rule_left(Id rule) const {
    return rule < table_.unit_count() ? table_.left[rule]
                                      : learned_.left(rule - table_.unit_count());
  }

  Id rule_waiting(Id name) const { return name_state_.get(name).rule_waiting; }
  Id& rule_waiting_at(Id name) { return name_state_.at(name).rule_waiting; }

  // The left side of the rule is implied: its right side is.
  void fired(Id rule) {
    if (rule < table_.unit_count()) {
      if (kept_.of_unit(rule) != kNoId) reached_kept_left(rule);
      const auto right = table_.right[rule];
      const char* state = proven_.data() + table_.right.offset(rule);
      for (std::size_t k = 0; k < right.size(); ++k) {
        if (state[k] == kProven) derive(right[k], rule);
      }
    } else {
      for (Id name : learned_.right(rule - table_.unit_count())) derive(name, rule);
    }
  }

  void derive(Id name, Id rule) {
    if (implied_held(name)) return;
    // A name outside every sub-scheme is in R only when it is in X, and then
    // it was implied already.
    if (!reached(name) && !schemes_of_name_[name].empty()) reach(name, kRuleReason | rule);
    imply(name, true);
  }

  // ---- Accounts ------------------------------------------------------------
  //
  // A derivation is read back from the search that just ran: each needed
  // name leads to why it entered R, and that reason's own names are needed
  // in turn. A name that S added follows from the names handed to S before
  // it; a name that a unit's rule derived rests on that unit's certificate
  // (one sub-scheme holds the unit's left side and the name) or on one of
  // its lines, settled by an earlier search; a learned rule that one
  // sub-scheme's step gave is that step again; any other learned rule, and
  // a kept R, is a rule of the explanation, written once. The steps go in
  // the order in which their names entered R, so each starts from names
  // that earlier steps added. The work is that of the steps listed.

  // Why a needed name is in R, as the step that adds it.
  enum class Producer : std::uint8_t {
    empty_closure,  // a: the first sub-scheme that holds the name
    certificate,    // a: a sub-scheme holding the left side of unit b
    scheme,         // a: the sub-scheme, b: its last hand-off before the name
    scheme_rule,    // a: the sub-scheme of learned rule b
    line,           // a: a dependency of unit b
    rule,           // a: a rule of the explanation, from the left side of unit b
    joined,         // a, then second: rules of the explanation, from unit b
    key,            // a, then second (or kNoId): rules of the explanation, from set b
  };
  struct Produced {
    Producer kind;
    Id a;
    Id b;
    Id second;
    Id order;  // of entry into R; 0 for what comes from the left side alone
    Id name;
  };

  // Sub-scheme rows are ordered by class from the searches on.
  bool scheme_has(Id scheme, Id name) const {
    const auto members = scheme_names_[scheme];
    return std::binary_search(members.begin(), members.end(), name, [&](Id a, Id b) {
      return std::pair(classes().class_of[a], a) < std::pair(classes().class_of[b], b);
    });
  }

  // The position of `name` in the right side of `unit`, among its values.
  std::size_t right_value(Id unit, Id name) const {
    const auto right = table_.right[unit];
    const auto at = std::lower_bound(right.begin(), right.end(), name);
    if (at == right.end() || *at != name) return kNoValue;
    return table_.right.offset(unit) + static_cast<std::size_t>(at - right.begin());
  }

  // A dependency of the settled unit that shows `name` in R: a preserved
  // one whose right side holds it if any, else a lost one, whose reached
  // set holds it.
  Id citing_line(Id unit, std::size_t value, Id name) {
    Id& line = citing_line_[value];
    if (line != kNoId) return line;
    const Id end = unit + 1 < table_.unit_count()
                       ? table_.first_dependency[unit + 1]
                       : static_cast<Id>(book_->value().dependency_count());
    for (Id position = table_.first_dependency[unit]; position < end; ++position) {
      const auto right = book_->value().right(position);
      if (!std::binary_search(right.begin(), right.end(), name)) continue;
      if (line == kNoId) line = position;
      if (cited_line_preserved(unit, position)) {
        line = position;
        break;
      }
    }
    return line;
  }

  // line_preserved for a line that citing_line reads, once per line: a
  // line of many right names (e -> {y0, ..., yn}) is cited for each of
  // them, and reading it each time would cost n for each.
  bool cited_line_preserved(Id unit, Id position) {
    if (cited_preserved_.empty()) cited_preserved_.assign(book_->value().dependency_count(), 0);
    char& known = cited_preserved_[position];
    if (known == 0) known = line_preserved(unit, position) ? 1 : 2;
    return known == 1;
  }

  bool line_preserved(Id unit, Id position) const {
    const auto right = book_->value().right(position);
    return std::all_of(right.begin(), right.end(),
                       [&](Id name) { return proven_[right_value(unit, name)] == kProven; });
  }

  // Steps are written in order of entry into R; those that give the names
  // of a key round's start come first, round by round (order 1 to
  // kRoundOrders - 1), after what the left side alone gives (order 0).
  static constexpr Id kRoundOrders = Id{1} << 8;  // above key_round_
  void produce(Producer kind, Id a, Id b, Id second, Id order, Id name) {
    produced_.push_back({kind, a, b, second, order == 0 ? 0 : order + kRoundOrders, name});
  }

  // The place of `unit` among the units of the key rounds after the first,
  // from 1 (the order of the steps that give its proven names); 0 for none.
  Id round_of(Id unit) const {
    for (std::size_t i = 0; i < round_units_.size(); ++i) {
      if (round_units_[i] == unit) return static_cast<Id>(i + 1);
    }
    return 0;
  }

  // A name of a key round's start that the round's unit brought: a proven
  // name of that unit, by its certificate or a line of it, from its left
  // side (the key of the round before). False for a name of X ∪ P.
  bool produce_round_name(Id name) {
    const Id source = start_source(name);
    if (source == searched_unit_) return false;
    const std::size_t value = right_value(source, name);
    const Id order = round_of(source);
    if (certified_[value]) {
      produced_.push_back(
          {Producer::certificate, certificate_scheme_[value], source, kNoId, order, name});
    } else {
      produced_.push_back(
          {Producer::line, citing_line(source, value, name), source, kNoId, order, name});
    }
    for (Id from : table_.left[source]) walk_visit(from);
    return true;
  }

  // Appends the steps that derive `targets` from `base` in the search just
  // run from the left side of `unit`; with `certificates`, base is that left
  // side, and the names its certificates proved come from them. With
  // `from_left`, base is the searched unit's left side or part of it, and
  // a name of a key round's start comes from the unit that brought it
  // (whatever gave it in the search: its left side is in R before any
  // step); otherwise base is the search's key, and every name read back
  // was reached from it.
  void read_back(std::span<const Id> targets, std::span<const Id> base, Id unit, bool certificates,
                 bool from_left) {
    walk_epoch_.advance();
    produced_.clear();
    walk_stack_.clear();
    const auto visit = [&](Id name) { walk_visit(name); };
    for (Id name : targets) visit(name);
    while (!walk_stack_.empty()) {
      const Id name = walk_stack_.back();
      walk_stack_.pop_back();
      if (std::binary_search(base.begin(), base.end(), name)) continue;
      if (free_[name]) {
        produce(Producer::empty_closure, schemes_of_name_[name].front(), kNoId, kNoId, 0, name);
        continue;
      }
      if (final_reach_ != kNoId && in_kept(final_reach_, name)) {
        produce_from_final_reach(name);
        continue;
      }
      if (certificates) {
        const std::size_t value = right_value(unit, name);
        if (value != kNoValue && certified_[value]) {
          produce(Producer::certificate, certificate_scheme_[value], unit, kNoId, 0, name);
          continue;
        }
      }
      const NameState& state = name_state_.get(name);
      if (from_left && state.start != 0 && produce_round_name(name)) continue;
      if (key_join_ != nullptr && in_kept(key_join_->reach, name)) {
        produce_from_key(name);
        continue;
      }
      const Id reason = state.reason;
      if (reason == kSeedReason) {
        // In X, and so in base; or a proven name of the unit, by its
        // certificate from X.
        const std::size_t value = right_value(searched_unit_, name);
        if (value != kNoValue && certified_[value]) {
          produce(Producer::certificate, certificate_scheme_[value], searched_unit_, kNoId, 0,
                  name);
          for (Id from : table_.left[searched_unit_]) visit(from);
        }
        continue;
      }
      if (reason < kRuleReason) {
        const Id head = reach_head_[state.reach_order - 1];
        produce(Producer::scheme, reason, head, kNoId, state.reach_order, name);
        for (Id at = head; at != kNoId; at = handoffs_[at].second) visit(handoffs_[at].first);
        continue;
      }
      const Id rule = reason & ~kRuleReason;
      if (rule >= table_.unit_count()) {
        const Id learned = rule - static_cast<Id>(table_.unit_count());
        if (learned_scheme_[learned] != kNoId) {
          produce(Producer::scheme_rule, learned_scheme_[learned], rule, kNoId, state.reach_order,
                  name);
        } else {
          produce(Producer::rule, learned_rule_[learned], rule, kNoId, state.reach_order, name);
        }
        for (Id from : learned_.left(learned)) visit(from);
        continue;
      }
      const std::size_t value = right_value(rule, name);
      if (value != kNoValue && proven_[value] == kProven) {
        if (certified_[value]) {
          produce(Producer::certificate, certificate_scheme_[value], rule, kNoId, state.reach_order,
                  name);
        } else {
          produce(Producer::line, citing_line(rule, value, name), rule, kNoId, state.reach_order,
                  name);
        }
      } else {
        const Id reach = kept_.of_unit(rule);
        const Id keeper = keeper_[reach];
        const auto keeper_left = table_.left[keeper];
        if (keeper != rule && std::binary_search(keeper_left.begin(), keeper_left.end(), name)) {
          // The rule that gives the keeper's left side gives this name.
          produce(Producer::rule, joined_rule_[rule], rule, kNoId, state.reach_order, name);
        } else if (keeper == rule || holds_keeper_left(rule, reach)) {
          // From the keeper's left side, its kept R alone gives the name.
          produce(Producer::rule, kept_rule_[reach], keeper, kNoId, state.reach_order, name);
          for (Id from : keeper_left) visit(from);
          continue;
        } else {
          produce(Producer::joined, joined_rule_[rule], rule, kept_rule_[reach], state.reach_order,
                  name);
        }
      }
      for (Id from : table_.left[rule]) visit(from);
    }
    write_steps();
    // A long derivation (a kept R's) leaves no scratch behind for the rest
    // of the run.
    if (produced_.capacity() > limits_.retained_scratch) {
      std::vector<Produced>().swap(produced_);
      std::vector<std::pair<Id, Id>>().swap(groups_);
      std::vector<Id>().swap(walk_stack_);
      std::vector<Id>().swap(step_ids_);
    }
  }

  void walk_visit(Id name) {
    if (walked_.has(name)) return;
    walked_.mark(name);
    walk_stack_.push_back(name);
  }

  // The searched unit's final R is a kept one that it joined: every name
  // of it comes from the rules of the join and of that R, from the left
  // side, in one step.
  void produce_from_final_reach(Id name) {
    const Id keeper = keeper_[final_reach_];
    const auto keeper_left = table_.left[keeper];
    if (holds_keeper_left(searched_unit_, final_reach_)) {
      produce(Producer::rule, kept_rule_[final_reach_], keeper, kNoId, 0, name);
    } else if (std::binary_search(keeper_left.begin(), keeper_left.end(), name)) {
      produce(Producer::rule, joined_rule_[searched_unit_], searched_unit_, kNoId, 0, name);
    } else {
      produce(Producer::joined, joined_rule_[searched_unit_], searched_unit_,
              kept_rule_[final_reach_], 0, name);
    }
  }

  // The left side of `unit`, which shares kept R `reach`, holds that of the
  // R's keeper. Then the rule of the join derives nothing that a citation
  // needs, and the explanation drops it: a name of the R comes from the
  // keeper's left side by the kept R's rule alone.
  bool holds_keeper_left(Id unit, Id reach) const {
    const auto left = table_.left[unit];
    const auto keeper_left = table_.left[keeper_[reach]];
    return std::includes(left.begin(), left.end(), keeper_left.begin(), keeper_left.end());
  }

  // The produced names as steps: one per producer, in order of entry.
  void write_steps() {
    const auto same = [](const Produced& a, const Produced& b) {
      return a.kind == b.kind && a.a == b.a && a.b == b.b;
    };
    std::sort(produced_.begin(), produced_.end(), [](const Produced& a, const Produced& b) {
      return std::tuple(a.kind, a.a, a.b, a.order) < std::tuple(b.kind, b.a, b.b, b.order);
    });
    // Groups by their first entry: each group's names entered R after every
    // name that its from-set needs.
    groups_.clear();
    for (std::size_t i = 0; i < produced_.size(); ++i) {
      if (i == 0 || !same(produced_[i - 1], produced_[i]))
        groups_.emplace_back(produced_[i].order, static_cast<Id>(i));
    }
    std::sort(groups_.begin(), groups_.end());
    std::vector<Id>& ids = step_ids_;
    for (const auto& [order, first] : groups_) {
      const Produced& group = produced_[first];
      Explanation::Step step;
      ids.clear();
      Id from = kNoId;  // a unit's left side is one set for all its steps
      switch (group.kind) {
        case Producer::empty_closure:
          step.set_source(StepSource::scheme);
          step.id = group.a;
          break;
        case Producer::certificate:
        case Producer::scheme_rule:
          step.set_source(StepSource::scheme);
          step.id = group.a;
          if (group.kind == Producer::certificate) {
            from = left_set_[group.b];
          } else {
            const auto left = learned_.left(group.b - table_.unit_count());
            ids.assign(left.begin(), left.end());
          }
          break;
        case Producer::scheme:
          step.set_source(StepSource::scheme);
          step.id = group.a;
          for (Id at = group.b; at != kNoId; at = handoffs_[at].second)
            ids.push_back(handoffs_[at].first);
          // A spilled S hands off again names that its closure held.
          std::sort(ids.begin(), ids.end());
          ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
          break;
        case Producer::key:
          step.set_source(StepSource::rule);
          step.id = group.a;
          step.set_second(group.second);
          from = group.b;
          break;
        case Producer::line:
        case Producer::rule:
        case Producer::joined: {
          step.id = group.a;
          if (group.kind == Producer::line) {
            step.set_source(line_preserved(group.b, group.a) ? StepSource::line
                                                             : StepSource::reached);
          } else {
            step.set_source(StepSource::rule);
            step.set_second(group.second);
          }
          if (group.b < table_.unit_count()) {
            from = left_set_[group.b];
          } else {
            const auto left = learned_.left(group.b - table_.unit_count());
            ids.assign(left.begin(), left.end());
          }
          break;
        }
      }
      step.from = from != kNoId ? from : book_->add_set(ids);
      ids.clear();
      for (std::size_t i = first; i < produced_.size() && same(produced_[i], group); ++i)
        ids.push_back(produced_[i].name);
      step.added = book_->add_set(ids);
      book_->add_step(step);
    }
  }

  // The search of `unit` joined a kept R: the rule of the explanation
  // that gives the left side of that R's unit from this unit's left side.
  void add_joined_rule(Id unit) {
    joined_rule_[unit] = joined_rule_from(table_.left[unit], left_set_[unit], unit, true);
  }

  // The rule of the explanation from `base` (the set `base_set`) to the
  // left side of the joined R's unit, read back from this search; with
  // `certificates`, base is the left side of `unit`.
  Id joined_rule_from(std::span<const Id> base, Id base_set, Id unit, bool certificates) {
    const Id via = joined_via_;
    const Id keeper = keeper_[joining_];
    const Id begin = book_->step_count();
    read_back(table_.left[via], base, unit, certificates, certificates);
    if (via != keeper) {
      std::vector<Id> added;
      for (Id name : table_.left[keeper]) {
        if (!walked_.has(name) && !std::binary_search(base.begin(), base.end(), name))
          added.push_back(name);
      }
      if (!added.empty()) {
        Explanation::Step step;
        step.set_source(StepSource::rule);
        step.id = joined_rule_[via];
        step.from = left_set_[via];
        step.added = book_->add_set(added);
        book_->add_step(step);
      }
    }
    return book_->add_rule(base_set, begin, book_->step_count());
  }

  // The first sub-scheme, in decomposition order, that holds the whole
  // dependency; looked for among those of its rarest name.
  Id holding_scheme(std::span<const Id> left, std::span<const Id> right) const {
    Id rarest = right.front();
    const auto count = [&](Id name) { return schemes_of_name_[name].size(); };
    for (Id name : left) rarest = count(name) < count(rarest) ? name : rarest;
    for (Id name : right) rarest = count(name) < count(rarest) ? name : rarest;
    for (Id scheme : schemes_of_name_[rarest]) {
      const auto held = [&](Id name) { return scheme_has(scheme, name); };
      if (std::all_of(left.begin(), left.end(), held) &&
          std::all_of(right.begin(), right.end(), held))
        return scheme;
    }
    return kNoId;
  }

  // The account of every dependency of the unit, after its search (or with
  // none, when certificates settled it).
  void account_lines(Id unit, bool searched) {
    const auto left = table_.left[unit];
    // Set only while these accounts are read back, and only for a search
    // that joined a kept R: the unit that kept it shows its own search.
    final_reach_ = searched ? joining_ : kNoId;
    const Id end = unit + 1 < table_.unit_count()
                       ? table_.first_dependency[unit + 1]
                       : static_cast<Id>(book_->value().dependency_count());
    Id reached_set = kNoId;
    std::vector<Id> ids;
    for (Id position = table_.first_dependency[unit]; position < end; ++position) {
      const auto right = book_->value().right(position);
      Explanation::Account account;
      const auto in_left = [&](Id name) {
        return std::binary_search(left.begin(), left.end(), name);
      };
      const auto in_r = [&](Id name) {
        const char state = proven_[right_value(unit, name)];
        return state == kProven ||
               (searched && state == kOpen &&
                (reached(name) || (key_join_ != nullptr && in_kept(key_join_->reach, name))));
      };
      if (std::all_of(right.begin(), right.end(), in_left)) {
        account.kind = Explanation::Kind::left_holds;
      } else if (const Id scheme = holding_scheme(left, right); scheme != kNoId) {
        account.kind = Explanation::Kind::held;
        account.first = scheme;
      } else if (std::all_of(right.begin(), right.end(), in_r)) {
        account.kind = Explanation::Kind::derived;
        account.first = book_->step_count();
        read_back(right, left, unit, true, searched);
        account.second = book_->step_count();
      } else {
        account.kind = Explanation::Kind::lost;
        if (reached_set == kNoId) {
          ids.assign(left.begin(), left.end());
          // X and P are in R, and so is every round's start: R(X) is the
          // dead names of each round and R of the last key.
          ids.insert(ids.end(), first_start_.begin(), first_start_.end());
          ids.insert(ids.end(), start_.begin(), start_.end());
          for (const auto& [name, source] : start_sources_) ids.push_back(name);
          if (joining_ != kNoId) {
            ids.insert(ids.end(), kept_.names(joining_).begin(), kept_.names(joining_).end());
          } else {
            ids.insert(ids.end(), reached_list_.begin(), reached_list_.end());
          }
          // A key joined at once reached nothing more; one joined midway,
          // what R held then.
          if (key_join_ != nullptr) {
            const auto& kept = kept_.names(key_join_->reach);
            ids.insert(ids.end(), kept.begin(), kept.end());
          }
          ids.insert(ids.end(), free_names_.begin(), free_names_.end());
          std::sort(ids.begin(), ids.end());
          ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
          reached_set = book_->add_set(ids);
        }
        account.first = reached_set;
        std::vector<Id> missing;
        for (Id name : right) {
          if (!in_r(name)) missing.push_back(name);
        }
        account.second = book_->add_set(missing);
      }
      book_->set_account(position, account);
    }
    final_reach_ = kNoId;
  }

  // ---- Learning ------------------------------------------------------------

  // Traces the targets back to the names of X they needed and learns
  // X' -> targets when X' is smaller than X.
  void learn(Id unit) {
    if (!learned_.may_trace()) return;
    const auto right = table_.right[unit];
    const char* state = proven_.data() + table_.right.offset(unit);
    std::vector<Id> targets;
    for (std::size_t i = 0; i < right.size(); ++i) {
      if (state[i] == kOpen) targets.push_back(right[i]);
    }
    // A target that a kept R gave comes as fast from that R again: a rule
    // for it would only add one more rule for every search to walk (as
    // the n units {p, q, uj} -> Zj of foreign_first would, each one).
    for (Id target : targets) {
      const Id reason = name_state_.get(target).reason;
      if (reason == kSeedReason || (reason & kRuleReason) == 0) continue;
      const Id rule = reason & ~kRuleReason;
      if (rule >= table_.unit_count()) continue;
      const std::size_t value = right_value(rule, target);
      if (value == kNoValue || proven_[value] != kProven) return;
    }
    sort_start_sources();
    const auto first_visit = [&](Id name) {
      if (free_[name] || name_state_.get(name).traced) return false;
      name_state_.at(name).traced = true;
      return true;
    };
    // Why the name entered R: false for a name of X, which is needed.
    const auto sources = [&](Id name, const auto& visit) {
      // A name of X is needed, whether the search grew R from it or found
      // it dead; any other name of a key round's start comes from the left
      // side of the unit whose proven names brought it (start_source), and
      // it is in R, or was dead there.
      const auto left = table_.left[unit];
      if (std::binary_search(left.begin(), left.end(), name)) return false;
      Id reason = name_state_.get(name).reason;
      if (!name_state_.get(name).reached || reason == kSeedReason)
        reason = kRuleReason | start_source(name);
      if (reason & kRuleReason) {
        for (Id from : rule_left(reason & ~kRuleReason)) visit(from);
        return true;
      }
      // S derived the name from names of S reached before it.
      const Id order = name_state_.get(name).reach_order;
      for (Id from : scheme_names_[reason]) {
        const NameState& from_state = name_state_.get(from);
        if (from_state.reached && from_state.reach_order < order) visit(from);
      }
      return true;
    };
    std::vector<Id> needed;
    if (!learned_.trace(targets, first_visit, sources, needed, work_.learning_steps)) return;
    std::size_t unfree_left = 0;
    for (Id name : table_.left[unit]) unfree_left += !free_[name];
    if (needed.empty() || needed.size() >= unfree_left) return;
    const Id rule = add_rule(std::move(needed), std::move(targets));
    if (book_ && rule != kNoId) {
      const Id learned = rule - static_cast<Id>(table_.unit_count());
      const auto left = learned_.left(learned);
      const Id begin = book_->step_count();
      read_back(learned_.right(learned), left, unit, false, true);
      learned_rule_[learned] = book_->add_rule(book_->add_set(left), begin, book_->step_count());
    }
  }

  // What each sub-scheme derived in this search: the names S added to R
  // follow from the names of S that R held before the last of them, less
  // those S added itself.
  void learn_scheme_steps() {
    if (!learned_.on()) return;
    for (Id scheme : deriving_schemes_) {
      if (!learned_.may_add()) return;
      const Id last = scheme_state_.get(scheme).last_derived;
      std::vector<Id> from;
      std::vector<Id> added;
      for (Id name : scheme_names_[scheme]) {
        const NameState& state = name_state_.get(name);
        if (free_[name] || !state.reached) continue;
        if (state.reason == scheme) {
          added.push_back(name);
        } else if (state.reach_order < last) {
          from.push_back(name);
        }
      }
      if (from.empty()) continue;
      const Id rule = add_rule(std::move(from), std::move(added));
      if (book_ && rule != kNoId) learned_scheme_[rule - table_.unit_count()] = scheme;
    }
  }

  // Learns left -> right unless it is known or the budget is spent;
  // returns the rule, or kNoId.
  Id add_rule(std::vector<Id> left, std::vector<Id> right) {
    const Id rule = learned_.add(std::move(left), std::move(right),
                                 [&](std::span<const Id> names) { return rarest_unfree(names); });
    if (rule == kNoId) return kNoId;
    ++work_.learned_rules;
    if (book_) {
      learned_rule_.push_back(kNoId);
      learned_scheme_.push_back(kNoId);
    }
    return rule;
  }

  // Built once.
  RunSeed seed_;
  InternedTable table_;
  const EngineLimits limits_;
  EngineWork& work_;
  std::size_t name_count_ = 0;
  // sub-scheme -> name ids, ascending, then by class for the searches
  Rows scheme_names_;
  Rows schemes_of_name_;       // name -> sub-schemes that hold it
  std::vector<Id> left_uses_;  // name -> how many left sides hold it
  std::vector<char> free_;
  std::vector<char> derivable_;
  std::vector<Id> scheme_derivable_;  // sub-scheme -> its derivable names
  std::vector<Id> search_order_;

  // Proven so far, across searches.
  std::vector<char> proven_;  // parallel to the values of table_.right
  bool stop_at_lost_ = true;  // only the verdict of all is asked for
  bool all_possible_ = true;  // no certificate found a name lost
  LearnedRules learned_;

  // One search: valid where stamped with the current epoch, or cleared at
  // its start by what it used.
  Epoch epoch_;
  SchemeClosures closures_;
  KeptReaches kept_{epoch_};
  std::deque<std::pair<Id, Id>> handing_;  // (name, next of its sub-schemes)
  struct NameState {
    bool reached = false;  // in R
    bool target = false;
    bool traced = false;      // by learning
    bool implied = false;     // in the implied closure
    std::uint8_t start = 0;   // in the start of this key round
    Id reason = 0;            // why it entered R
    Id reach_order = 0;       // its place in the order of entry into R, from 1
    Id rule_waiting = kNoId;  // first entry of implied_ waiting on it
  };
  StampedRecords<NameState> name_state_;
  struct SchemeState {
    Id open = kNoId;          // its derivable names not in R yet, once counted
    Id last_derived = 0;      // reach order of the last name it added to R
    bool pulled = false;      // has entered the names of R of many sub-schemes it holds
    Id closed_afresh_at = 0;  // reach order when its closure was last computed afresh
  };
  StampedRecords<SchemeState> scheme_state_;
  std::vector<Id> deriving_schemes_;
  std::vector<Id> afresh_seeds_;    // classes of R ∩ S, for close_afresh
  std::vector<Id> afresh_wanted_;   // classes of S's names not yet in R
  std::vector<Id> target_schemes_;  // the sub-schemes of the targets in few
  Pull pull_{limits_};
  Id reach_count_ = 0;
  Id targets_left_ = 0;
  Id searched_unit_ = kNoId;
  std::vector<Id> target_list_;
  std::vector<Id> reached_list_;
  std::vector<Id> start_;  // X ∪ P, ascending
  std::vector<Id> key_;    // K, ascending
  std::vector<Id> by_schemes_;
  std::vector<std::pair<Id, Id>> start_sources_;  // (name, unit), see start_source
  // Under --explain: the units of the key rounds after the first, in order,
  // and the first round's start, X ∪ P.
  std::vector<Id> round_units_;
  std::vector<Id> first_start_;
  bool whole_key_ = true;  // K = X ∪ P, so R(K) = R(X)
  std::uint8_t key_round_ = 0;
  std::uint64_t key_search_steps_ = 0;  // of every round of this search's key
  Id key_owner_ = kNoId;                // the unit whose left side is K
  // The unit whose kept R is this search's R: that of K, or in the plain
  // run, one whose left side's R holds it (see find_key).
  Id keeper_unit_ = kNoId;
  Id key_kept_ = kNoId;  // a kept R found for the key (see kept_by_key)
  bool key_kept_whole_ = false;
  // Plain run: kept R(K) by the hash of K.
  struct KeptKey {
    std::vector<Id> key;
    Id reach;
    bool whole;  // R(K) itself, else a part of it
  };
  std::unordered_map<std::uint64_t, KeptKey> kept_keys_;
  bool completing_ = false;
  Id joining_ = kNoId;  // a kept R that equals this search's R
  ImpliedClosure implied_{limits_, work_};

  // Only when every search may run to its end.
  ReachOrder reach_order_{epoch_};

  // Accounts, only when book_ is set.
  static constexpr std::size_t kNoValue = ~std::size_t{0};
  ExplanationBuilder* book_ = nullptr;
  // Per value of table_.right: proven by a certificate, by which covering
  // sub-scheme (or kNoId), and the dependency that a citation names.
  std::vector<char> certified_;
  std::vector<Id> certificate_scheme_;
  std::vector<Id> citing_line_;
  std::vector<char> cited_preserved_;  // by line: 0 unread, 1 preserved, 2 not
  std::vector<Id> free_names_;
  std::vector<Id> left_set_;  // unit -> its left side, a set of the book
  bool exhaustive_ = false;   // the search runs on to its final R
  // One search: the hand-offs that entered a class into a closure, each
  // with the one before it to the same sub-scheme, and per sub-scheme the
  // last; per name in order of entry into R, the last hand-off to the
  // sub-scheme that added it.
  std::vector<std::pair<Id, Id>> handoffs_;
  StampedArray<Id> last_handoff_{epoch_, 0, kNoId};
  std::vector<Id> reach_head_;
  Id joined_via_ = kNoId;       // the unit whose kept R this search joined
  Id final_reach_ = kNoId;      // the kept R that is the final R of the accounts read back
  Id unread_reach_ = kNoId;     // kept by the last search, its rule not read back yet
  std::vector<Id> unread_key_;  // its key, when it was kept by its key alone
  // Kept reached sets by key (see explained_key), and the entry whose key
  // the accounts being read back join.
  std::unordered_map<std::uint64_t, ExplainedKey> explained_keys_;
  const ExplainedKey* key_join_ = nullptr;
  // Rules of the explanation: per kept R, its derivation and the unit that
  // kept it; per unit that joined a kept R, the derivation of the keeper's
  // left side; per learned rule, its derivation, or the sub-scheme whose
  // step it restates.
  std::vector<Id> kept_rule_;
  std::vector<Id> keeper_;
  std::vector<Id> joined_rule_;
  std::vector<Id> learned_rule_;
  std::vector<Id> learned_scheme_;
  // Reading back.
  Epoch walk_epoch_;
  StampedArray<char> walked_{walk_epoch_, 0};
  std::vector<Id> walk_stack_;
  std::vector<Produced> produced_;
  std::vector<std::pair<Id, Id>> groups_;  // (first entry, first in produced_)
  std::vector<Id> step_ids_;
};

}  // namespace

// The steps that tracing the lines of the sub-schemes' steps may take: so
// many on any input, so that a small one is traced whole, and a multiple of
// the engine's own work beyond.
constexpr std::uint64_t kTraceBase = std::uint64_t{1} << 16;
constexpr std::uint64_t kTracePerWork = 1;

Explanation explain(Decomposition&& decomposition, DependencyTable&& table,
                    const EngineLimits& limits, EngineWork* counted) {
  ExplanationBuilder book;
  if (table.empty()) {
    Decomposition().swap(decomposition);
    return std::move(book).finish();
  }
  EngineWork ignored;
  EngineWork& work = counted ? *counted : ignored;
  {
    PreservationEngine engine(std::move(decomposition), std::move(table), book, limits, work);
    engine.explain_all();
  }
  // The engine is gone: the rules are cut down, and the steps' lines
  // traced, in the memory it held, at most at the cost of its own work.
  return std::move(book).finish(kTraceBase + kTracePerWork * work.total());
}

std::vector<bool> dependency_verdicts(const Decomposition& decomposition,
                                      const DependencyTable& table, const EngineLimits& limits,
                                      EngineWork* work) {
  EngineWork ignored;
  if (table.empty()) return {};
  return PreservationEngine(decomposition, table, true, limits, work ? *work : ignored)
      .verdicts(table);
}

bool all_preserved(const Decomposition& decomposition, const DependencyTable& table,
                   const EngineLimits& limits, EngineWork* work) {
  EngineWork ignored;
  if (table.empty()) return true;
  return PreservationEngine(decomposition, table, false, limits, work ? *work : ignored)
      .preserves_all();
}

bool all_preserved(Decomposition&& decomposition, DependencyTable&& table,
                   const EngineLimits& limits, EngineWork* work) {
  if (table.empty()) {
    Decomposition().swap(decomposition);
    return true;
  }
  EngineInput input(draw_run_seed());
  input.add_schemes(std::move(decomposition));
  drain_returning_memory(table, [&](Dependency&& dependency) { input.add_dependency(dependency); });
  return all_preserved(std::move(input), limits, work);
}

bool all_preserved(EngineInput&& input, const EngineLimits& limits, EngineWork* work) {
  EngineWork ignored;
  if (input.unit_count() == 0) {
    EngineInput spent = std::move(input);
    return true;
  }
  return PreservationEngine(std::move(input), limits, work ? *work : ignored).preserves_all();
}

}  // namespace analysis

bool preserves_dependencies(const Decomposition& decomposition, const DependencyTable& table) {
  return analysis::all_preserved(decomposition, table);
}

bool preserves_dependencies(Decomposition&& decomposition, DependencyTable&& table) {
  return analysis::all_preserved(std::move(decomposition), std::move(table));
}

}  // namespace fdpreserve
