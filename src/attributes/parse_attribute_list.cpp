#include "attributes/parse_attribute_list.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "attributes/internal/name_sort.h"
#include "attributes/internal/set_builder.h"

namespace fdpreserve {

namespace {

// The position of the next comma from `position`, or the text's size. Most
// fields are short, and a plain scan finds a near comma faster than a call
// to memchr, which takes over for a long field.
std::size_t next_comma(std::string_view text, std::size_t position) {
  constexpr std::size_t kScannedBytes = 16;
  const std::size_t scan_end = std::min(text.size(), position + kScannedBytes);
  for (; position < scan_end; ++position) {
    if (text[position] == ',') return position;
  }
  return std::min(text.find(',', position), text.size());
}

}  // namespace

AttributeSet parse_attribute_list(std::string_view text) {
  // Fields are gathered as views into the text, sorted in batches and
  // merged into the set, one pass over set and batch each time. A batch may
  // grow as large as the set itself: the views then never take more memory
  // than the names they lead to, even when most fields repeat, and a line of
  // n distinct names needs only about log n merges, whose cost adds up to a
  // few passes over the names.
  constexpr std::size_t kMinBatchSize = 1 << 12;
  std::vector<std::string_view> batch;
  AttributeSet result;
  const auto insert_batch = [&] {
    result = AttributeSetBuilder::merged(std::move(result),
                                         std::span(batch).first(sort_unique_names(batch)));
    batch.clear();
  };
  std::size_t position = 0;
  // A field equal to the one before it is in the result already; skipping
  // it keeps a run of repeats such as ",,,,," as cheap as a scan.
  std::optional<std::string_view> previous;
  // The loop condition drops the field after a final comma, and an empty
  // text never enters the loop.
  while (position < text.size()) {
    const std::size_t comma = next_comma(text, position);
    const std::string_view name = text.substr(position, comma - position);
    if (previous != name) {
      batch.push_back(name);
      previous = name;
      if (batch.size() >= std::max(kMinBatchSize, result.size())) insert_batch();
    }
    position = comma + 1;
  }
  insert_batch();
  return result;
}

}  // namespace fdpreserve
