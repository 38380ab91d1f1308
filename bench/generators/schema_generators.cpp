/*
 * Builds synthetic schemas for the benchmarks: a generator fills an Instance with sub-schemes and
 * dependencies as plain lists of names, scaled by n. The same Instance can then become input text
 * for the tool or the engine's containers, so both describe one schema. Many generators share a
 * plan: a chain or ring of links, plus dependencies whose two sides share no sub-scheme and hold
 * only through those links. Parts with different name prefixes stay independent until a sub-scheme
 * or a dependency joins them. The lists keep insertion order, and some generators rely on it to
 * put their searches ahead of the links.
 */
#include "generators/schema_generators.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

namespace fdpreserve::bench {

namespace {

// The comma goes before each name but the first, so a single name has none and an empty list gives
// an empty string.
std::string join(const Instance::Names& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) text += ',';
    text += names[i];
  }
  return text;
}

AttributeSet to_set(const Instance::Names& names) {
  AttributeSet set;
  for (const std::string& name : names) set.insert(std::string_view(name));
  return set;
}

// Built by appending: GCC 12 warns falsely on "A" + std::to_string(i).
std::string numbered(char prefix, std::size_t i) {
  // Parentheses matter here: braces would make a string of two characters, the first with code 1,
  // instead of one copy of the prefix.
  std::string name(1, prefix);
  name += std::to_string(i);
  return name;
}

std::string chain_name(std::size_t i) { return numbered('A', i); }

}  // namespace

// A blank line parts the sub-schemes from the dependencies: ring(2) gives "A0,A1", the blank line,
// "A0->A1" and "A1->A0". Names are written without escapes, so a generator must not put a
// separator into one.
std::string Instance::input_text() const {
  std::string text;
  for (const Names& scheme : schemes) text += join(scheme) + '\n';
  text += '\n';
  for (const auto& [left, right] : dependencies) text += join(left) + "->" + join(right) + '\n';
  return text;
}

Decomposition Instance::decomposition() const {
  Decomposition result;
  for (const Names& scheme : schemes) result.insert(to_set(scheme));
  return result;
}

DependencyTable Instance::table() const {
  DependencyTable result;
  for (const auto& [left, right] : dependencies)
    result.insert(Dependency{to_set(left), to_set(right)});
  return result;
}

// Dependencies are scanned as well as sub-schemes because some names, such as the @i of
// split_chain, occur in no sub-scheme; the set counts a repeated name once.
std::size_t Instance::attribute_count() const {
  AttributeSet names;
  for (const Names& scheme : schemes) {
    for (const std::string& name : scheme) names.insert(std::string_view(name));
  }
  for (const auto& [left, right] : dependencies) {
    for (const std::string& name : left) names.insert(std::string_view(name));
    for (const std::string& name : right) names.insert(std::string_view(name));
  }
  return names.size();
}

// The closing dependency gets no sub-scheme of its own. It is still preserved: going round the
// ring each name determines its neighbour on either side, so An-1 leads back to A0 through the
// sub-schemes. Needs n of at least 1, since n - 1 is unsigned.
Instance ring(std::size_t n) {
  Instance instance;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    instance.schemes.push_back({chain_name(i), chain_name(i + 1)});
    instance.dependencies.push_back({{chain_name(i)}, {chain_name(i + 1)}});
  }
  instance.dependencies.push_back({{chain_name(n - 1)}, {chain_name(0)}});
  return instance;
}

// Removes the sub-scheme {An/2, An/2+1}, which for n = 6 is {A3, A4}. No other sub-scheme links
// the two halves, so A3 -> A4 is lost. Needs n of at least 3, or the index lies past the n - 1
// sub-schemes.
Instance broken_ring(std::size_t n) {
  Instance instance = ring(n);
  instance.schemes.erase(instance.schemes.begin() + static_cast<std::ptrdiff_t>(n / 2));
  instance.preserved = false;
  return instance;
}

// Ai -> Ai+2 has no sub-scheme holding both names and follows from two links in a row. For n = 4
// there are three links and two skips, each skip listed right after the link that starts it.
Instance skip_chain(std::size_t n) {
  Instance instance;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    instance.schemes.push_back({chain_name(i), chain_name(i + 1)});
    instance.dependencies.push_back({{chain_name(i)}, {chain_name(i + 1)}});
    if (i + 2 < n) instance.dependencies.push_back({{chain_name(i)}, {chain_name(i + 2)}});
  }
  return instance;
}

// The seed fixes the whole sequence of draws, so with one standard library the same n and seed
// give the same schema. Adding or reordering a draw changes everything after it.
Instance random_schema(std::size_t n, unsigned seed) {
  Instance instance;
  std::mt19937 random(seed);
  const std::size_t names = n < 8 ? 8 : n;  // room for five distinct names
  std::uniform_int_distribution<std::size_t> pick_name(0, names - 1);
  std::uniform_int_distribution<std::size_t> left_size(1, 3);
  std::uniform_int_distribution<std::size_t> right_size(1, 2);
  std::bernoulli_distribution split(0.2);
  // Draws again on a repeat or a name in `avoid`, so both sides are free of duplicates and
  // disjoint. It ends because at most three plus two names are needed and the pool has at least
  // eight.
  auto draw = [&](std::size_t count, const Instance::Names& avoid) {
    Instance::Names drawn;
    while (drawn.size() < count) {
      std::string name = numbered('a', pick_name(random));
      if (std::find(drawn.begin(), drawn.end(), name) == drawn.end() &&
          std::find(avoid.begin(), avoid.end(), name) == avoid.end()) {
        drawn.push_back(std::move(name));
      }
    }
    return drawn;
  };
  // Numbers the link names k0, k1 and so on; their prefix differs from that of the drawn names, so
  // a link joins just the two halves of its own split.
  std::size_t links = 0;
  for (std::size_t i = 0; i < names / 2; ++i) {
    Instance::Names left = draw(left_size(random), {});
    Instance::Names right = draw(right_size(random), left);
    // A split puts left and right in separate sub-schemes that share only the new link name, so
    // left -> right holds by way of left -> link -> right. Otherwise one sub-scheme holds both
    // sides.
    if (split(random)) {
      const std::string link = numbered('k', links++);
      Instance::Names first = left;
      first.push_back(link);
      Instance::Names second = right;
      second.push_back(link);
      instance.schemes.push_back(first);
      instance.schemes.push_back(second);
      instance.dependencies.push_back({left, {link}});
      instance.dependencies.push_back({{link}, right});
    } else {
      Instance::Names scheme = left;
      scheme.insert(scheme.end(), right.begin(), right.end());
      instance.schemes.push_back(scheme);
    }
    instance.dependencies.push_back({std::move(left), std::move(right)});
  }
  return instance;
}

// Windows of `width` names overlap by about half. With n = 12 and width 6 they start at A0, A3 and
// A6, and A0 -> A8 and A3 -> A11 each reach the end of the next window. A width below 2 makes the
// step zero and the loop endless.
Instance wide_schemes(std::size_t n, std::size_t width) {
  Instance instance;
  const std::size_t step = width / 2;
  std::size_t covered = 0;
  for (std::size_t start = 0; start + width <= n; start += step) {
    Instance::Names scheme;
    for (std::size_t i = start; i < start + width; ++i) scheme.push_back(chain_name(i));
    instance.schemes.push_back(std::move(scheme));
    covered = start + width;
    // The last window has no successor, so it gets no long dependency.
    if (start + step + width <= n) {
      instance.dependencies.push_back(
          {{chain_name(start)}, {chain_name(start + step + width - 1)}});
    }
  }
  // The chain stops at the last covered name: with n = 13 and width 6, A12 lies in no window and
  // is left out. If n is below the width, nothing is covered and the instance stays empty.
  for (std::size_t i = 0; i + 1 < covered; ++i) {
    instance.dependencies.push_back({{chain_name(i)}, {chain_name(i + 1)}});
  }
  return instance;
}

}  // namespace fdpreserve::bench

namespace fdpreserve::bench {

// The name h is in each sub-scheme and on each left side. {h, Xj} -> Tj holds only by way of Kj,
// since no sub-scheme has both Xj and Tj.
Instance hub(std::size_t n) {
  Instance instance;
  for (std::size_t j = 0; j < n; ++j) {
    const std::string x = numbered('X', j), k = numbered('K', j), t = numbered('T', j);
    instance.schemes.push_back({"h", x, k});
    instance.schemes.push_back({"h", k, t});
    instance.dependencies.push_back({{"h", x}, {k}});
    instance.dependencies.push_back({{"h", k}, {t}});
    instance.dependencies.push_back({{"h", x}, {t}});
  }
  return instance;
}

namespace {

// Setting the low bit rounds an even number up and leaves an odd one alone: 4 becomes 5, 5 stays
// 5. Applying it twice changes nothing.
std::size_t odd_at_least_three(std::size_t n) { return n < 3 ? 3 : n | 1; }

}  // namespace

// The sub-schemes step by two while the dependencies step by one. Because n is odd, steps of two
// reach each name: for n = 5, A0, A2, A4, A1, so {A0, B} -> A1 is preserved after three steps. An
// even n would split the ring into two separate halves.
Instance multi_ring(std::size_t n) {
  n = odd_at_least_three(n);
  Instance instance;
  for (std::size_t i = 0; i < n; ++i) {
    instance.schemes.push_back({chain_name(i), chain_name((i + 2) % n), "B"});
    instance.dependencies.push_back({{chain_name(i), "B"}, {chain_name((i + 1) % n)}});
  }
  return instance;
}

// The ring of multi_ring with a pair {Ai, Ci} in place of each name, so both names of a pair are
// needed to go on. Here too the odd n lets steps of two reach each pair.
Instance pair_ring(std::size_t n) {
  n = odd_at_least_three(n);
  Instance instance;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t next = (i + 1) % n, skip = (i + 2) % n;
    instance.schemes.push_back(
        {chain_name(i), numbered('C', i), chain_name(skip), numbered('C', skip)});
    instance.dependencies.push_back(
        {{chain_name(i), numbered('C', i)}, {chain_name(next), numbered('C', next)}});
  }
  return instance;
}

namespace {

// Links {Ai, Bi} -> {Ai+1, Bi+1} for i < n and the end {An, Bn} -> Z.
void two_name_chain(Instance& instance, std::size_t n, bool split) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::string a = chain_name(i), b = numbered('B', i);
    const std::string next_a = chain_name(i + 1), next_b = numbered('B', i + 1);
    // When split, the two right-hand names of a link lie in different sub-schemes, so a step needs
    // both of them before the next left side is complete. Unsplit, one sub-scheme gives both at
    // once.
    if (split) {
      instance.schemes.push_back({a, b, next_a});
      instance.schemes.push_back({a, b, next_b});
    } else {
      instance.schemes.push_back({a, b, next_a, next_b});
    }
    instance.dependencies.push_back({{a, b}, {next_a, next_b}});
  }
  instance.schemes.push_back({chain_name(n), numbered('B', n), "Z"});
  instance.dependencies.push_back({{chain_name(n), numbered('B', n)}, {"Z"}});
}

}  // namespace

// The @i are in no sub-scheme, yet {@i, Ai, Bi} -> Z is preserved, because Ai and Bi alone walk
// the remaining links to Z. The walk from i = 0 crosses all n links.
Instance split_chain(std::size_t n) {
  Instance instance;
  two_name_chain(instance, n, true);
  for (std::size_t i = 0; i < n; ++i) {
    instance.dependencies.push_back({{numbered('@', i), chain_name(i), numbered('B', i)}, {"Z"}});
  }
  return instance;
}

// The extra dependencies start at each link with no foreign name and end at Z, so their paths
// overlap: the one from i passes through all the later pairs.
Instance far_chain(std::size_t n) {
  Instance instance;
  two_name_chain(instance, n, false);
  for (std::size_t i = 0; i < n; ++i) {
    instance.dependencies.push_back({{chain_name(i), numbered('B', i)}, {"Z"}});
  }
  return instance;
}

namespace {

// The standard library's string hash on 64-bit platforms: two 8-byte blocks
// of a 16-byte name are mixed in by h = (h ^ mix(block)) * kMul, and mix is
// a bijection, so for any first block there is a second block that brings h
// to one fixed value.
constexpr std::uint64_t kMul = (std::uint64_t{0xc6a4a793} << 32) + 0x5bd1e995;

// Works modulo 2^64 and for odd a only, as an even number has no inverse there. The start x = a is
// right in the low 3 bits, and five rounds give 6, 12, 24, 48 and then more than the 64 needed.
std::uint64_t inverse_of_odd(std::uint64_t a) {
  std::uint64_t x = a;  // Newton's iteration doubles the correct low bits
  for (int i = 0; i < 5; ++i) x *= 2 - a * x;
  return x;
}

// Its own inverse, since shifting by 47 twice leaves nothing of 64 bits. That is why flood_name
// uses it both to mix a block and to undo the mixing.
std::uint64_t unshift_mix(std::uint64_t v) { return v ^ (v >> 47); }

// A name byte that the input format reads back as itself.
bool plain_byte(unsigned char c) {
  // A comma would split the name, a line feed would end its line, and a '-' might form the arrow
  // with a '>' after it.
  return c != ',' && c != '\n' && c != '\r' && c != 0x1A && c != '-';
}

// Picks a first block of letters, then computes the second block that brings the hash to the
// target. The work is repeated with another first block until all 16 bytes are plain.
std::string flood_name(std::size_t i) {
  static const std::uint64_t inverse = inverse_of_odd(kMul);
  constexpr std::uint64_t kSeed = 0xc70f6907;
  constexpr std::uint64_t kTarget = 0x0123456789abcdefull;
  for (std::uint64_t attempt = 0;; ++attempt) {
    std::uint64_t first = 0;
    // Written in base 26 with the lowest digit first: with attempt 0, i = 0 gives "aaaaaaaa", and
    // i = 1 gives 131 = 5 * 26 + 1, so "bfaaaaaa".
    std::uint64_t value = i * 131 + attempt * 7919 * 1000003;
    for (int byte = 0; byte < 8; ++byte) {  // letters only
      first |= std::uint64_t{'a' + value % 26} << (8 * byte);
      value /= 26;
    }
    // The length 16 goes into the start value, so the names collide only because they all have
    // this one length.
    std::uint64_t h = kSeed ^ (16 * kMul);
    h = (h ^ (unshift_mix(first * kMul) * kMul)) * kMul;
    // Solve (h ^ mix(second)) * kMul == kTarget * kMul for second.
    const std::uint64_t mixed = h ^ kTarget;
    // Undoes the mixing of a block in reverse order: divide by kMul, undo the shift, divide by
    // kMul again. Mixing `second` then gives `mixed`, and h ^ mixed is kTarget.
    const std::uint64_t second = unshift_mix(mixed * inverse) * inverse;
    std::string name(16, '\0');
    for (int byte = 0; byte < 8; ++byte) {
      name[byte] = static_cast<char>(first >> (8 * byte));
      name[8 + byte] = static_cast<char>(second >> (8 * byte));
    }
    // The second block is computed, not chosen, so it can hold any byte value; a name with a
    // separator in it is dropped and the next attempt starts.
    if (std::all_of(name.begin(), name.end(),
                    [](char c) { return plain_byte(static_cast<unsigned char>(c)); }))
      return name;
  }
}

}  // namespace

// Keeps the shape of ring and swaps only the names, so a timing difference between the two comes
// from the names. Like ring it needs n of at least 1.
Instance hash_flood(std::size_t n) {
  Instance instance = ring(n);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < n; ++i) names.push_back(flood_name(i));
  auto rename = [&](Instance::Names& set) {
    // Reads the index back from ring's own name, A17 giving names[17]. Each list may be renamed
    // only once: a flood name has letters after its first character, and stoul would throw.
    for (std::string& name : set) name = names[std::stoul(name.substr(1))];
  };
  for (Instance::Names& scheme : instance.schemes) rename(scheme);
  for (auto& [left, right] : instance.dependencies) {
    rename(left);
    rename(right);
  }
  return instance;
}

// Unconnected pairs, each dependency lying inside its own sub-scheme, so the cost is in the number
// of parts and not in long paths.
Instance tiny_pairs(std::size_t n) {
  Instance instance;
  for (std::size_t i = 0; i < n; ++i) {
    instance.schemes.push_back({numbered('a', i), numbered('b', i)});
    instance.dependencies.push_back({{numbered('a', i)}, {numbered('b', i)}});
  }
  return instance;
}

// ai -> bi+1 crosses from one pair to the next, and no sub-scheme joins two pairs, so it is lost;
// bi -> ai stays inside its pair. The answer needs at least one pair to hold.
Instance tiny_cross(std::size_t n) {
  Instance instance;
  for (std::size_t i = 0; i < n; ++i) {
    instance.schemes.push_back({numbered('a', i), numbered('b', i)});
    instance.dependencies.push_back({{numbered('a', i)}, {numbered('b', i + 1)}});
    instance.dependencies.push_back({{numbered('b', i)}, {numbered('a', i)}});
  }
  instance.preserved = false;
  return instance;
}

}  // namespace fdpreserve::bench

namespace fdpreserve::bench {

// Each Xi reaches H0 and L0 and must go round both rings to their last names before Yi follows, so
// n searches each cross the whole of the H and L parts.
Instance pull_flood(std::size_t n) {
  if (n < 2) n = 2;
  Instance instance;
  const std::size_t m = n / 4 < 2 ? 2 : n / 4;
  // A window never holds more than the m different names of the H ring: n = 40 gives m = 10 and
  // windows of 10, n = 100 gives m = 25 and windows of 17.
  const std::size_t width = m < 17 ? m : 17;
  for (std::size_t i = 0; i < m; ++i) {
    Instance::Names window;
    for (std::size_t j = 0; j < width; ++j) window.push_back(numbered('H', (i + j) % m));
    instance.schemes.push_back(std::move(window));
    instance.dependencies.push_back({{numbered('H', i)}, {numbered('H', (i + 1) % m)}});
  }
  for (std::size_t j = 0; j < n; ++j) {
    instance.schemes.push_back({numbered('L', j), "c"});
    instance.dependencies.push_back({{numbered('L', j)}, {j + 1 < n ? numbered('L', j + 1) : "c"}});
  }
  instance.dependencies.push_back({{"c"}, {"L0"}});
  const std::string last_h = numbered('H', m - 1), last_l = numbered('L', n - 1);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string x = numbered('X', i), y = numbered('Y', i);
    instance.schemes.push_back({x, "H0", "L0"});
    instance.schemes.push_back({last_h, last_l, y});
    instance.dependencies.push_back({{x}, {"H0", "L0"}});
    instance.dependencies.push_back({{x}, {y}});
    instance.dependencies.push_back({{last_h, last_l}, {y}});
  }
  return instance;
}

namespace {

// {@0, @j} -> Pj over {@0, @j, Pj} for 0 < j <= k, and the ring @0 -> @1
// -> ... -> @k -> @0 over {@j, @j+1}: k units whose left sides are all of
// one class.
void one_class_units(Instance& instance, std::size_t k) {
  // The loop includes k, whose link closes the ring at @0. For j = 0 only the ring sub-scheme is
  // added, as {@0, @0} would be no pair.
  for (std::size_t j = 0; j <= k; ++j) {
    const std::string q = numbered('@', j), next = numbered('@', j < k ? j + 1 : 0);
    instance.schemes.push_back({q, next});
    if (j != 0) {
      instance.schemes.push_back({"@0", q, numbered('P', j)});
      instance.dependencies.push_back({{"@0", q}, {numbered('P', j)}});
    }
  }
  for (std::size_t j = 0; j <= k; ++j)
    instance.dependencies.push_back({{numbered('@', j)}, {numbered('@', j < k ? j + 1 : 0)}});
}

}  // namespace

// The units come first and the ring after them, in both lists. The parts share no names, and
// pair_ring rounds its size up to odd: n = 8 gives four units and a ring of five pairs.
Instance class_before_ring(std::size_t n) {
  Instance instance;
  one_class_units(instance, n / 2 < 1 ? 1 : n / 2);
  const Instance ring_part = pair_ring(n / 2);
  instance.schemes.insert(instance.schemes.end(), ring_part.schemes.begin(),
                          ring_part.schemes.end());
  instance.dependencies.insert(instance.dependencies.end(), ring_part.dependencies.begin(),
                               ring_part.dependencies.end());
  return instance;
}

// Takes two dependencies for each step of the pair ring: the first yields Ai+1 and Ei, and only
// with Ei does the second yield Ci+1. Half of n is used because each position adds two of them.
Instance split_ring(std::size_t n) {
  n = odd_at_least_three(n / 2);
  Instance instance;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t next = (i + 1) % n, skip = (i + 2) % n;
    const std::string a = chain_name(i), c = numbered('C', i), e = numbered('E', i);
    instance.schemes.push_back({a, c, chain_name(skip), numbered('C', skip)});
    instance.schemes.push_back({a, c, e});
    instance.dependencies.push_back({{a, c}, {chain_name(next), e}});
    instance.dependencies.push_back({{a, c, e}, {numbered('C', next)}});
  }
  return instance;
}

Instance rule_walk(std::size_t n) {
  Instance instance;
  // The smallest m, from 2 up, with m * m at least 8n: for n = 200 it is 40. The m left sides
  // below have m names each, so together they hold m * m names.
  std::size_t m = 2;
  while (m * m < 8 * n) ++m;
  for (std::size_t j = 0; j < m; ++j) {
    Instance::Names left;
    for (std::size_t i = 0; i < m; ++i) {
      if (i != j) left.push_back(numbered('k', i));
    }
    // w is on no right side, so a closure from Xi gathers each ki, touching these left sides again
    // and again, but completes none of them.
    left.push_back("w");
    Instance::Names scheme = left;
    scheme.push_back(numbered('z', j));
    instance.schemes.push_back(std::move(scheme));
    instance.dependencies.push_back({std::move(left), {numbered('z', j)}});
    instance.schemes.push_back({numbered('k', j), numbered('k', (j + 1) % m)});
    instance.dependencies.push_back({{numbered('k', j)}, {numbered('k', (j + 1) % m)}});
  }
  const std::string last = numbered('k', m - 1);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string x = numbered('X', i), y = numbered('Y', i);
    instance.schemes.push_back({x, "k0"});
    instance.schemes.push_back({last, y});
    instance.dependencies.push_back({{x}, {"k0"}});
    instance.dependencies.push_back({{x}, {y}});
    instance.dependencies.push_back({{last}, {y}});
  }
  return instance;
}

// The k dependencies with a foreign uj are listed before the chain that proves them. Each holds
// through {p, q} alone, which must cross all k links to {Ak, Bk} before it reaches Zj.
Instance foreign_first(std::size_t n) {
  Instance instance;
  const std::size_t k = n / 2 < 1 ? 1 : n / 2;
  for (std::size_t j = 0; j < k; ++j)
    instance.dependencies.push_back({{"p", "q", numbered('u', j)}, {numbered('Z', j)}});
  instance.schemes.push_back({"p", "q", "A0", "B0"});
  instance.dependencies.push_back({{"p", "q"}, {"A0", "B0"}});
  for (std::size_t i = 0; i < k; ++i) {
    const std::string a = chain_name(i), b = numbered('B', i);
    const std::string next_a = chain_name(i + 1), next_b = numbered('B', i + 1);
    instance.schemes.push_back({a, b, next_a, next_b});
    instance.dependencies.push_back({{a, b}, {next_a, next_b}});
  }
  const std::string end_a = chain_name(k), end_b = numbered('B', k);
  for (std::size_t j = 0; j < k; ++j) {
    instance.schemes.push_back({end_a, end_b, numbered('Z', j)});
    instance.dependencies.push_back({{end_a, end_b}, {numbered('Z', j)}});
  }
  instance.dependencies.push_back({{"p", "q"}, {"Z0"}});
  return instance;
}

// Every Xi enters the ring at A0 and its Yi hangs on the last name, so each Xi -> Yi repeats the
// same walk of n - 1 links. The minimum of 2 keeps the entry and the last name apart.
Instance ring_keys(std::size_t n) {
  if (n < 2) n = 2;
  Instance instance = ring(n);
  const std::string last = chain_name(n - 1);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string x = numbered('X', i), y = numbered('Y', i);
    instance.schemes.push_back({x, "A0"});
    instance.schemes.push_back({last, y});
    instance.dependencies.push_back({{x}, {"A0"}});
    instance.dependencies.push_back({{x}, {y}});
    instance.dependencies.push_back({{last}, {y}});
  }
  return instance;
}

// Each sub-scheme pairs one Lj with the centre c, so no Lj shares a sub-scheme with Lj+1. The ring
// of dependencies is still preserved, since each Lj and c determine each other.
Instance star_ring(std::size_t n) {
  if (n < 1) n = 1;
  Instance instance;
  for (std::size_t j = 0; j < n; ++j) {
    instance.schemes.push_back({numbered('L', j), "c"});
    instance.dependencies.push_back({{numbered('L', j)}, {j + 1 < n ? numbered('L', j + 1) : "c"}});
  }
  instance.dependencies.push_back({{"c"}, {"L0"}});
  return instance;
}

Instance padded_fan(std::size_t n) {
  if (n < 2) n = 2;
  Instance instance;
  // The padding adds 24 characters, more than common standard libraries keep inside the string
  // object, so these names live on the heap and share a long tail.
  auto name = [](char kind, std::size_t i) {
    return numbered(kind, i) + "_padding_padding_padding";
  };
  for (std::size_t j = 0; j < n; ++j) {
    instance.schemes.push_back({name('a', j), name('a', (j + 1) % n)});
    instance.dependencies.push_back({{name('a', j)}, {name('a', (j + 1) % n)}});
    if (j != 0) {
      instance.schemes.push_back({name('a', 0), name('a', j), name('p', j)});
      instance.dependencies.push_back({{name('a', 0), name('a', j)}, {name('p', j)}});
    }
  }
  return instance;
}

namespace {

std::string named(const std::string& prefix, std::size_t i) {
  std::string name = prefix;
  name += std::to_string(i);
  return name;
}

// The names of the searches that entry_searches lists: Xi, Yi and,
// unless `foreign` is empty, the Ui of each left side {Xi, Ui}.
struct SearchNames {
  // The prefixes must differ from those already in the caller's instance, or the searches would
  // share names with its links by accident.
  std::string x = "X", y = "Y", foreign = "U";
};

// n searches {Xi, Ui} -> Yi, listed before `instance`'s own lines, with
// Ui in no sub-scheme: Xi -> entries over {Xi} + entries, and exits -> Yi
// over exits + {Yi}.
void entry_searches(Instance& instance, std::size_t n, const Instance::Names& entries,
                    const Instance::Names& exits, const SearchNames& names = {}) {
  // Collected apart and inserted in one go, so the searches keep their order at the front of the
  // list and the existing dependencies are shifted just once.
  std::vector<std::pair<Instance::Names, Instance::Names>> searches;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string x = named(names.x, i), y = named(names.y, i);
    Instance::Names entry_scheme = {x};
    entry_scheme.insert(entry_scheme.end(), entries.begin(), entries.end());
    instance.schemes.push_back(std::move(entry_scheme));
    Instance::Names exit_scheme = exits;
    exit_scheme.push_back(y);
    instance.schemes.push_back(std::move(exit_scheme));
    searches.push_back({{x}, entries});
    Instance::Names left = {x};
    // With an empty prefix the left side is Xi alone and the dependency has no name from outside
    // the sub-schemes.
    if (!names.foreign.empty()) left.push_back(named(names.foreign, i));
    searches.push_back({std::move(left), {y}});
    searches.push_back({exits, {y}});
  }
  instance.dependencies.insert(instance.dependencies.begin(), searches.begin(), searches.end());
}

// The links {ai, ci} -> {ai+1, ci+1} of a ring of m pairs over the
// sub-schemes {ai, ci, ai+2, ci+2}, as in pair_ring, with names of
// `prefix`.
void pair_ring_links(Instance& instance, const std::string& prefix, std::size_t m) {
  // A caller that names the last pair must round m the same way first, as shared_entries does;
  // rounding an odd size again leaves it unchanged.
  m = odd_at_least_three(m);
  const auto a = [&](std::size_t i) { return named(prefix + "a", i % m); };
  const auto c = [&](std::size_t i) { return named(prefix + "c", i % m); };
  for (std::size_t i = 0; i < m; ++i) {
    instance.schemes.push_back({a(i), c(i), a(i + 2), c(i + 2)});
    instance.dependencies.push_back({{a(i), c(i)}, {a(i + 1), c(i + 1)}});
  }
}

}  // namespace

// For n = 6 the chain has three links from {A0, B0} to {A3, B3}, and each of the three searches
// crosses all of them. Their nine dependencies stand before the three links.
Instance foreign_keys(std::size_t n) {
  if (n < 2) n = 2;
  Instance instance;
  const std::size_t m = n / 2;
  for (std::size_t i = 0; i < m; ++i) {
    const std::string a = chain_name(i), b = numbered('B', i);
    const std::string next_a = chain_name(i + 1), next_b = numbered('B', i + 1);
    instance.schemes.push_back({a, b, next_a});
    instance.schemes.push_back({a, b, next_b});
    instance.dependencies.push_back({{a, b}, {next_a, next_b}});
  }
  entry_searches(instance, n / 2, {"A0", "B0"}, {chain_name(m), numbered('B', m)});
  return instance;
}

// Each Xxi enters three separate parts at once, two rings and a chain, and its Xyi needs the last
// pair of all three, so the longest part decides when a search can end.
Instance shared_entries(std::size_t n) {
  if (n < 4) n = 4;
  Instance instance;
  // For n = 8 the rings get p = 7 and q = 9 pairs and the chain b = 2 links. p and q are rounded
  // here because the exits use p - 1 and q - 1.
  const std::size_t p = odd_at_least_three(3 * n / 4), q = odd_at_least_three(n);
  const std::size_t b = std::max<std::size_t>(n / 4, 1);
  pair_ring_links(instance, "A", p);
  for (std::size_t i = 0; i < b; ++i) {
    instance.schemes.push_back(
        {named("Ba", i), named("Bb", i), named("Ba", i + 1), named("Bb", i + 1)});
    instance.dependencies.push_back(
        {{named("Ba", i), named("Bb", i)}, {named("Ba", i + 1), named("Bb", i + 1)}});
  }
  pair_ring_links(instance, "C", q);
  const Instance::Names entries = {"Aa0", "Ac0", "Ba0", "Bb0", "Ca0", "Cc0"};
  const Instance::Names exits = {named("Aa", p - 1), named("Ac", p - 1), named("Ba", b),
                                 named("Bb", b),     named("Ca", q - 1), named("Cc", q - 1)};
  entry_searches(instance, n, entries, exits, {.x = "Xx", .y = "Xy", .foreign = ""});
  return instance;
}

// The full closure of any xi holds e and all m names yj and zj, though zi needs only e and yi. For
// n = 300, m is 100, so 100 searches can each gather 200 names.
Instance fan_closures(std::size_t n) {
  const std::size_t m = std::max<std::size_t>(n / 3, 1);
  Instance instance;
  Instance::Names fan;
  for (std::size_t j = 0; j < m; ++j) {
    const std::string y = numbered('y', j), z = numbered('z', j);
    instance.schemes.push_back({"e", y});
    instance.schemes.push_back({y, z});
    fan.push_back(y);
    instance.dependencies.push_back({{y}, {z}});
  }
  // Inserted after the loop, once `fan` is complete, but placed at the front so that e -> {y0, y1,
  // ...} comes before the dependencies yj -> zj.
  instance.dependencies.insert(instance.dependencies.begin(), {{"e"}, std::move(fan)});
  for (std::size_t i = 0; i < m; ++i) {
    const std::string x = numbered('x', i);
    instance.schemes.push_back({x, "e"});
    instance.dependencies.push_back({{x}, {"e"}});
    instance.dependencies.push_back({{x, numbered('u', i)}, {numbered('z', i)}});
  }
  return instance;
}

}  // namespace fdpreserve::bench
