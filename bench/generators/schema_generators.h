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

}  // namespace fdpreserve::bench

#endif  // FDPRESERVE_BENCH_GENERATORS_SCHEMA_GENERATORS_H_
