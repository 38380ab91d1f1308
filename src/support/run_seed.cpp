/*
 * Draws the two keys of a run's seed from the clock and from addresses, and hashes bytes under
 * them with SipHash, one round per word and three at the end. A process-wide mask travels in each
 * seed, so narrow_table_hashes() affects only seeds drawn after it.
 */
#include "support/run_seed.h"

#include <atomic>
#include <bit>
#include <chrono>
#ifdef __EMSCRIPTEN__
#include <unistd.h>
#endif

namespace fdpreserve::analysis {

namespace {

// Each step can be undone, so distinct inputs give distinct results.
std::uint64_t mix64(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13) ^ v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16) ^ v2;
    v0 += v3;
    v3 = std::rotl(v3, 21) ^ v0;
    v2 += v1;
    v1 = std::rotl(v1, 17) ^ v2;
    v2 = std::rotl(v2, 32);
  }
  void absorb(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

// Built byte by byte, so the value does not depend on the machine's byte order; a count of 0 gives
// 0.
std::uint64_t load_le(const char* bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i)
    value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return value;
}

}  // namespace

namespace {

std::atomic<std::uint64_t> table_mask{~std::uint64_t{0}};

// WebAssembly moves no address from one run to the next, so there the
// system's entropy (the browser's crypto.getRandomValues) stands in.
std::uint64_t system_entropy() {
  std::uint64_t entropy = 0;
#ifdef __EMSCRIPTEN__
  // On failure the zero leaves the stack address unchanged in the xor of draw_run_seed().
  if (getentropy(&entropy, sizeof entropy) != 0) entropy = 0;
#endif
  return entropy;
}

}  // namespace

RunSeed draw_run_seed() {
  const int local = 0;
  const auto ticks = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  const auto stack = reinterpret_cast<std::uintptr_t>(&local) ^ system_entropy();
  const auto code = reinterpret_cast<std::uintptr_t>(&draw_run_seed);
  return {mix64(ticks ^ mix64(stack)), mix64(ticks + mix64(code) + 0x9e3779b97f4a7c15ull),
          table_mask.load(std::memory_order_relaxed)};
}

std::uint64_t keyed_hash(std::string_view bytes, const RunSeed& seed) {
  SipState s{seed.k0 ^ 0x736f6d6570736575ull, seed.k1 ^ 0x646f72616e646f6dull,
             seed.k0 ^ 0x6c7967656e657261ull, seed.k1 ^ 0x7465646279746573ull};
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= 8; data += 8, left -= 8) s.absorb(load_le(data, 8));
  // At most seven bytes are left, so the top byte is free for the length, which tells "a" from "a"
  // followed by a zero byte.
  s.absorb(load_le(data, left) | (std::uint64_t{bytes.size() & 0xff} << 56));
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

void narrow_table_hashes(unsigned bits) {
  // Keeps the top bits, which pick the slot: 2 gives 0xC000000000000000, and 0 makes all hashes
  // zero. 64 is handled apart because shifting by the full width is undefined.
  table_mask.store(bits >= 64 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> bits),
                   std::memory_order_relaxed);
}

}  // namespace fdpreserve::analysis
