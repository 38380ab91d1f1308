#include "attributes/parse_attribute_list.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "attributes/internal/list_parse_work.h"
#include "attributes/internal/name_sort.h"
#include "attributes/internal/set_builder.h"

namespace fdpreserve {

namespace {

// Fields a list may have before it takes the long path.
constexpr std::size_t kShortList = 64;

// The position of the next comma from `position`, or the text's size. Most
// fields are short, and a scan of eight bytes at a time finds a near comma
// faster than a call to memchr, which takes over for a long field.
std::size_t next_comma(std::string_view text, std::size_t position) {
  constexpr std::size_t kScannedBytes = 64;
  const std::size_t scan_end = std::min(text.size(), position + kScannedBytes);
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    constexpr std::uint64_t kCommas = kOnes * ',';
    for (; position + 8 <= scan_end; position += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + position, sizeof word);
      // A byte of `differs` is zero at a comma. Subtracting one from every
      // byte sets the high bit of each zero byte, and of no byte below the
      // first zero, which is all the scan needs: the lowest set bit.
      const std::uint64_t differs = word ^ kCommas;
      const std::uint64_t commas = (differs - kOnes) & ~differs & kHighs;
      if (commas != 0) return position + static_cast<std::size_t>(std::countr_zero(commas)) / 8;
    }
  }
  for (; position < scan_end; ++position) {
    if (text[position] == ',') return position;
  }
  return std::min(text.find(',', position), text.size());
}

// A line of many fields: views into the text, sorted in batches and merged
// into the set, one pass over set and batch each time. A batch may grow as
// large as the set itself, or hold views for as many bytes as the text read
// so far, whichever is more. So the views and their sort keys never take
// more memory than the text they point into, even when most fields repeat;
// a line of long distinct names is sorted in one batch and built in one
// pass, and a line of short ones needs only about log n merges, whose cost
// adds up to a few passes over the names. `fields` are the first fields of
// the text, up to `position`. The merges' names are added to `work`, if any.
AttributeSet parse_long_list(std::string_view text, std::size_t position,
                             std::span<const std::string_view> fields, ListParseWork* work) {
  constexpr std::size_t kMinBatchSize = 1 << 12;
  constexpr std::size_t kBytesPerView = sizeof(std::string_view) + sizeof(std::uint64_t);
  // Room for the largest batch the text's size allows, unless the set
  // outgrows it: no copies of a growing batch of a million views.
  std::vector<std::string_view> batch;
  batch.reserve(std::max(kMinBatchSize, text.size() / kBytesPerView) + 1);
  batch.assign(fields.begin(), fields.end());
  std::vector<std::uint64_t> keys;
  AttributeSet result;
  const auto insert_batch = [&] {
    const std::size_t distinct = sort_unique_names(batch, keys);
    if (work != nullptr) work->merged_names += result.size() + distinct;
    result = AttributeSetBuilder::merged(std::move(result), std::span(batch).first(distinct));
    batch.clear();
  };
  // A field equal to the one before it is in the result already; skipping
  // it keeps a run of repeats such as ",,,,," as cheap as a scan.
  std::string_view previous = fields.back();
  while (position < text.size()) {
    const std::size_t comma = next_comma(text, position);
    const std::string_view name = text.substr(position, comma - position);
    if (previous != name) {
      batch.push_back(name);
      previous = name;
      if (batch.size() >= std::max({kMinBatchSize, result.size(), position / kBytesPerView})) {
        insert_batch();
      }
    }
    position = comma + 1;
  }
  insert_batch();
  return result;
}

AttributeSet parse_list(std::string_view text, ListParseWork* work) {
  // Most lists are short: their fields stay on the stack, sorted by
  // insertion, and the set is built in one allocation. A list longer than
  // kShortList goes on as a long one.
  std::array<std::string_view, kShortList> fields;
  std::size_t count = 0;
  std::size_t position = 0;
  // The loop condition drops the field after a final comma, and an empty
  // text never enters the loop.
  while (position < text.size()) {
    const std::size_t comma = next_comma(text, position);
    const std::string_view name = text.substr(position, comma - position);
    position = comma + 1;
    if (count != 0 && fields[count - 1] == name) continue;
    if (count == kShortList) return parse_long_list(text, comma - name.size(), fields, work);
    fields[count++] = name;
  }
  for (std::size_t i = 1; i < count; ++i) {
    const std::string_view name = fields[i];
    std::size_t j = i;
    for (; j > 0 && name < fields[j - 1]; --j) fields[j] = fields[j - 1];
    fields[j] = name;
  }
  const std::size_t distinct = std::unique(fields.begin(), fields.begin() + count) - fields.begin();
  return AttributeSetBuilder::merged(AttributeSet(), std::span(fields).first(distinct));
}

}  // namespace

AttributeSet parse_attribute_list(std::string_view text) { return parse_list(text, nullptr); }

AttributeSet parse_attribute_list(std::string_view text, ListParseWork& work) {
  return parse_list(text, &work);
}

}  // namespace fdpreserve
