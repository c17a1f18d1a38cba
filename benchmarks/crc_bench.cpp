// SCrc_CalculateCRC32P4 against zlib's crc32, over the same 64 KiB, in the same run. The
// polynomials differ, the work does not: both fold one table-driven 32-bit CRC over the
// buffer.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovo/core/crc.h"

namespace {

constexpr std::size_t kBytes = std::size_t{64} * 1024;

std::vector<std::uint8_t> const& data() {
  static std::vector<std::uint8_t> const bytes = [] {
    std::vector<std::uint8_t> b(kBytes);
    std::uint32_t x = 0x12345678U;
    for (auto& byte : b) {
      x = x * 1664525U + 1013904223U;
      byte = static_cast<std::uint8_t>(x >> 24);
    }
    return b;
  }();
  return bytes;
}

void crc32p4_64k_ours(benchmark::State& state) {
  auto const& bytes = data();
  for ([[maybe_unused]] auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    benchmark::DoNotOptimize(SCrc_CalculateCRC32P4(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, true));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void crc32p4_64k_yardstick(benchmark::State& state) {
  auto const& bytes = data();
  for ([[maybe_unused]] auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    benchmark::DoNotOptimize(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

BENCHMARK(crc32p4_64k_ours)->Name("crc32p4_64k/ours");
BENCHMARK(crc32p4_64k_yardstick)->Name("crc32p4_64k/yardstick");
BENCHMARK_MAIN();
