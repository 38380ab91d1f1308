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

}  // namespace fdpreserve::bench

#endif  // FDPRESERVE_BENCH_GENERATORS_SCHEMA_GENERATORS_H_
