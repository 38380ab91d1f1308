#include "engine/preservation.h"

// The preservation engine.
//
// Symbols. F is the table and X -> Y one of its dependencies; a sub-scheme
// is S. The reached set R of X is the smallest superset of X with
// closure_F(R ∩ S) ∩ S ⊆ R for every S; X -> Y is preserved when Y ⊆ R, and
// the order in which the steps run does not change R. K0 = closure_F({}) is
// in every closure. A name is free when it is in K0 and some S holds it: it
// is in every R. A name is derivable when it is not free and some right side
// holds it; only derivable names of S can ever be added to R by S. A unit is
// one left side of F with the right sides of its dependencies united; a
// unit is preserved exactly when all of its dependencies are. A class is a
// set of names outside K0 that determine each other through one-name left
// sides (a strongly connected component of that graph, as in a ring
// Ai -> Ai+1): they always enter a closure_F together. A rule is a unit
// with only its proven names on the right, or a learned rule; rules state
// only what the sub-schemes enforce.
//
// Certificates. A name y of the unit with left side X is proven without a
// search when y ∈ X; when some S holds y and y ∈ K0 or X is empty; or when
// one S holds X ∪ {y}. A name that no S holds and X lacks is lost. They
// are found by certify (certificates.h), from the rows to a value.
//
// Search. The unit's other names, its targets, are looked for by one search
// that grows R from X with two closures taking turns, one step each:
//  - the exact closure: each S keeps its own closure_F, over classes, of the
//    names of R handed to it; a derivable name of S that enters it enters R.
//    Every name entering R is handed to each S that holds it, one S per step
//    and round-robin across names, so a name in many sub-schemes delays no
//    other. The first name of few sub-schemes handed to S in a search
//    brings along the names of R in many sub-schemes that S holds, so that
//    S need not wait for their rounds, which go in the order of the ids. S
//    is done once its derivable names are all in R;
//  - the implied closure: the closure of R under the rules. Every name it
//    adds belongs in R; along a chain of proven units it finds the target in
//    as many steps as the chain is long. The names the rules derived and
//    those the exact closure added take turns, so neither waits on a long
//    walk of the other.
// Both fire a left side by watching one of its names at a time, as SAT
// solvers watch literals, rather than counting: a left side watches its
// rarest name until that name is held, then the next name not yet held. A
// name that many left sides share, like a key attribute, costs nothing, and
// each left side is read once per closure.
//
// Why a search ends. R only grows and holds at most X and the names of the
// sub-schemes, and every step consumes one queued event that is queued at
// most once per search: a class or group entering one S's closure, a name
// handed to one S, a name entering the implied closure. The search stops as
// soon as every target is in R (the unit is proven) or when the queues run
// dry: then R is final and the names still missing are lost.
//
// Work that no search repeats:
//  - order: units are searched downstream first (downstream_order in
//    search_order.h: reverse topological order of the graph from left
//    names to units to right names), so a search along a chain finds the
//    units further down proven;
//  - learning: after a search proves its targets, their derivation is traced
//    back to the names of X it needed, X'; a smaller X' gives the rule
//    X' -> targets. And each S that added names to R gives the rule: the
//    names of S in R before its last addition -> the names it added;
//  - kept reached sets: a search still running after a fixed number of
//    steps is completed to its final R, which is kept; a later search that
//    reaches that unit's left side reaches all of that R, and when its own
//    left side lies in that R, the two R are equal and it stops there;
//  - groups: units whose left sides imply each other under F (the left
//    classes of one lie in the left and right classes of the other, around
//    a cycle, as in a ring of links {Ai, Ci} -> {Ai+1, Ci+1}) put every class
//    of the cycle into a closure_F at once, so an exact closure enters the
//    whole group in one event instead of walking around the ring.
// Learned rules, kept sets and the steps spent on tracing, completing and
// finding groups each have a budget of a fixed multiple of the input's ids
// (EngineLimits), so the engine's memory stays linear; a spent budget only
// makes later searches do their own work.
//
// Runs that ask for every verdict (the accounts, the tests) run many
// searches to their final R, and there a closure that leaves a sub-scheme
// for good would run on in every search: a class entering the closure of S
// is not followed further when nothing it leads to is a name of S that R
// lacks (the reach order, see build_reach_order).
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
#include <bit>
#include <cstdint>
#include <deque>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/certificates.h"
#include "engine/explanation_builder.h"
#include "engine/linear_closure.h"
#include "engine/preservation_engine.h"
#include "engine/search_order.h"
#include "support/beside_task.h"
#include "support/key_map.h"
#include "support/returned_memory.h"
#include "support/stamped.h"
#include "support/strong_components.h"

namespace fdpreserve {

namespace analysis {

namespace {

// Why a name entered R in the current search.
constexpr Id kSeedReason = kNoId;
constexpr Id kRuleReason = Id{1} << 31;  // or'ed with the rule

class PreservationEngine {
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
      book.add_scheme_extras(std::span<const Id>(extras, ids.end()));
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
        known_rules_(seed_.k0 + seed_.k1, limits.map_capacity),
        epoch_(limits.first_epoch),
        entered_(seed_.k0, limits.map_capacity),
        cursor_(seed_.k1, limits.map_capacity),
        waiting_(seed_.k0 ^ seed_.k1, limits.map_capacity),
        name_state_(epoch_),
        scheme_state_(epoch_),
        used_reach_(epoch_, 0) {}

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

  // ---- Built once ----------------------------------------------------------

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
    std::vector<char> in_k0(name_count, 0);
    close_linear(table_.left, table_.right, units_of_name, in_k0);
    left_uses_.resize(name_count);
    for (Id name = 0; name < name_count; ++name) {
      left_uses_[name] = static_cast<Id>(units_of_name[name].size());
    }
    in_k0_ = std::move(in_k0);
    free_.assign(name_count, 0);
    derivable_.assign(name_count, 0);
    for (Id name = 0; name < name_count; ++name) {
      free_[name] = in_k0_[name] && !schemes_of_name_[name].empty();
    }
    for (Id name : table_.right.values()) {
      derivable_[name] = !free_[name];
    }
    scheme_derivable_.assign(scheme_names_.size(), 0);
    for (Id scheme = 0; scheme < scheme_names_.size(); ++scheme) {
      for (Id name : scheme_names_[scheme]) scheme_derivable_[scheme] += derivable_[name];
    }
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
    build_classes();
    std::vector<char>().swap(in_k0_);  // free_ says all that is needed of it now
    build_groups();
    build_rules();
    name_state_.resize(name_count);
    scheme_state_.resize(scheme_names_.size());
    learning_left_ = limits_.learning_steps_per_id * ids_in_input;
    learned_ids_left_ = limits_.learned_ids_per_id * ids_in_input;
    kept_ids_left_ = limits_.kept_ids_per_id * ids_in_input;
    completion_steps_left_ = limits_.completion_steps_per_id * ids_in_input;
    unit_reach_.assign(table_.unit_count(), kNoId);
    order_and_certificates.join();
    search_order_ = std::move(order);
    proven_ = std::move(certificates.proven);
    certified_ = std::move(certificates.certified);
    certificate_scheme_ = std::move(certificates.certificate_scheme);
    all_possible_ = certificates.all_possible;
    if (name_count >= kFewNames) return_freed_memory();  // the scratch data of the build
  }

  // Classes of names outside K0 that determine each other, and the units
  // restated on classes, each left side with its rarest class first.
  void build_classes() {
    const Id class_count = name_classes(table_.left, table_.right, name_count_, in_k0_, class_of_);
    class_count_ = class_count;

    // Rows of known sizes get their room at once (here and below).
    class_left_.reserve(table_.unit_count(), table_.left.value_count());
    class_right_.reserve(table_.unit_count(), table_.right.value_count());
    std::vector<Id> uses(class_count, 0);
    for (Id unit = 0; unit < table_.unit_count(); ++unit) {
      for (Id name : table_.left[unit]) {
        if (!in_k0_[name]) ++uses[class_of_[name]];
      }
    }
    std::vector<Id> ids;
    std::vector<Id> gained;
    for (Id unit = 0; unit < table_.unit_count(); ++unit) {
      ids.clear();
      for (Id name : table_.left[unit]) {
        if (!in_k0_[name]) ids.push_back(class_of_[name]);
      }
      std::sort(ids.begin(), ids.end());
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
      gained.clear();
      for (Id name : table_.right[unit]) {
        const Id class_id = class_of_[name];
        if (!in_k0_[name] && !std::binary_search(ids.begin(), ids.end(), class_id)) {
          gained.push_back(class_id);
        }
      }
      // A unit that gains no class (its left side lies in K0 and so it has
      // fired already, or it only links names of one class) is left out.
      if (gained.empty()) ids.clear();
      if (!ids.empty()) {
        std::iter_swap(ids.begin(), std::min_element(ids.begin(), ids.end(), [&](Id a, Id b) {
                         return uses[a] < uses[b];
                       }));
      }
      for (Id id : ids) class_left_.push(id);
      class_left_.end_row();
      class_right_.push_sorted_row(gained);
    }
    // Only units with a left side outside K0 watch a class.
    Rows watched;
    watched.reserve(table_.unit_count(), table_.unit_count());
    for (Id unit = 0; unit < table_.unit_count(); ++unit) {
      if (!class_left_[unit].empty()) watched.push(class_left_[unit].front());
      watched.end_row();
    }
    units_watching_class_ = watched.inverted(class_count);
  }

  // The certificates look names up in each sub-scheme by id; the searches
  // after them want the names of S in class c as one contiguous range.
  void order_schemes_by_class() {
    for (Id scheme = 0; scheme < scheme_names_.size(); ++scheme) {
      auto row = scheme_names_.mutable_row(scheme);
      std::sort(row.begin(), row.end(), [&](Id a, Id b) {
        return std::pair(class_of_[a], a) < std::pair(class_of_[b], b);
      });
    }
  }

  // Groups: units whose left sides imply each other under F. Unit u implies
  // unit v when the left classes of v lie in the left and gained classes of
  // u; in a cycle of such units, once one left side is in a closure_F, so is
  // every class of the cycle (a ring of multi-name links). The exact
  // closures then enter a group's classes in one event rather than one
  // class at a time around the ring.
  void build_groups() {
    const std::size_t unit_count = table_.unit_count();
    if (!limits_.groups) {
      group_of_unit_.assign(unit_count, kNoId);
      owner_.assign(class_count_, kNoId);
      return;
    }
    std::vector<std::pair<Id, Id>> edges;
    std::vector<Id> mark(class_count_, kNoId);
    std::size_t steps_left =
        limits_.learning_steps_per_id * (table_.left.value_count() + table_.right.value_count());
    for (Id unit = 0; unit < unit_count && steps_left != 0; ++unit) {
      if (class_left_[unit].empty()) continue;
      for (Id c : class_left_[unit]) mark[c] = unit;
      for (Id c : class_right_[unit]) mark[c] = unit;
      auto candidates_of = [&](Id c) {
        for (Id other : units_watching_class_[c]) {
          if (other == unit || steps_left == 0) continue;
          bool implied = true;
          for (Id d : class_left_[other]) {
            --steps_left;
            if (mark[d] != unit) {
              implied = false;
              break;
            }
            if (steps_left == 0) break;
          }
          if (implied && steps_left != 0) edges.emplace_back(unit, other);
        }
      };
      for (Id c : class_left_[unit]) candidates_of(c);
      for (Id c : class_right_[unit]) candidates_of(c);
    }
    group_of_unit_.assign(unit_count, kNoId);
    owner_.assign(class_count_, kNoId);
    if (edges.empty()) return;  // no unit implies another: no group
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    const Rows successors = Rows::from_sorted_edges(edges, unit_count);
    std::vector<std::pair<Id, Id>>().swap(edges);
    std::size_t next = 0;
    std::vector<Id> component;
    const Id component_count = strong_components(successors, {}, component);
    std::vector<Id> size(component_count, 0);
    for (Id unit = 0; unit < unit_count; ++unit) ++size[component[unit]];
    std::vector<Id> group_of_component(component_count, kNoId);
    Id group_count = 0;
    std::vector<std::pair<Id, Id>> group_classes;  // (group, class)
    for (Id unit = 0; unit < unit_count; ++unit) {
      const Id c = component[unit];
      if (size[c] < 2) continue;
      if (group_of_component[c] == kNoId) group_of_component[c] = group_count++;
      const Id group = group_of_component[c];
      group_of_unit_[unit] = group;
      for (Id d : class_left_[unit]) group_classes.emplace_back(group, d);
      for (Id d : class_right_[unit]) group_classes.emplace_back(group, d);
    }
    group_count_ = group_count;
    std::sort(group_classes.begin(), group_classes.end());
    group_classes.erase(std::unique(group_classes.begin(), group_classes.end()),
                        group_classes.end());
    // A class belongs to the first group that holds it; other groups that
    // hold it enter it as a class of its own.
    for (auto [group, c] : group_classes) {
      if (owner_[c] == kNoId) owner_[c] = group;
    }
    next = 0;
    for (Id group = 0; group < group_count; ++group) {
      for (; next < group_classes.size() && group_classes[next].first == group; ++next) {
        const Id c = group_classes[next].second;
        if (owner_[c] != group) group_extras_.push(c);
      }
      group_extras_.end_row();
    }
    // Units outside a group that watch one of its classes.
    Rows watching;
    watching.reserve(unit_count, unit_count);
    for (Id unit = 0; unit < unit_count; ++unit) {
      if (!class_left_[unit].empty()) {
        const Id group = owner_[class_left_[unit].front()];
        if (group != kNoId && group != group_of_unit_[unit]) watching.push(group);
      }
      watching.end_row();
    }
    units_watching_group_ = watching.inverted(group_count);
    work_.groups = group_count;
  }

  // Which classes a class can lead to, for runs where every search may run
  // to its final R: components of the graph from each left class of a unit
  // to the unit and from the unit to each class it gains, numbered so that
  // a class leads only to classes numbered as high or lower. With each
  // sub-scheme's derivable names in that order, lowest first, a class
  // entering the closure of S below every name of S that R lacks can add
  // none of them, now or later (see may_add). On a chain that leaves a
  // sub-scheme for good, such as a0 -> b1 -> a1 -> b2 ... over {ai, bi},
  // the closure of a0 in {a0, b0} then stops at once instead of running the
  // whole chain in every search. A run that stops at the first lost
  // dependency runs at most one search to its end and does without.
  void build_reach_order() {
    const std::size_t unit_count = table_.unit_count();
    {
      std::vector<std::pair<Id, Id>> edges;
      edges.reserve(class_left_.value_count() + class_right_.value_count());
      for (Id unit = 0; unit < unit_count; ++unit) {
        const Id node = static_cast<Id>(class_count_ + unit);
        for (Id c : class_left_[unit]) edges.emplace_back(c, node);
        for (Id c : class_right_[unit]) edges.emplace_back(node, c);
      }
      std::sort(edges.begin(), edges.end());
      const Rows successors = Rows::from_sorted_edges(edges, class_count_ + unit_count);
      std::vector<std::pair<Id, Id>>().swap(edges);
      strong_components(successors, {}, reach_of_class_);
      reach_of_class_.resize(class_count_);
    }
    std::vector<Id> ids;
    for (Id scheme = 0; scheme < scheme_names_.size(); ++scheme) {
      ids.clear();
      for (Id name : scheme_names_[scheme]) {
        if (class_of_[name] != kNoId && derivable_[name]) ids.push_back(name);
      }
      std::sort(ids.begin(), ids.end(), [&](Id a, Id b) {
        return reach_of_class_[class_of_[a]] < reach_of_class_[class_of_[b]];
      });
      for (Id name : ids) scheme_by_reach_.push(name);
      scheme_by_reach_.end_row();
    }
    reach_cursor_.resize(scheme_names_.size());
    reach_order_built_ = true;
  }

  // False when the closure of S growing from the class can add no name of S
  // to R: every name it could lead to lies outside S or in R, and as R only
  // grows in a search, that stays so.
  bool may_add(Id scheme, Id class_id) {
    const auto row = scheme_by_reach_[scheme];
    Id& at = reach_cursor_.at(scheme);
    while (at < row.size() && reached(row[at])) ++at;
    return at < row.size() && reach_of_class_[class_of_[row[at]]] <= reach_of_class_[class_id];
  }

  // The units as rules of the implied closure, each watching its rarest name
  // that is not free; a left side of free names only derives free names.
  void build_rules() {
    Rows watched;
    watched.reserve(table_.unit_count(), table_.unit_count());
    for (Id unit = 0; unit < table_.unit_count(); ++unit) {
      const Id name = rarest_unfree(table_.left[unit]);
      if (name != kNoId) watched.push(name);
      watched.end_row();
    }
    rules_watching_name_ = watched.inverted(name_count_);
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

  static std::uint64_t key(Id scheme, Id id) { return (std::uint64_t{scheme} << 32) | id; }

  bool search(Id unit) {
    // Built at the first search, so that a run settled by certificates
    // never pays for it.
    if (!stop_at_lost_ && !reach_order_built_) build_reach_order();
    if (book_ && unread_reach_ != kNoId) read_back_kept();
    epoch_.advance();
    ++work_.searches;
    entered_.clear();
    cursor_.clear();
    waiting_.clear();
    events_.clear();
    handing_.clear();
    implied_queue_.clear();
    other_implied_queue_.clear();
    waiting_pool_.clear();
    rule_pool_.clear();
    reach_count_ = 0;
    deriving_schemes_.clear();
    heavy_reached_.clear();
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
    for (Id name : table_.left[unit]) {
      if (!reached(name)) reach(name, kSeedReason);
    }
    // A search that runs long is completed to its final R instead, which
    // then proves the targets of every search that reaches this left side.
    const std::size_t long_search =
        limits_.long_search_steps + 8 * (table_.left[unit].size() + right.size());
    completing_ = false;
    bool completed = true;
    std::size_t steps = 0;
    std::size_t head = 0;
    std::size_t implied_head = 0;
    std::size_t other_head = 0;
    while (!finished()) {
      bool stepped = false;
      // The two implied queues take turns too: a name the exact closure
      // added may lead to a kept R sooner than a long walk along rules.
      const bool rule_turn = (steps & 1) == 0 || other_head == other_implied_queue_.size();
      if (rule_turn && implied_head < implied_queue_.size()) {
        implied_step(implied_queue_[implied_head++]);
        stepped = true;
      } else if (other_head < other_implied_queue_.size()) {
        implied_step(other_implied_queue_[other_head++]);
        stepped = true;
      }
      if (finished()) break;
      if (head < events_.size()) {
        scheme_step(events_[head++]);
        stepped = true;
        // Drop the handled events now and then, so a long search keeps only
        // its pending ones.
        if (head >= 4096 && 2 * head >= events_.size()) {
          events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(head));
          head = 0;
        }
      } else if (!handing_.empty()) {
        hand_one();
        stepped = true;
      }
      if (!stepped) break;
      ++steps;
      if (completing_) {
        if (completion_steps_left_ == 0 || --completion_steps_left_ == 0) {
          completing_ = false;  // over budget: stop as a plain search does
          completed = false;
        }
      } else if (steps == long_search && limits_.kept_reaches && completion_steps_left_ != 0 &&
                 unit_reach_[unit] == kNoId) {
        completing_ = true;
      }
    }
    const bool proven = targets_left_ == 0;
    // A search that joined a kept R has that R as its final one already.
    if (completing_ && completed && joining_ == kNoId) keep_reach(unit);
    if (book_) {
      if (joining_ != kNoId) add_joined_rule(unit);
      account_lines(unit, true);
      exhaustive_ = false;
    }
    release_large_scratch();
    completing_ = false;
    if (joining_ != kNoId && unit_reach_[unit] == kNoId) unit_reach_[unit] = joining_;
    joining_ = kNoId;
    if (proven) learn(unit);
    learn_scheme_steps();
    for (std::size_t i = 0; i < right.size(); ++i) {
      if (state[i] == kOpen) state[i] = reached(right[i]) ? kProven : kLost;
    }
    return proven;
  }

  // Frees the maps and queues that grew past limits_.retained_scratch; the
  // next search that needs them grows them again, at a cost in proportion
  // to its own steps.
  void release_large_scratch() {
    const std::size_t most = limits_.retained_scratch;
    for (auto* map : {&cursor_, &waiting_}) {
      if (map->capacity() > most) map->release(limits_.map_capacity);
    }
    if (entered_.capacity() > most) entered_.release(limits_.map_capacity);
    auto release = [most](auto& entries) {
      if (entries.capacity() > most) std::remove_reference_t<decltype(entries)>().swap(entries);
    };
    release(waiting_pool_);
    release(events_);
    release(implied_queue_);
    release(other_implied_queue_);
    release(rule_pool_);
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
  void keep_reach(Id unit) {
    if (reached_list_.size() > kept_ids_left_) {
      kept_ids_left_ = 0;
      return;
    }
    kept_ids_left_ -= reached_list_.size();
    std::vector<Id> names = reached_list_;
    std::sort(names.begin(), names.end());
    unit_reach_[unit] = static_cast<Id>(kept_reaches_.size());
    kept_reaches_.push_back(std::move(names));
    used_reach_.resize(kept_reaches_.size());
    ++work_.kept_reaches;
    if (book_) {
      // Its derivation is read back when the next search starts, while
      // this search's records still stand: only a later search can cite
      // it, and a run without one never holds it.
      kept_rule_.push_back(kNoId);
      keeper_.push_back(unit);
      unread_reach_ = unit_reach_[unit];
    }
  }

  // The derivation of every name of the kept R from its unit's left side,
  // cut down to what the citations need once all are known.
  void read_back_kept() {
    const Id reach = unread_reach_;
    const Id unit = keeper_[reach];
    unread_reach_ = kNoId;
    const Id begin = book_->step_count();
    read_back(kept_reaches_[reach], table_.left[unit], unit, true);
    kept_rule_[reach] = book_->add_rule(left_set_[unit], begin, book_->step_count());
  }

  bool in_kept(Id reach_id, Id name) const {
    const auto& names = kept_reaches_[reach_id];
    return free_[name] || std::binary_search(names.begin(), names.end(), name);
  }

  // The left side of `unit` is in R, and its final R is kept: all of it is
  // in R as well, so every target in it is reached. When this search's left
  // side lies in that R too, the two share it.
  void reached_kept_left(Id unit) {
    const Id reach_id = unit_reach_[unit];
    if (used_reach_.has(reach_id)) return;
    used_reach_.mark(reach_id);
    for (Id target : target_list_) {
      if (!reached(target) && in_kept(reach_id, target)) reach(target, kRuleReason | unit);
    }
    const auto left = table_.left[searched_unit_];
    if (joining_ == kNoId &&
        std::all_of(left.begin(), left.end(), [&](Id name) { return in_kept(reach_id, name); })) {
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
    if (heavy(name) && class_of_[name] != kNoId) heavy_reached_.push_back(name);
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
      if (limits_.pull && !completing_ && !heavy(name) && !scheme_state_.get(scheme).pulled)
        pull_heavy(scheme);
      Id& open = scheme_open(scheme);
      // A name that S reached itself was counted off then.
      if (derivable_[name] && heavy(name) && name_state_.get(name).reason != scheme) --open;
      if (open != 0 && class_of_[name] != kNoId && enter(scheme, class_of_[name]) && book_)
        record_handoff(scheme, name);
    }
    if (next + 1 < schemes.size()) handing_.emplace_back(name, static_cast<Id>(next + 1));
  }

  // The first name of few sub-schemes handed to S brings along the names
  // of R in many sub-schemes that S holds: their own rounds go in the order
  // of the sub-schemes' ids and would reach S only after every S before it,
  // however near S lies to the search. (A name of many sub-schemes brings
  // none: the rounds of the others run beside its own. Nor does a search
  // being completed, whose steps have a budget of their own: there the
  // sub-schemes would enter those names before they are done, and hold a
  // closure entry each.) They are counted off when their round reaches S,
  // not here, so the count only lags.
  void pull_heavy(Id scheme) {
    scheme_state_.at(scheme).pulled = true;
    const auto members = scheme_names_[scheme];
    for (Id name : heavy_reached_) {
      ++work_.distributions;
      const auto by_class = [&](Id a, Id b) {
        return std::pair(class_of_[a], a) < std::pair(class_of_[b], b);
      };
      if (std::binary_search(members.begin(), members.end(), name, by_class) &&
          enter(scheme, class_of_[name]) && book_)
        record_handoff(scheme, name);
    }
  }

  bool scheme_done(Id scheme) { return scheme_open(scheme) == 0; }

  // True when the class (or group) is new in the closure of S.
  bool enter(Id scheme, Id class_id) {
    const Id group = class_id < class_count_ ? owner_[class_id] : kNoId;
    if (group != kNoId && entered_.contains(key(scheme, group_event(group)))) return false;
    if (!entered_.insert(key(scheme, class_id))) return false;
    events_.emplace_back(scheme, class_id);
    return true;
  }

  // The closure of S now holds the class of `name` as well: the names that
  // S adds from here on follow from every name handed to it so far.
  void record_handoff(Id scheme, Id name) {
    Id& last = last_handoff_.at(scheme);
    handoffs_.emplace_back(name, last);
    last = static_cast<Id>(handoffs_.size() - 1);
  }

  // Events and closure entries number the groups after the classes.
  Id group_event(Id group) const { return class_count_ + group; }

  bool in_closure(Id scheme, Id class_id) const {
    if (entered_.contains(key(scheme, class_id))) return true;
    const Id group = owner_[class_id];
    return group != kNoId && entered_.contains(key(scheme, group_event(group)));
  }

  // Class c entered the closure of S: its names of S enter R, and the left
  // sides watching c move on.
  void scheme_step(std::pair<Id, Id> event) {
    const auto [scheme, class_id] = event;
    ++work_.scheme_events;
    if (scheme_done(scheme)) return;
    if (class_id >= class_count_) return group_step(scheme, class_id - class_count_);
    const auto members = scheme_names_[scheme];
    auto first = std::lower_bound(members.begin(), members.end(), class_id,
                                  [&](Id name, Id c) { return class_of_[name] < c; });
    for (; first != members.end() && class_of_[*first] == class_id; ++first) {
      if (!reach_in_scheme(scheme, *first)) return;
    }
    if (scheme_done(scheme) || (!stop_at_lost_ && !may_add(scheme, class_id))) return;
    for (Id unit : units_watching_class_[class_id]) watch_in_scheme(scheme, unit, 1);
    wake(scheme, class_id);
  }

  // The names of S in the group's classes enter R, its classes owned by
  // other groups enter one by one, and the left sides waiting on it move on.
  void group_step(Id scheme, Id group) {
    for (Id name : scheme_names_[scheme]) {
      const Id c = class_of_[name];
      if (c != kNoId && owner_[c] == group && !reach_in_scheme(scheme, name)) return;
    }
    if (scheme_done(scheme)) return;
    for (Id c : group_extras_[group]) enter(scheme, c);
    for (Id unit : units_watching_group_[group]) watch_in_scheme(scheme, unit, 1);
    wake(scheme, group_event(group));
  }

  // S derived the name: it enters R. False once the search is finished.
  bool reach_in_scheme(Id scheme, Id name) {
    if (reached(name)) return true;
    if (derivable_[name] && heavy(name)) --scheme_open(scheme);
    reach(name, scheme);
    return !finished();
  }

  // Resumes the watches waiting on an entry of the closure of S; a watch
  // that has moved on since it waited there is stale.
  void wake(Id scheme, Id entry_id) {
    for (Id entry = waiting_.find(key(scheme, entry_id)); entry != kNoId;) {
      const auto [unit, position, next] = waiting_pool_[entry];
      if (cursor_.find(key(scheme, unit)) == position) watch_in_scheme(scheme, unit, position + 1);
      entry = next;
    }
  }

  // Looks for the first class of the unit's left side from `from` on that
  // is not yet in the closure of S: waits on it (and on its group), or fires
  // when none is left.
  void watch_in_scheme(Id scheme, Id unit, std::size_t from) {
    const auto left = class_left_[unit];
    std::size_t i = from;
    for (; i < left.size(); ++i) {
      ++work_.watch_steps;
      if (!in_closure(scheme, left[i])) break;
    }
    bool created;
    if (i == left.size()) {
      cursor_.find_or_insert(key(scheme, unit), kNoId, created) = kNoId;  // fired
      const Id group = group_of_unit_[unit];
      if (group != kNoId) {
        enter(scheme, group_event(group));
      } else {
        for (Id gained : class_right_[unit]) enter(scheme, gained);
      }
      return;
    }
    const Id position = static_cast<Id>(i);
    cursor_.find_or_insert(key(scheme, unit), position, created) = position;
    wait_on(scheme, left[i], unit, position);
    const Id group = owner_[left[i]];
    if (group != kNoId) wait_on(scheme, group_event(group), unit, position);
  }

  void wait_on(Id scheme, Id entry_id, Id unit, Id position) {
    bool created;
    Id& head = waiting_.find_or_insert(key(scheme, entry_id), kNoId, created);
    waiting_pool_.push_back({unit, position, head});
    head = static_cast<Id>(waiting_pool_.size() - 1);
  }

  // ---- The implied closure -------------------------------------------------

  bool implied_held(Id name) const { return free_[name] || name_state_.get(name).implied; }

  // Names the rules derived go first, so that a walk along proven rules
  // keeps its pace however many names the exact closure adds.
  void imply(Id name, bool by_rule) {
    if (!limits_.implied_closure || implied_held(name)) return;
    name_state_.at(name).implied = true;
    (by_rule ? implied_queue_ : other_implied_queue_).push_back(name);
  }

  std::size_t rule_count() const { return table_.unit_count() + learned_left_.size(); }

  std::span<const Id> rule_left(Id rule) const {
    return rule < table_.unit_count() ? table_.left[rule]
                                      : learned_left_[rule - table_.unit_count()];
  }

  void implied_step(Id name) {
    ++work_.implied_steps;
    for (Id rule : rules_watching_name_[name]) watch_rule(rule, 0);
    for (Id rule = learned_watching_.empty() ? kNoId : learned_watching_[name]; rule != kNoId;
         rule = learned_next_[rule - table_.unit_count()])
      watch_rule(rule, 0);
    for (Id entry = name_state_.get(name).rule_waiting; entry != kNoId;) {
      const auto [rule, position, next] = rule_pool_[entry];
      watch_rule(rule, position + 1);
      entry = next;
    }
  }

  void watch_rule(Id rule, std::size_t from) {
    const auto left = rule_left(rule);
    std::size_t i = from;
    for (; i < left.size(); ++i) {
      ++work_.watch_steps;
      if (!implied_held(left[i])) break;
    }
    if (i < left.size()) {
      Id& head = name_state_.at(left[i]).rule_waiting;
      rule_pool_.push_back({rule, static_cast<Id>(i), head});
      head = static_cast<Id>(rule_pool_.size() - 1);
      return;
    }
    if (rule < table_.unit_count()) {
      if (unit_reach_[rule] != kNoId) reached_kept_left(rule);
      const auto right = table_.right[rule];
      const char* state = proven_.data() + table_.right.offset(rule);
      for (std::size_t k = 0; k < right.size(); ++k) {
        if (state[k] == kProven) derive(right[k], rule);
      }
    } else {
      for (Id name : learned_right_[rule - table_.unit_count()]) derive(name, rule);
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
      return std::pair(class_of_[a], a) < std::pair(class_of_[b], b);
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
      if (line_preserved(unit, position)) {
        line = position;
        break;
      }
    }
    return line;
  }

  bool line_preserved(Id unit, Id position) const {
    const auto right = book_->value().right(position);
    return std::all_of(right.begin(), right.end(),
                       [&](Id name) { return proven_[right_value(unit, name)] == kProven; });
  }

  void produce(Producer kind, Id a, Id b, Id second, Id order, Id name) {
    produced_.push_back({kind, a, b, second, order, name});
  }

  // Appends the steps that derive `targets` from `base` in the search just
  // run from the left side of `unit`; with `certificates`, base is that left
  // side, and the names its certificates proved come from them.
  void read_back(std::span<const Id> targets, std::span<const Id> base, Id unit,
                 bool certificates) {
    walk_epoch_.advance();
    produced_.clear();
    walk_stack_.clear();
    const auto visit = [&](Id name) {
      if (walked_.has(name)) return;
      walked_.mark(name);
      walk_stack_.push_back(name);
    };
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
      const Id reason = state.reason;
      if (reason == kSeedReason) continue;  // in X, and so in base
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
        for (Id from : learned_left_[learned]) visit(from);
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
        const Id reach = unit_reach_[rule];
        const auto keeper_left = table_.left[keeper_[reach]];
        if (keeper_[reach] != rule &&
            std::binary_search(keeper_left.begin(), keeper_left.end(), name)) {
          // The rule that gives the keeper's left side gives this name.
          produce(Producer::rule, joined_rule_[rule], rule, kNoId, state.reach_order, name);
        } else if (keeper_[reach] == rule) {
          produce(Producer::rule, kept_rule_[reach], rule, kNoId, state.reach_order, name);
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

  // The searched unit's final R is a kept one that it joined: every name
  // of it comes from the rules of the join and of that R, from the left
  // side, in one step.
  void produce_from_final_reach(Id name) {
    const Id keeper = keeper_[final_reach_];
    const auto keeper_left = table_.left[keeper];
    if (std::binary_search(keeper_left.begin(), keeper_left.end(), name)) {
      produce(Producer::rule, joined_rule_[searched_unit_], searched_unit_, kNoId, 0, name);
    } else {
      produce(Producer::joined, joined_rule_[searched_unit_], searched_unit_,
              kept_rule_[final_reach_], 0, name);
    }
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
            const auto left = learned_left_[group.b - table_.unit_count()];
            ids.assign(left.begin(), left.end());
          }
          break;
        case Producer::scheme:
          step.set_source(StepSource::scheme);
          step.id = group.a;
          for (Id at = group.b; at != kNoId; at = handoffs_[at].second)
            ids.push_back(handoffs_[at].first);
          std::sort(ids.begin(), ids.end());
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
            const auto left = learned_left_[group.b - table_.unit_count()];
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
    const Id via = joined_via_;
    const Id keeper = keeper_[joining_];
    const Id begin = book_->step_count();
    read_back(table_.left[via], table_.left[unit], unit, true);
    if (via != keeper) {
      std::vector<Id> added;
      const auto base = table_.left[unit];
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
    joined_rule_[unit] = book_->add_rule(left_set_[unit], begin, book_->step_count());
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
        return state == kProven || (searched && state == kOpen && reached(name));
      };
      if (std::all_of(right.begin(), right.end(), in_left)) {
        account.kind = Explanation::Kind::left_holds;
      } else if (const Id scheme = holding_scheme(left, right); scheme != kNoId) {
        account.kind = Explanation::Kind::held;
        account.first = scheme;
      } else if (std::all_of(right.begin(), right.end(), in_r)) {
        account.kind = Explanation::Kind::derived;
        account.first = book_->step_count();
        read_back(right, left, unit, true);
        account.second = book_->step_count();
      } else {
        account.kind = Explanation::Kind::lost;
        if (reached_set == kNoId) {
          ids.assign(left.begin(), left.end());
          if (joining_ != kNoId) {
            ids.insert(ids.end(), kept_reaches_[joining_].begin(), kept_reaches_[joining_].end());
          } else {
            ids.insert(ids.end(), reached_list_.begin(), reached_list_.end());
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
    if (!limits_.learning || learning_left_ == 0) return;
    std::vector<Id>& stack = trace_stack_;
    std::vector<Id> needed;
    stack.clear();
    const auto right = table_.right[unit];
    const char* state = proven_.data() + table_.right.offset(unit);
    std::vector<Id> targets;
    for (std::size_t i = 0; i < right.size(); ++i) {
      if (state[i] == kOpen) targets.push_back(right[i]);
    }
    auto visit = [&](Id name) {
      if (free_[name] || name_state_.get(name).traced) return;
      name_state_.at(name).traced = true;
      stack.push_back(name);
    };
    for (Id name : targets) visit(name);
    while (!stack.empty()) {
      if (learning_left_ == 0) return;
      --learning_left_;
      ++work_.learning_steps;
      const Id name = stack.back();
      stack.pop_back();
      const Id reason = name_state_.get(name).reason;
      if (reason == kSeedReason) {
        needed.push_back(name);
      } else if (reason & kRuleReason) {
        for (Id from : rule_left(reason & ~kRuleReason)) visit(from);
      } else {
        // S derived the name from names of S reached before it.
        const Id order = name_state_.get(name).reach_order;
        for (Id from : scheme_names_[reason]) {
          const NameState& from_state = name_state_.get(from);
          if (from_state.reached && from_state.reach_order < order) visit(from);
        }
      }
    }
    std::size_t unfree_left = 0;
    for (Id name : table_.left[unit]) unfree_left += !free_[name];
    if (needed.empty() || needed.size() >= unfree_left) return;
    const Id rule = add_rule(std::move(needed), std::move(targets));
    if (book_ && rule != kNoId) {
      const Id learned = rule - static_cast<Id>(table_.unit_count());
      const auto left = learned_left_[learned];
      const Id begin = book_->step_count();
      read_back(learned_right_[learned], left, unit, false);
      learned_rule_[learned] = book_->add_rule(book_->add_set(left), begin, book_->step_count());
    }
  }

  // What each sub-scheme derived in this search: the names S added to R
  // follow from the names of S that R held before the last of them, less
  // those S added itself.
  void learn_scheme_steps() {
    if (!limits_.learning) return;
    for (Id scheme : deriving_schemes_) {
      if (learned_ids_left_ == 0) return;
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

  // Adds the rule left -> right unless it is known or the budget is spent;
  // returns the rule, or kNoId.
  Id add_rule(std::vector<Id> left, std::vector<Id> right) {
    // Sorted, so that a rule found again in another order hashes the same.
    std::sort(left.begin(), left.end());
    std::sort(right.begin(), right.end());
    const std::size_t size = left.size() + right.size();
    if (size > learned_ids_left_) {
      learned_ids_left_ = 0;
      return kNoId;
    }
    const std::uint64_t left_hash = ids_hash(left);
    std::uint64_t rule_hash = left_hash ^ std::rotl(ids_hash(right), 1);
    if (rule_hash == kNoRuleHash) rule_hash = 0;  // the map's empty key
    if (!known_rules_.insert(rule_hash)) return kNoId;
    learned_ids_left_ -= size;
    const Id rule = static_cast<Id>(rule_count());
    const Id watch = rarest_unfree(left);
    learned_left_.push_sorted_row(left);
    learned_right_.push_sorted_row(right);
    if (learned_watching_.empty()) learned_watching_.assign(name_count_, kNoId);
    learned_next_.push_back(learned_watching_[watch]);
    learned_watching_[watch] = rule;
    ++work_.learned_rules;
    if (book_) {
      learned_rule_.push_back(kNoId);
      learned_scheme_.push_back(kNoId);
    }
    return rule;
  }

  std::uint64_t ids_hash(std::span<const Id> ids) const {
    return keyed_hash(
        std::string_view(reinterpret_cast<const char*>(ids.data()), ids.size() * sizeof(Id)),
        seed_);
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
  std::vector<char> in_k0_;    // until the classes are built
  std::vector<char> free_;
  std::vector<char> derivable_;
  std::vector<Id> scheme_derivable_;  // sub-scheme -> its derivable names
  std::vector<Id> class_of_;          // name -> class, kNoId for names in K0
  Rows class_left_;                   // unit -> classes of its left side, rarest first
  Rows class_right_;                  // unit -> classes it gains outside K0
  Rows units_watching_class_;
  Id class_count_ = 0;
  Id group_count_ = 0;
  std::vector<Id> group_of_unit_;  // unit -> its group, or kNoId
  std::vector<Id> owner_;          // class -> the group it belongs to, or kNoId
  Rows group_extras_;              // group -> its classes that another group owns
  Rows units_watching_group_;      // group -> units outside it watching its classes
  Rows rules_watching_name_;       // name -> units that watch it in the implied closure
  std::vector<Id> search_order_;

  // Proven so far, across searches.
  std::vector<char> proven_;  // parallel to the values of table_.right
  bool stop_at_lost_ = true;  // only the verdict of all is asked for
  bool all_possible_ = true;  // no certificate found a name lost
  Rows learned_left_;         // learned rule - unit count -> its left side
  Rows learned_right_;
  // name -> first learned rule watching it; empty until a rule is learned
  std::vector<Id> learned_watching_;
  std::vector<Id> learned_next_;      // learned rule -> next rule watching its name
  std::size_t learning_left_ = 0;     // tracing steps
  std::size_t learned_ids_left_ = 0;  // ids of learned rules
  static constexpr std::uint64_t kNoRuleHash = ~std::uint64_t{0};
  KeySet known_rules_;          // hashes of the learned rules, so none is learned twice
  std::vector<Id> unit_reach_;  // unit -> its kept final R, or kNoId
  std::vector<std::vector<Id>> kept_reaches_;
  std::size_t kept_ids_left_ = 0;
  std::size_t completion_steps_left_ = 0;

  // One search: valid where stamped with the current epoch, or cleared at
  // its start by what it used.
  Epoch epoch_;
  KeySet entered_;  // (S, class) in the closure of S
  KeyMap cursor_;   // (S, unit) -> position its watch waits at
  KeyMap waiting_;  // (S, class) -> first waiting_pool_ entry waiting on it
  struct Waiting {
    Id unit;
    Id position;  // of the class in the unit's left side
    Id next;      // entry
  };
  std::vector<Waiting> waiting_pool_;
  std::vector<std::pair<Id, Id>> events_;  // (S, class) entered, in order
  std::deque<std::pair<Id, Id>> handing_;  // (name, next of its sub-schemes)
  struct NameState {
    bool reached = false;  // in R
    bool target = false;
    bool traced = false;      // by learning
    bool implied = false;     // in the implied closure
    Id reason = 0;            // why it entered R
    Id reach_order = 0;       // its place in the order of entry into R, from 1
    Id rule_waiting = kNoId;  // first rule_pool_ entry waiting on it
  };
  StampedRecords<NameState> name_state_;
  struct SchemeState {
    Id open = kNoId;      // its derivable names not in R yet, once counted
    Id last_derived = 0;  // reach order of the last name it added to R
    bool pulled = false;  // has entered the names of heavy_reached_ it holds
  };
  StampedRecords<SchemeState> scheme_state_;
  std::vector<Id> deriving_schemes_;
  std::vector<Id> heavy_reached_;  // names of R in many sub-schemes, in a class
  std::vector<Id> trace_stack_;
  Id reach_count_ = 0;
  Id targets_left_ = 0;
  Id searched_unit_ = kNoId;
  std::vector<Id> target_list_;
  std::vector<Id> reached_list_;
  bool completing_ = false;
  Id joining_ = kNoId;  // a kept R that equals this search's R
  StampedArray<char> used_reach_;
  std::vector<Id> implied_queue_;        // names the rules derived
  std::vector<Id> other_implied_queue_;  // seeds and names the exact closure added
  // A rule waits in one entry at a time, at the position of its left side
  // that it watches, until that name is implied.
  struct RuleWaiting {
    Id rule;
    Id position;
    Id next;  // entry
  };
  std::vector<RuleWaiting> rule_pool_;

  // Only when every search may run to its end (see build_reach_order).
  bool reach_order_built_ = false;
  std::vector<Id> reach_of_class_;  // class -> its place in reach order
  Rows scheme_by_reach_;            // sub-scheme -> its derivable names, lowest reach first
  StampedArray<Id> reach_cursor_{epoch_, 0};  // in scheme_by_reach_: the names before it are in R

  // Accounts, only when book_ is set.
  static constexpr std::size_t kNoValue = ~std::size_t{0};
  ExplanationBuilder* book_ = nullptr;
  // Per value of table_.right: proven by a certificate, by which covering
  // sub-scheme (or kNoId), and the dependency that a citation names.
  std::vector<char> certified_;
  std::vector<Id> certificate_scheme_;
  std::vector<Id> citing_line_;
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
  Id joined_via_ = kNoId;    // the unit whose kept R this search joined
  Id final_reach_ = kNoId;   // the kept R that is the final R of the accounts read back
  Id unread_reach_ = kNoId;  // kept by the last search, its rule not read back yet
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

Explanation explain(Decomposition&& decomposition, DependencyTable&& table,
                    const EngineLimits& limits) {
  ExplanationBuilder book;
  if (table.empty()) {
    Decomposition().swap(decomposition);
    return std::move(book).finish();
  }
  {
    EngineWork work;
    PreservationEngine engine(std::move(decomposition), std::move(table), book, limits, work);
    engine.explain_all();
  }
  // The engine is gone: the rules are cut down in the memory it held.
  return std::move(book).finish();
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
