// The engine behind preserves_dependencies, with a verdict per dependency,
// for the account of each dependency and for tests.
#ifndef FDPRESERVE_ENGINE_PRESERVATION_ENGINE_H_
#define FDPRESERVE_ENGINE_PRESERVATION_ENGINE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "attributes/containers.h"
#include "engine/engine_input.h"
#include "support/id_rows.h"

namespace fdpreserve::analysis {

// Sizes that only tests change, to cross every capacity with small inputs.
struct EngineLimits {
  Id first_epoch = 1;               // near the maximum, the stamps wrap soon
  std::size_t map_capacity = 1024;  // first capacity of the search maps
  // Entries of the search maps and queues that stay allocated for the next
  // search; a search that needed more frees them before it learns, so that
  // its peak and the rules learned from it do not add up.
  std::size_t retained_scratch = std::size_t{1} << 16;
  // Sub-schemes of a left side's rarest name that a certificate scans.
  std::size_t covering_scan = 64;
  // A name in more sub-schemes than this is counted off in each sub-scheme
  // when it is handed there, not when it enters R.
  std::size_t light_schemes = 16;
  // Steps after which a search is completed to its final R (plus 8 per name
  // of its unit).
  std::size_t long_search_steps = 64;
  // Steps that learning may spend on tracing derivations back, per id of
  // the input; past it, searches learn nothing more.
  std::size_t learning_steps_per_id = 8;
  // Ids that learned rules may hold, per id of the input.
  std::size_t learned_ids_per_id = 2;
  // Steps that finding the groups may spend on testing which units imply
  // which, per id of each key's units (units with the same left classes),
  // spent by that key alone; past it, fewer groups are found.
  std::size_t group_steps_per_id = 8;
  // A search's key (see doc/engine.md): the steps that deciding which names
  // of its start are dead may spend, per name of the start and on top; the
  // rounds through the units whose left sides a key is, in the plain run;
  // and the units watching a key's rarest name read to find that unit.
  std::size_t key_steps_per_name = 4;
  std::size_t key_steps = 64;
  std::size_t key_rounds = 4;
  std::size_t owner_scan = 64;
  // A round after the first through a unit of more right-side names than
  // this is not taken (such a unit may be in every search's rounds).
  std::size_t key_round_names = 64;
  // Entries that the exact closures of one search may hold, per id of the
  // input and beside a floor; a sub-scheme whose closure would not fit has
  // its closure computed afresh from R instead (see scheme_closures.h).
  std::size_t closure_entries_per_id = 2;
  std::size_t closure_entries_floor = std::size_t{1} << 16;
  // A unit that fires in the closure of a sub-scheme enters at most this
  // many of its gained classes at a time, those that the sub-scheme holds
  // first (see scheme_closures.h).
  std::size_t closure_gain_step = 16;
  // Ids of kept final reached sets, and steps spent completing them, per id.
  std::size_t kept_ids_per_id = 2;
  std::size_t completion_steps_per_id = 4;
  // From this many ids in the input on, the search order and the
  // certificates are found on a thread of their own while the other rows
  // are built.
  std::size_t beside_ids = std::size_t{1} << 16;

  // The shortcuts, each of which only saves work: the verdicts and the
  // accounts replay the same with any of them off (see doc/engine.md).
  bool implied_closure = true;  // the closure of R under the proven units and learned rules
  bool learning = true;         // rules learned from the searches that ran
  bool kept_reaches = true;     // long searches completed and their final R kept
  bool groups = true;           // units whose left sides imply each other enter at once
  // A sub-scheme's first handed name of few sub-schemes brings along the
  // reached names of many.
  bool pull = true;
};

// What the engine did, for tests that hold its cost to a bound.
struct EngineWork {
  std::uint64_t searches = 0;
  std::uint64_t scheme_events = 0;   // a class entered the closure of a sub-scheme
  std::uint64_t watch_steps = 0;     // a left-side name looked at by a watch
  std::uint64_t distributions = 0;   // a reached name handed to one sub-scheme
  std::uint64_t target_pulls = 0;    // a name of many looked up in a target's sub-scheme
  std::uint64_t implied_steps = 0;   // a name entered the implied closure
  std::uint64_t learning_steps = 0;  // a name traced back for learning
  std::uint64_t learned_rules = 0;
  std::uint64_t groups = 0;        // groups of units whose left sides imply each other
  std::uint64_t kept_reaches = 0;  // final reached sets kept for later searches
  // The most steps that one use of a capped shortcut took, each within the
  // cap that doc/engine.md states.
  std::uint64_t key_steps = 0;               // names read to find the searches' keys
  std::uint64_t largest_key = 0;             // one search's key, all its rounds
  std::uint64_t largest_pull = 0;            // one sub-scheme's pull
  std::uint64_t largest_dead_end_entry = 0;  // a unit's dead ends entering one closure
  // Sub-schemes whose closure did not fit a search's maps, in all searches,
  // and the most entries those maps held in one search.
  std::uint64_t spilled_closures = 0;
  std::uint64_t most_closure_entries = 0;
  std::uint64_t total() const {
    return scheme_events + watch_steps + distributions + target_pulls + implied_steps +
           learning_steps + key_steps;
  }
};

// The verdict of every dependency of `table`, in table order.
std::vector<bool> dependency_verdicts(const Decomposition& decomposition,
                                      const DependencyTable& table, const EngineLimits& limits = {},
                                      EngineWork* work = nullptr);

// True when every dependency is preserved; stops at the first lost one.
bool all_preserved(const Decomposition& decomposition, const DependencyTable& table,
                   const EngineLimits& limits = {}, EngineWork* work = nullptr);

// The same, taking the containers: they are freed as they are read and
// left empty.
bool all_preserved(Decomposition&& decomposition, DependencyTable&& table,
                   const EngineLimits& limits = {}, EngineWork* work = nullptr);

// The same from rows of ids that a run built while it read its lines; the
// input is spent.
bool all_preserved(EngineInput&& input, const EngineLimits& limits = {},
                   EngineWork* work = nullptr);

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_PRESERVATION_ENGINE_H_
