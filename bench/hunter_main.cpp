// fdpreserve_hunt: looks for inputs on which the engine's work per input id
// grows with the input. It builds schemas from motifs (rings, chains, hubs,
// windows, classes, fans, rule sets, two-name links), joined by searches
// that enter every motif and need what each motif reaches at its end, and
// reshaped by modifiers (long names, reversed or shuffled lines, names that
// no sub-scheme holds, the searches listed first). Each trial draws its
// recipe from a seed of its own and counts the engine's steps at two sizes,
// s and 2s, as a run feeds the engine (sub-schemes in set order, the
// dependencies in the order of the lines). A trial whose steps per input id
// grow by more than --ratio from s to 2s, or whose larger run does not end
// within --trial-seconds, is a finding; it is printed with the command that
// replays it.
//
//   fdpreserve_hunt [--seed N] [--seconds T] [--size S] [--ratio R]
//                   [--trial-seconds T] [--jobs N] [--strict]
//   fdpreserve_hunt --replay TRIAL_SEED [--size S]
//   fdpreserve_hunt --recipe 'MOTIFS [searches...] [padded] ...' [--seed N]
//
// --replay and --recipe measure one recipe; with --write FILE, they write
// its input file at --size instead.
//   fdpreserve_hunt --family NAME [--size S]
//
// --family measures a family of bench/families.h the same way. A trial in
// which the engine crashes makes the exit status 1; with --strict, so does
// any finding. --jobs runs that many trials at once.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/preservation_engine.h"
#include "families.h"

namespace fdpreserve::bench {
namespace {

using Names = Instance::Names;
using Random = std::mt19937_64;

std::string name_of(const std::string& prefix, char kind, std::size_t i) {
  std::string name = prefix;
  name += kind;
  name += std::to_string(i);
  return name;
}

// What a motif leaves for the searches: the names a search is given to
// enter it, and the names that it reaches only at its end.
struct Ends {
  Names entries;
  Names exits;
};

struct Builder {
  Instance& out;
  std::string prefix;
  std::size_t n;

  std::string at(char kind, std::size_t i) const { return name_of(prefix, kind, i); }
  void scheme(Names names) { out.schemes.push_back(std::move(names)); }
  void dependency(Names left, Names right) {
    out.dependencies.emplace_back(std::move(left), std::move(right));
  }
};

// A ring a0 -> a1 -> ... -> a(n-1) -> a0, each link in its own sub-scheme.
Ends ring_motif(Builder b, Random&) {
  for (std::size_t i = 0; i < b.n; ++i) {
    b.scheme({b.at('a', i), b.at('a', (i + 1) % b.n)});
    b.dependency({b.at('a', i)}, {b.at('a', (i + 1) % b.n)});
  }
  return {{b.at('a', 0)}, {b.at('a', b.n - 1)}};
}

// A chain with skip dependencies ai -> ai+2, derivable through two links.
Ends chain_motif(Builder b, Random&) {
  for (std::size_t i = 0; i + 1 < b.n; ++i) {
    b.scheme({b.at('a', i), b.at('a', i + 1)});
    b.dependency({b.at('a', i)}, {b.at('a', i + 1)});
    if (i + 2 < b.n) b.dependency({b.at('a', i)}, {b.at('a', i + 2)});
  }
  return {{b.at('a', 0)}, {b.at('a', b.n - 1)}};
}

// A hub name in every left side and sub-scheme of a chain of units.
Ends hub_motif(Builder b, Random&) {
  const std::string h = b.prefix + "h";
  for (std::size_t i = 0; i + 1 < b.n; ++i) {
    b.scheme({h, b.at('a', i), b.at('a', i + 1)});
    b.dependency({h, b.at('a', i)}, {b.at('a', i + 1)});
    if (i + 2 < b.n) b.dependency({h, b.at('a', i)}, {b.at('a', i + 2)});
  }
  return {{h, b.at('a', 0)}, {b.at('a', b.n - 1)}};
}

// Windows of a chain, each overlapping the next by half.
Ends window_motif(Builder b, Random& random) {
  const std::size_t width = std::uniform_int_distribution<std::size_t>(4, 40)(random);
  const std::size_t step = width / 2;
  std::size_t covered = 0;
  for (std::size_t start = 0; start + width <= b.n + width; start += step) {
    Names window;
    for (std::size_t i = start; i < start + width; ++i) window.push_back(b.at('a', i));
    b.scheme(std::move(window));
    covered = start + width;
    if (covered >= b.n) break;
  }
  for (std::size_t i = 0; i + 1 < covered; ++i) b.dependency({b.at('a', i)}, {b.at('a', i + 1)});
  return {{b.at('a', 0)}, {b.at('a', covered - 1)}};
}

// A class whose names are each held by 17 sub-schemes, windows of its ring.
Ends heavy_class_motif(Builder b, Random&) {
  const std::size_t m = std::max<std::size_t>(b.n / 4, 2);
  const std::size_t width = std::min<std::size_t>(m, 17);
  for (std::size_t i = 0; i < m; ++i) {
    Names window;
    for (std::size_t j = 0; j < width; ++j) window.push_back(b.at('a', (i + j) % m));
    b.scheme(std::move(window));
    b.dependency({b.at('a', i)}, {b.at('a', (i + 1) % m)});
  }
  return {{b.at('a', 0)}, {b.at('a', m - 1)}};
}

// A class whose names are each held alone beside one shared name c.
Ends light_class_motif(Builder b, Random&) {
  const std::string c = b.prefix + "c";
  for (std::size_t j = 0; j < b.n; ++j) {
    b.scheme({b.at('a', j), c});
    b.dependency({b.at('a', j)}, {j + 1 < b.n ? b.at('a', j + 1) : c});
  }
  b.dependency({c}, {b.at('a', 0)});
  return {{b.at('a', 0)}, {b.at('a', b.n - 1)}};
}

// Units whose left sides are pairs of names of one class: a fan of units
// that all watch the class.
Ends class_fan_motif(Builder b, Random&) {
  for (std::size_t j = 0; j < b.n; ++j) {
    b.scheme({b.at('a', j), b.at('a', (j + 1) % b.n)});
    b.dependency({b.at('a', j)}, {b.at('a', (j + 1) % b.n)});
    if (j != 0) {
      b.scheme({b.at('a', 0), b.at('a', j), b.at('p', j)});
      b.dependency({b.at('a', 0), b.at('a', j)}, {b.at('p', j)});
    }
  }
  return {{b.at('a', 0)}, {b.at('p', b.n - 1)}};
}

// A ring of two-name links {ai, ci} -> {ai+1, ci+1} over sub-schemes that
// skip a link; with `split`, each link is two units with different left
// sides, {ai, ci} -> {ai+1, ei} and {ai, ci, ei} -> ci+1.
Ends pair_ring_motif(Builder b, bool split) {
  const std::size_t n = b.n < 3 ? 3 : b.n | 1;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t next = (i + 1) % n, skip = (i + 2) % n;
    b.scheme({b.at('a', i), b.at('c', i), b.at('a', skip), b.at('c', skip)});
    if (split) {
      b.scheme({b.at('a', i), b.at('c', i), b.at('e', i)});
      b.dependency({b.at('a', i), b.at('c', i)}, {b.at('a', next), b.at('e', i)});
      b.dependency({b.at('a', i), b.at('c', i), b.at('e', i)}, {b.at('c', next)});
    } else {
      b.dependency({b.at('a', i), b.at('c', i)}, {b.at('a', next), b.at('c', next)});
    }
  }
  return {{b.at('a', 0), b.at('c', 0)}, {b.at('a', n - 1), b.at('c', n - 1)}};
}
Ends pair_ring_live(Builder b, Random&) { return pair_ring_motif(b, false); }
Ends pair_ring_split(Builder b, Random&) { return pair_ring_motif(b, true); }

// Units (K - {kj}) + {w} -> zj over a ring K of sqrt(8n) names; no search
// reaches w.
Ends rule_set_motif(Builder b, Random&) {
  std::size_t m = 2;
  while (m * m < 8 * b.n) ++m;
  const std::string w = b.prefix + "w";
  for (std::size_t j = 0; j < m; ++j) {
    Names left;
    for (std::size_t i = 0; i < m; ++i) {
      if (i != j) left.push_back(b.at('k', i));
    }
    left.push_back(w);
    Names scheme = left;
    scheme.push_back(b.at('z', j));
    b.scheme(std::move(scheme));
    b.dependency(std::move(left), {b.at('z', j)});
    b.scheme({b.at('k', j), b.at('k', (j + 1) % m)});
    b.dependency({b.at('k', j)}, {b.at('k', (j + 1) % m)});
  }
  return {{b.at('k', 0)}, {b.at('k', m - 1)}};
}

// A chain of two-name links {ai, bi} -> {ai+1, bi+1}, each in one
// sub-scheme or split over two.
Ends two_name_chain_motif(Builder b, Random& random) {
  const bool split = std::bernoulli_distribution(0.5)(random);
  for (std::size_t i = 0; i < b.n; ++i) {
    const std::string a = b.at('a', i), c = b.at('b', i);
    const std::string next_a = b.at('a', i + 1), next_c = b.at('b', i + 1);
    if (split) {
      b.scheme({a, c, next_a});
      b.scheme({a, c, next_c});
    } else {
      b.scheme({a, c, next_a, next_c});
    }
    b.dependency({a, c}, {next_a, next_c});
  }
  return {{b.at('a', 0), b.at('b', 0)}, {b.at('a', b.n), b.at('b', b.n)}};
}

struct Motif {
  std::string_view name;
  Ends (*build)(Builder, Random&);
};

constexpr Motif kMotifs[] = {
    {"ring", ring_motif},
    {"chain", chain_motif},
    {"hub", hub_motif},
    {"windows", window_motif},
    {"heavy_class", heavy_class_motif},
    {"light_class", light_class_motif},
    {"class_fan", class_fan_motif},
    {"pair_ring", pair_ring_live},
    {"split_ring", pair_ring_split},
    {"rule_set", rule_set_motif},
    {"two_name_chain", two_name_chain_motif},
};

// How the searches that join the motifs are made.
struct Searches {
  bool present = true;
  bool first = false;          // listed before the motifs
  bool foreign = false;        // each left side holds a name no sub-scheme holds
  bool own_targets = true;     // each search has a target of its own, else one shared
  bool entries_apart = false;  // each entry in a sub-scheme of its own beside X
  std::size_t per_scale = 1;   // searches per unit of the size: 1, or 1/4 of it
};

struct Recipe {
  std::uint64_t seed = 0;
  std::vector<std::size_t> motifs;  // indices into kMotifs
  std::vector<std::size_t> shares;  // each motif's part of the size, in quarters
  Searches searches;
  bool padded = false;    // names 24 bytes longer
  bool reversed = false;  // dependency lines in reverse order
  bool shuffled = false;  // dependency lines shuffled

  std::string motif_list() const {
    std::string list;
    for (std::size_t i = 0; i < motifs.size(); ++i) {
      if (i != 0) list += '+';
      list += kMotifs[motifs[i]].name;
      if (shares[i] != 4) list += "/" + std::to_string(shares[i]) + "q";
    }
    if (searches.present) {
      list += searches.first ? " searches-first" : " searches";
      if (searches.foreign) list += "+foreign";
      if (!searches.own_targets) list += "+shared-target";
      if (searches.entries_apart) list += "+entries-apart";
      if (searches.per_scale != 1) list += "+few";
    }
    if (padded) list += " padded";
    if (reversed) list += " reversed";
    if (shuffled) list += " shuffled";
    return list;
  }
};

Recipe draw_recipe(std::uint64_t seed) {
  Random random(seed);
  auto coin = [&](double p) { return std::bernoulli_distribution(p)(random); };
  Recipe recipe;
  recipe.seed = seed;
  const std::size_t count = std::uniform_int_distribution<std::size_t>(1, 3)(random);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kMotifs) - 1);
  for (std::size_t i = 0; i < count; ++i) {
    recipe.motifs.push_back(pick(random));
    recipe.shares.push_back(coin(0.7) ? 4
                                      : std::uniform_int_distribution<std::size_t>(1, 8)(random));
  }
  recipe.searches.present = coin(0.85);
  recipe.searches.first = coin(0.3);
  recipe.searches.foreign = coin(0.25);
  recipe.searches.own_targets = coin(0.7);
  recipe.searches.entries_apart = coin(0.3);
  recipe.searches.per_scale = coin(0.25) ? 4 : 1;
  recipe.padded = coin(0.15);
  recipe.reversed = coin(0.2);
  recipe.shuffled = !recipe.reversed && coin(0.15);
  return recipe;
}

// The recipe that motif_list() printed, drawn with `seed` for the motifs'
// own choices (window widths, split links, the shuffle). False when the
// text is not such a list.
bool parse_recipe(const std::string& text, std::uint64_t seed, Recipe& recipe) {
  recipe = Recipe{};
  recipe.seed = seed;
  recipe.searches.present = false;
  std::istringstream words(text);
  std::string word;
  if (!(words >> word)) return false;
  for (std::size_t start = 0; start <= word.size();) {
    std::size_t end = word.find('+', start);
    if (end == std::string::npos) end = word.size();
    std::string part = word.substr(start, end - start);
    std::size_t share = 4;
    if (const std::size_t slash = part.find('/'); slash != std::string::npos) {
      share = std::strtoul(part.c_str() + slash + 1, nullptr, 10);
      part.resize(slash);
      if (share == 0) return false;
    }
    std::size_t index = 0;
    while (index < std::size(kMotifs) && kMotifs[index].name != part) ++index;
    if (index == std::size(kMotifs)) return false;
    recipe.motifs.push_back(index);
    recipe.shares.push_back(share);
    start = end + 1;
  }
  while (words >> word) {
    if (word == "padded") {
      recipe.padded = true;
    } else if (word == "reversed") {
      recipe.reversed = true;
    } else if (word == "shuffled") {
      recipe.shuffled = true;
    } else if (word.rfind("searches", 0) == 0) {
      recipe.searches.present = true;
      std::istringstream flags(word);
      std::string flag;
      std::getline(flags, flag, '+');
      recipe.searches.first = flag == "searches-first";
      if (flag != "searches" && flag != "searches-first") return false;
      while (std::getline(flags, flag, '+')) {
        if (flag == "foreign") {
          recipe.searches.foreign = true;
        } else if (flag == "shared-target") {
          recipe.searches.own_targets = false;
        } else if (flag == "entries-apart") {
          recipe.searches.entries_apart = true;
        } else if (flag == "few") {
          recipe.searches.per_scale = 4;
        } else {
          return false;
        }
      }
    } else {
      return false;
    }
  }
  return true;
}

Instance build(const Recipe& recipe, std::size_t size) {
  Instance instance;
  Random random(recipe.seed ^ 0x9e3779b97f4a7c15ull);
  std::vector<Ends> ends;
  for (std::size_t i = 0; i < recipe.motifs.size(); ++i) {
    Instance part;
    const std::size_t n = std::max<std::size_t>(size * recipe.shares[i] / 4, 3);
    std::string prefix(1, static_cast<char>('A' + i));
    ends.push_back(kMotifs[recipe.motifs[i]].build(Builder{part, prefix, n}, random));
    instance.schemes.insert(instance.schemes.end(), part.schemes.begin(), part.schemes.end());
    instance.dependencies.insert(instance.dependencies.end(), part.dependencies.begin(),
                                 part.dependencies.end());
  }
  if (recipe.searches.present) {
    Instance part;
    Builder b{part, "X", size / recipe.searches.per_scale};
    Names entries, exits;
    for (const Ends& e : ends) {
      entries.insert(entries.end(), e.entries.begin(), e.entries.end());
      exits.insert(exits.end(), e.exits.begin(), e.exits.end());
    }
    const std::size_t count = std::max<std::size_t>(b.n, 1);
    for (std::size_t i = 0; i < count; ++i) {
      Names left = {b.at('x', i)};
      if (recipe.searches.foreign) left.push_back(b.at('u', i));
      if (recipe.searches.entries_apart) {
        for (const std::string& entry : entries) b.scheme({b.at('x', i), entry});
      } else {
        Names scheme = {b.at('x', i)};
        scheme.insert(scheme.end(), entries.begin(), entries.end());
        b.scheme(std::move(scheme));
      }
      // With a foreign name, the entries follow from X alone, so that the
      // search of the target reaches them.
      b.dependency({b.at('x', i)}, entries);
      const std::string target = recipe.searches.own_targets ? b.at('y', i) : b.at('y', 0);
      b.dependency(left, {target});
      if (recipe.searches.own_targets || i == 0) {
        Names scheme = exits;
        scheme.push_back(target);
        b.scheme(std::move(scheme));
        b.dependency(exits, {target});
      }
    }
    auto& deps = instance.dependencies;
    deps.insert(recipe.searches.first ? deps.begin() : deps.end(), part.dependencies.begin(),
                part.dependencies.end());
    instance.schemes.insert(instance.schemes.end(), part.schemes.begin(), part.schemes.end());
  }
  if (recipe.reversed) std::reverse(instance.dependencies.begin(), instance.dependencies.end());
  if (recipe.shuffled)
    std::shuffle(instance.dependencies.begin(), instance.dependencies.end(), random);
  if (recipe.padded) {
    const std::string pad = "_padding_padding_padding";
    auto grow = [&](Names& names) {
      for (std::string& name : names) name += pad;
    };
    for (Names& scheme : instance.schemes) grow(scheme);
    for (auto& [left, right] : instance.dependencies) {
      grow(left);
      grow(right);
    }
  }
  return instance;
}

// The engine's steps per input id, fed as a run feeds it.
struct Measure {
  double per_id = 0;
  std::size_t ids = 0;
  bool preserved = false;
};

AttributeSet set_of(const Names& names) {
  AttributeSet set;
  for (const std::string& name : names) set.insert(name);
  return set;
}

Measure measure(const Instance& instance) {
  Decomposition decomposition = instance.decomposition();
  std::size_t ids = 0;
  for (const AttributeSet& scheme : decomposition) ids += scheme.size();
  analysis::EngineInput input(analysis::draw_run_seed());
  input.add_schemes(std::move(decomposition));
  for (const auto& [left, right] : instance.dependencies) {
    ids += left.size() + right.size();
    input.add_dependency(Dependency{set_of(left), set_of(right)});
  }
  analysis::EngineWork work;
  Measure result;
  result.preserved = analysis::all_preserved(std::move(input), {}, &work);
  result.ids = ids;
  result.per_id = static_cast<double>(work.total()) / static_cast<double>(ids);
  return result;
}

enum class Ending { ended, out_of_time, out_of_memory, failed };

constexpr rlim_t kSpaceLimit = rlim_t{3} << 30;  // address space of one measurement
constexpr int kOutOfMemory = 3;                  // its exit status when that ran out

// Runs `measure` on the instance of `make(size)` in a child process, so that
// a run that does not end within `seconds` is cut off, and one that crashes
// is seen as such.
template <typename Make>
Ending measure_apart(const Make& make, std::size_t size, double seconds, Measure& result) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return Ending::failed;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    // A run that grows out of bounds runs out of memory here, not on the
    // machine: that is a finding, not a failure of the engine.
    const rlimit space = {kSpaceLimit, kSpaceLimit};
    setrlimit(RLIMIT_AS, &space);
    try {
      const Measure m = measure(make(size));
      const ssize_t written = write(pipe_ends[1], &m, sizeof m);
      _exit(written == static_cast<ssize_t>(sizeof m) ? 0 : 1);
    } catch (const std::bad_alloc&) {
      _exit(kOutOfMemory);
    }
  }
  close(pipe_ends[1]);
  if (child < 0) {
    close(pipe_ends[0]);
    return Ending::failed;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  bool ended = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    usleep(2000);
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    close(pipe_ends[0]);
    return Ending::out_of_time;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemory) {
    close(pipe_ends[0]);
    return Ending::out_of_memory;
  }
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                  read(pipe_ends[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
  close(pipe_ends[0]);
  return ok ? Ending::ended : Ending::failed;
}

struct Options {
  std::uint64_t seed = 1;
  double seconds = 60;
  std::size_t size = 1000;
  double ratio = 1.3;
  double trial_seconds = 3;
  double min_per_id = 4;  // below this, growth is noise of small counts
  std::size_t jobs = 1;
  bool strict = false;
};

struct Outcome {
  Measure small, large;
  Ending small_ending = Ending::ended, large_ending = Ending::ended;
  bool finding = false;
  bool failed() const { return small_ending == Ending::failed || large_ending == Ending::failed; }
};

template <typename Make>
Outcome judge(const Make& make, const Options& options) {
  Outcome o;
  o.small_ending = measure_apart(make, options.size, options.trial_seconds, o.small);
  if (o.small_ending == Ending::ended)
    o.large_ending = measure_apart(make, 2 * options.size, options.trial_seconds, o.large);
  o.finding =
      o.small_ending != Ending::ended || o.large_ending != Ending::ended ||
      (o.large.per_id > options.min_per_id && o.large.per_id > options.ratio * o.small.per_id);
  return o;
}

std::string describe(const Outcome& o, const Options& options) {
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(2);
  auto ending = [&](Ending e, std::size_t size) {
    text << "size " << size
         << (e == Ending::failed          ? ": the engine failed (crash or error)"
             : e == Ending::out_of_memory ? ": out of memory"
                                          : ": no end in time");
  };
  if (o.small_ending != Ending::ended) {
    ending(o.small_ending, options.size);
    return text.str();
  }
  text << o.small.ids << " ids: " << o.small.per_id << " steps/id; ";
  if (o.large_ending != Ending::ended) {
    ending(o.large_ending, 2 * options.size);
  } else {
    text << o.large.ids << " ids: " << o.large.per_id << " steps/id, ratio "
         << o.large.per_id / o.small.per_id;
  }
  text << (o.small.preserved ? " (preserved)" : " (not preserved)");
  return text.str();
}

std::uint64_t trial_seed(std::uint64_t seed, std::uint64_t trial) {
  std::uint64_t x = seed * 0x9e3779b97f4a7c15ull + trial + 1;
  x ^= x >> 31;
  x *= 0xbf58476d1ce4e5b9ull;
  return x ^ (x >> 29);
}

// Trials one after another from the seed, `jobs` at a time, each in a
// process of its own, until the time is up. Prints each finding with the
// command that replays it; the exit status is 1 when the engine failed in
// a trial, or, with --strict, when there is any finding.
int hunt(const Options& options) {
  struct Running {
    pid_t pid;
    int pipe;
    std::uint64_t seed;
  };
  std::vector<Running> running;
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::size_t trials = 0, findings = 0, failures = 0;
  std::set<std::string> recipes;
  // For each motif: trials that held it and findings among them, and the
  // same for the trials without searches, where the motif grows alone.
  struct Tally {
    std::size_t trials = 0, grew = 0, alone = 0, alone_grew = 0;
  };
  std::vector<Tally> tally(std::size(kMotifs));
  std::uint64_t next = 0;
  while (true) {
    while (running.size() < options.jobs && elapsed() < options.seconds) {
      const std::uint64_t seed = trial_seed(options.seed, next++);
      int ends[2];
      if (pipe(ends) != 0) return 1;
      const pid_t pid = fork();
      if (pid == 0) {
        close(ends[0]);
        const Recipe recipe = draw_recipe(seed);
        const Outcome o = judge([&](std::size_t n) { return build(recipe, n); }, options);
        _exit(write(ends[1], &o, sizeof o) == static_cast<ssize_t>(sizeof o) ? 0 : 1);
      }
      close(ends[1]);
      if (pid < 0) return 1;
      running.push_back({pid, ends[0], seed});
    }
    if (running.empty()) break;
    int status = 0;
    const pid_t done = wait(&status);
    const auto it = std::find_if(running.begin(), running.end(),
                                 [&](const Running& r) { return r.pid == done; });
    if (it == running.end()) continue;
    Outcome o;
    const bool read_back = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                           read(it->pipe, &o, sizeof o) == static_cast<ssize_t>(sizeof o);
    close(it->pipe);
    const std::uint64_t seed = it->seed;
    running.erase(it);
    ++trials;
    if (!read_back) {
      o.small_ending = Ending::failed;
      o.finding = true;
    }
    const Recipe recipe = draw_recipe(seed);
    for (std::size_t motif : std::set<std::size_t>(recipe.motifs.begin(), recipe.motifs.end())) {
      Tally& t = tally[motif];
      ++t.trials;
      t.grew += o.finding;
      t.alone += !recipe.searches.present;
      t.alone_grew += !recipe.searches.present && o.finding;
    }
    if (!o.finding) continue;
    ++findings;
    failures += o.failed();
    recipes.insert(recipe.motif_list());
    std::cout << (o.failed() ? "FAILED: " : "GROWS: ") << recipe.motif_list() << ": "
              << describe(o, options) << "\n  replay: fdpreserve_hunt --replay " << seed
              << " --size " << options.size << '\n'
              << std::flush;
  }
  std::cout << "motif: findings / trials that held it (the same without searches)\n";
  for (std::size_t motif = 0; motif < std::size(kMotifs); ++motif) {
    const Tally& t = tally[motif];
    std::cout << "  " << kMotifs[motif].name << ": " << t.grew << " / " << t.trials << " ("
              << t.alone_grew << " / " << t.alone << ")\n";
  }
  std::cout << trials << " trials, " << findings << " findings of " << recipes.size()
            << " recipes, " << failures << " with the engine failing\n";
  return failures != 0 || (options.strict && findings != 0) ? 1 : 0;
}

int usage() {
  std::cerr << "usage: fdpreserve_hunt [--seed N] [--seconds T] [--size S] [--ratio R]\n"
               "                       [--trial-seconds T] [--jobs N] [--strict]\n"
               "       fdpreserve_hunt --replay TRIAL_SEED [--size S]\n"
               "       fdpreserve_hunt --recipe 'MOTIFS [searches...] ...' [--seed N] [--size S]\n"
               "       (either with --write FILE: writes the input at --size)\n"
               "       fdpreserve_hunt --family NAME [--size S]\n";
  return 2;
}

}  // namespace
}  // namespace fdpreserve::bench

int main(int argc, char** argv) {
  using namespace fdpreserve::bench;
  Options options;
  std::string replay, family, recipe_text, write_file;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--strict") {
      options.strict = true;
    } else if (!has_value) {
      return usage();
    } else if (arg == "--seed") {
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--seconds") {
      options.seconds = std::strtod(argv[++i], nullptr);
    } else if (arg == "--size") {
      options.size = std::strtoul(argv[++i], nullptr, 10);
    } else if (arg == "--ratio") {
      options.ratio = std::strtod(argv[++i], nullptr);
    } else if (arg == "--trial-seconds") {
      options.trial_seconds = std::strtod(argv[++i], nullptr);
    } else if (arg == "--jobs") {
      options.jobs = std::max<std::size_t>(std::strtoul(argv[++i], nullptr, 10), 1);
    } else if (arg == "--replay") {
      replay = argv[++i];
    } else if (arg == "--write") {
      write_file = argv[++i];
    } else if (arg == "--recipe") {
      recipe_text = argv[++i];
    } else if (arg == "--family") {
      family = argv[++i];
    } else {
      return usage();
    }
  }
  if (options.size < 4) return usage();
  if (!family.empty()) {
    for (const Family& f : kFamilies) {
      if (f.name != family) continue;
      const Outcome outcome = judge(f.generate, options);
      std::cout << family << ": " << describe(outcome, options) << (outcome.finding ? " GROWS" : "")
                << '\n';
      return outcome.failed() ? 1 : 0;
    }
    std::cerr << "fdpreserve_hunt: unknown family '" << family << "'\n";
    return 2;
  }
  if (!replay.empty() || !recipe_text.empty()) {
    Recipe recipe = draw_recipe(std::strtoull(replay.c_str(), nullptr, 10));
    if (!recipe_text.empty() && !parse_recipe(recipe_text, options.seed, recipe)) {
      std::cerr << "fdpreserve_hunt: cannot read the recipe '" << recipe_text << "'\n";
      return 2;
    }
    if (!write_file.empty()) {
      std::ofstream out(write_file, std::ios::binary);
      out << build(recipe, options.size).input_text();
      out.close();
      if (!out) {
        std::cerr << "fdpreserve_hunt: cannot write '" << write_file << "'\n";
        return 1;
      }
      return 0;
    }
    const Outcome outcome = judge([&](std::size_t n) { return build(recipe, n); }, options);
    std::cout << recipe.motif_list() << ": " << describe(outcome, options)
              << (outcome.finding ? " GROWS" : "") << '\n';
    return outcome.failed() ? 1 : 0;
  }
  return hunt(options);
}
