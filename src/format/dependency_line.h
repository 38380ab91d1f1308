// How a dependency line is cut into its two sides.
#ifndef FDPRESERVE_FORMAT_DEPENDENCY_LINE_H_
#define FDPRESERVE_FORMAT_DEPENDENCY_LINE_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace fdpreserve {

inline constexpr std::string_view kArrow = "->";

// The texts of the two sides, each a comma list.
struct DependencySides {
  std::string_view left;
  std::string_view right;
};

// Where a dependency line is cut: at its first "->"; a later one belongs to
// the right side, so "A->B->C" says A determines "B->C". npos for a line
// without one, which is not a dependency.
inline std::size_t find_arrow(std::string_view line) { return line.find(kArrow); }

// The sides of `line` cut at `arrow`, as find_arrow() gave it.
inline DependencySides sides_at(std::string_view line, std::size_t arrow) {
  return {line.substr(0, arrow), line.substr(arrow + kArrow.size())};
}

// Both steps; nullopt for a line without "->".
inline std::optional<DependencySides> cut_dependency_line(std::string_view line) {
  const std::size_t arrow = find_arrow(line);
  if (arrow == std::string_view::npos) return std::nullopt;
  return sides_at(line, arrow);
}

}  // namespace fdpreserve

#endif  // FDPRESERVE_FORMAT_DEPENDENCY_LINE_H_
