// The order in which each line wrote its names, for an explanation that
// shows them as written while the run keeps only their sets.
#ifndef FDPRESERVE_RUN_WRITTEN_ORDERS_H_
#define FDPRESERVE_RUN_WRITTEN_ORDERS_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace fdpreserve {

// Per line, the order of its names as written, repeats dropped: for each
// name where it is first written, its place among the side's names in
// byte order (the order of the side's set). "B,A,B" gives 1, 0.
//
// Most lines write their names in byte order, or in one of a few orders
// that many lines share ("A8,A10,B" is 1, 0, 2, as are all its like), so a
// line costs one byte: byte order, one of the first kPatterns orders met,
// or a look-up among the others, which are kept per line.
class WrittenOrders {
 public:
  // Line `number` (after the lines recorded so far) wrote `first`, and a
  // dependency line `second` after its arrow: the comma lists as written.
  void add(std::size_t number, std::string_view first,
           std::optional<std::string_view> second = std::nullopt);
  // The order of side `side` (0, or 1 for a dependency's right side) of
  // line `number`; empty when the line wrote it in byte order or was not
  // recorded.
  std::span<const std::uint32_t> order(std::size_t number, int side) const;

 private:
  static constexpr std::uint8_t kByteOrder = 0;
  static constexpr std::uint8_t kOther = 255;
  static constexpr std::size_t kPatterns = 254;

  // Appends the side's order to `code` as its size and its places; false
  // when it is byte order.
  static bool encode(std::string_view list, std::vector<std::uint32_t>& code);
  std::span<const std::uint32_t> side_of(std::span<const std::uint32_t> code, int side) const;

  std::vector<std::uint8_t> codes_;                   // per line from 1
  std::vector<std::vector<std::uint32_t>> patterns_;  // code k is patterns_[k - 1]
  std::map<std::vector<std::uint32_t>, std::uint8_t> pattern_codes_;
  // The lines of kOther, ascending, each with where its code begins in others_.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> other_lines_;
  std::vector<std::uint32_t> others_;
  std::vector<std::uint32_t> scratch_;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_RUN_WRITTEN_ORDERS_H_
