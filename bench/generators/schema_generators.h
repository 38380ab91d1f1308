// Generated decompositions and dependency tables that scale, for the
// benchmarks and for the tests that check the engine on the same shapes.
// Every family knows its verdict by construction.
#ifndef FDPRESERVE_BENCH_GENERATORS_SCHEMA_GENERATORS_H_
#define FDPRESERVE_BENCH_GENERATORS_SCHEMA_GENERATORS_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "attributes/containers.h"

namespace fdpreserve::bench {

struct Instance {
  using Names = std::vector<std::string>;
  std::vector<Names> schemes;
  std::vector<std::pair<Names, Names>> dependencies;
  bool preserved = true;

  // The input file: one comma list per sub-scheme, an empty line, one
  // LEFT->RIGHT line per dependency, every line ended by LF.
  std::string input_text() const;
  Decomposition decomposition() const;
  DependencyTable table() const;
  std::size_t attribute_count() const;
};

// Sub-schemes {Ai, Ai+1} for i < n-1, dependencies Ai -> Ai+1 and the closing
// A(n-1) -> A0, which only the walk around the whole ring derives. Preserved.
Instance ring(std::size_t n);

// The ring without its middle sub-scheme: the dependency that lived there is
// lost, and finding that out walks half the ring. Not preserved.
Instance broken_ring(std::size_t n);

// A chain A0 -> A1 -> ... with sub-schemes {Ai, Ai+1} and skip dependencies
// Ai -> Ai+2, each derivable only through two sub-schemes. Preserved.
Instance skip_chain(std::size_t n);

// About n attributes and n/2 dependencies with one to three names on the left
// and one or two on the right, drawn at random from a fixed seed. Each
// dependency's names form a sub-scheme; one in five is instead split in two
// through a new name k (X -> k and k -> Y join the table), so that X -> Y is
// derived across two sub-schemes. Preserved.
Instance random_schema(std::size_t n, unsigned seed = 1);

// Windows of `width` consecutive names of a chain A0 -> A1 -> ..., each
// overlapping the next by half, and from the start of each window a
// dependency on the end of the next one. Preserved.
Instance wide_schemes(std::size_t n, std::size_t width = 200);

// The shapes below attack the engine rather than model a schema: each one
// once made an engine fan out or repeat work, and they stay as benchmarks
// and tests so that none comes back.

// A hub name h in most left sides and in every sub-scheme: for j < n,
// sub-schemes {h, Xj, Kj} and {h, Kj, Tj}, dependencies {h, Xj} -> Kj,
// {h, Kj} -> Tj and {h, Xj} -> Tj, the last one derived through both.
// Preserved.
Instance hub(std::size_t n);

// A ring of multi-name links: {Ai, B} -> Ai+1 around a ring of n names (made
// odd), sub-schemes {Ai, Ai+2, B}, so that each link is derived by stepping
// two names at a time once around the ring. Preserved.
Instance multi_ring(std::size_t n);

// A ring of two-name links: {Ai, Ci} -> {Ai+1, Ci+1} around a ring of n
// (made odd), sub-schemes {Ai, Ci, Ai+2, Ci+2}. Preserved.
Instance pair_ring(std::size_t n);

// A chain of two-name links {Ai, Bi} -> {Ai+1, Bi+1}, each split over the
// sub-schemes {Ai, Bi, Ai+1} and {Ai, Bi, Bi+1}, ended by {An, Bn} -> Z in
// {An, Bn, Z}; and for every i a far dependency {@i, Ai, Bi} -> Z, whose
// left side sorts before the links, so the table lists it first. Preserved.
Instance split_chain(std::size_t n);

// The chain of two-name links with every link in one sub-scheme
// {Ai, Bi, Ai+1, Bi+1}, ended by {An, Bn} -> Z, and for every i the far
// dependency {Ai, Bi} -> Z. Preserved.
Instance far_chain(std::size_t n);

// The ring, its names 16 bytes long and chosen so that the standard
// library's string hash gives all of them one value. Preserved.
Instance hash_flood(std::size_t n);

// The shapes below attack memory: as many sub-schemes and dependencies as
// the input has room for, each of two short names, so that every cost per
// set, per name and per dependency shows.

// Sub-schemes {ai, bi} and dependencies ai -> bi for i < n. Preserved.
Instance tiny_pairs(std::size_t n);

// Sub-schemes {ai, bi} for i < n, and dependencies ai -> bi+1, which crosses
// to the next sub-scheme, and bi -> ai back. No ai -> bi+1 is preserved:
// closure({ai}) holds no bi.
Instance tiny_cross(std::size_t n);

// The shapes below attack the engine's shortcuts where they run on budgets:
// each one makes a budget run out, or a shortcut miss, so that the searches
// do their own work again.

// A class H of about n/4 names, each held by 17 sub-schemes (windows of
// the ring H0 -> H1 -> ...), and a class L of n names, each held alone
// beside one shared name c ({Lj, c}; the ring L0 -> ... -> c -> L0). The
// searches X -> {H0, L0, Y}, for n names X, reach both classes, and Y
// follows only from the last names of both, so each search hands every Lj
// out while the names of H are in R. Preserved.
Instance pull_flood(std::size_t n);

// The ring of two-name links of pair_ring, n/2 of them, listed after n/2
// units whose left sides are pairs of one class Q ({Q0, Qj} -> Pj in
// {Q0, Qj, Pj}, the ring Q0 -> Q1 -> ...): units that all watch one class,
// before the ring whose links need a group. Preserved.
Instance class_before_ring(std::size_t n);

// The same, with each link {Ai, Ci} -> {Ai+1, Ci+1} split into two units
// with different left sides, {Ai, Ci} -> {Ai+1, Ei} and {Ai, Ci, Ei} ->
// Ci+1, Ei held in {Ai, Ci, Ei}: the next link needs what both units gain,
// and neither implies it alone. Preserved.
Instance split_ring(std::size_t n);

// m = sqrt(8n) units (K - {kj}) + {w} -> zj over a set K of m names, each
// in its own sub-scheme (K - {kj}) + {w, zj}, and the ring k0 -> k1 -> ...
// over {kj, kj+1}. No search reaches w. The n searches Xi -> {k0, Yi}, with
// k(m-1) -> Yi over {k(m-1), Yi}, each imply all of K, and every long unit
// walks the names of K that it holds before it stops at w. Preserved.
Instance rule_walk(std::size_t n);

// One large reached set shared by many units: a chain of two-name links
// {Ai, Bi} -> {Ai+1, Bi+1} over {Ai, Bi, Ai+1, Bi+1}, n/2 of them, entered
// by {p, q} -> {A0, B0} over {p, q, A0, B0}; its end gives each of n/2
// names Zj ({An, Bn} -> Zj over {An, Bn, Zj}). The units {p, q, uj} -> Zj,
// whose names uj no sub-scheme holds, come first; {p, q} -> Z0 comes last.
// Preserved.
Instance foreign_first(std::size_t n);

// Found by bench/hunter_main.cpp: the ring of `ring`, n names long, and n
// searches Xi -> {A0, Yi} over {Xi, A0}, with A(n-1) -> Yi over
// {A(n-1), Yi}: every search walks the whole ring to reach its target.
// Preserved.
Instance ring_keys(std::size_t n);

// Found by the hunter too: a ring L0 -> L1 -> ... -> L(n-1) -> c -> L0 whose
// names are each held alone beside the shared name c, in {Lj, c}. Each link
// is derived through c, which every search hands to all n sub-schemes.
// Preserved.
Instance star_ring(std::size_t n);

// Found by the hunter as well: n units {a0, aj} -> pj, each held whole by
// {a0, aj, pj}, over the ring a0 -> a1 -> ... -> a(n-1) -> a0, with every
// name ending in "_padding_padding_padding". The same schema with the
// names unpadded costs the engine no search. Preserved.
Instance padded_fan(std::size_t n);

// Found by the hunter: the split chain of split_chain, n/2 links
// {Ai, Bi} -> {Ai+1, Bi+1} over {Ai, Bi, Ai+1} and {Ai, Bi, Bi+1}, and n/2
// searches {Xi, Ui} -> Yi listed first, whose names Ui no sub-scheme
// holds; Xi -> {A0, B0} over {Xi, A0, B0}, and the chain's end gives
// {An/2, Bn/2} -> Yi over {An/2, Bn/2, Yi}. A search's own key is {Xi}; the
// key that all share, {A0, B0}, is found only by a round through the unit
// of Xi, whose key is larger. Preserved.
Instance foreign_keys(std::size_t n);

// Found by the hunter too: two rings of pair_ring's two-name links (Aa, Ac
// of 3n/4 pairs, Ca, Cc of n) and a chain of two-name links (Ba, Bb, n/4),
// entered together by n searches Xxi -> {Aa0, Ac0, Ba0, Bb0, Ca0, Cc0, Xyi}
// over {Xxi} and those six, listed first; the three ends give Xyi over
// {their six names, Xyi}. Every search has the key of the six entries, no
// unit's left side, and completing its R costs more than the completion
// budget that the rings' own searches leave (with these names, whose ids
// put the rings' searches first): the R of one search up to its target
// holds every other target. Preserved.
Instance shared_entries(std::size_t n);

// A fan of closures: a name e of m = n/3 sub-schemes {e, yj}, with {yj, zj}
// beside each, the unit e -> {y0, ..., y(m-1)} and yj -> zj; then m
// searches {xi, ui} -> zi, with xi -> e over {xi, e} and ui in no
// sub-scheme. The certificates prove only some of the yj, so the unit e is
// searched, and every {e, yj} is handed e, whose closure holds all m
// classes yk. Preserved.
Instance fan_closures(std::size_t n);

}  // namespace fdpreserve::bench

#endif  // FDPRESERVE_BENCH_GENERATORS_SCHEMA_GENERATORS_H_
