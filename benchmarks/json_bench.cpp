// Parsing a 1 MB configuration document through the JSON wrapper against nlohmann::json's
// own parser: the wrapper adds its checks (nesting, NUL bytes) and must move the parsed
// value into the document rather than copy it. Dumping the same document with an indent
// against nlohmann::json's own pretty printer: the wrapper writes the layout itself,
// without recursion.
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "tovo/kiv/configuration/json.h"
#include "tovo/kiv/configuration/json_node_const_intf.h"
#include "tovo/kiv/configuration/json_node_intf.h"

// Heap in use and its peak, counted by the replaced global allocation functions below;
// the benchmarks run on one thread.
namespace {
std::size_t heap_in_use = 0;
std::size_t heap_peak = 0;

void* counted_allocation(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc{};
  heap_in_use += malloc_usable_size(p);
  if (heap_in_use > heap_peak) heap_peak = heap_in_use;
  return p;
}
void counted_release(void* p) noexcept {
  if (p == nullptr) return;
  heap_in_use -= malloc_usable_size(p);
  std::free(p);
}

std::string const& document_text() {
  static std::string const text = [] {
    nlohmann::json services = nlohmann::json::array();
    for (int i = 0; services.dump().size() < std::size_t{1024} * 1024; ++i) {
      services.push_back({{"name", "service_" + std::to_string(i)},
                          {"instance", i},
                          {"ratio", i * 0.25},
                          {"enabled", i % 2 == 0},
                          {"endpoints", {"tcp://10.0.0." + std::to_string(i % 250) + ":3049", "uds:/run/s"}}});
    }
    return nlohmann::json{{"services", services}}.dump(2);
  }();
  return text;
}

template <class Parse>
void parse_time(benchmark::State& state, Parse parse) {
  auto const& text = document_text();
  for ([[maybe_unused]] auto _ : state)
    benchmark::DoNotOptimize(parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Reports the peak heap of one parse (document alive) as the iteration's "time", in
// units of 1 ns per byte, so that the pair's ratio is the ratio of peak memory.
template <class Parse>
void parse_peak_memory(benchmark::State& state, Parse parse) {
  auto const& text = document_text();
  for ([[maybe_unused]] auto _ : state) {
    auto const base = heap_in_use;
    heap_peak = base;
    {
      auto parsed = parse(text);
      benchmark::DoNotOptimize(parsed);
    }
    state.SetIterationTime(static_cast<double>(heap_peak - base) * 1e-9);
  }
}

auto ours(std::string const& text) { return tovo::kiv::configuration::parse(text.cbegin(), text.cend()); }
auto yardstick(std::string const& text) { return nlohmann::json::parse(text); }

void dump_pretty_ours(benchmark::State& state) {
  auto const document = ours(document_text());
  auto const root = std::as_const(*document).get();
  for ([[maybe_unused]] auto _ : state)
    benchmark::DoNotOptimize(root->dump(2, ' ', false));
}
void dump_pretty_yardstick(benchmark::State& state) {
  auto const value = yardstick(document_text());
  for ([[maybe_unused]] auto _ : state)
    benchmark::DoNotOptimize(value.dump(2, ' ', false));
}
}  // namespace

void* operator new(std::size_t size) { return counted_allocation(size); }
void* operator new[](std::size_t size) { return counted_allocation(size); }
void operator delete(void* p) noexcept { counted_release(p); }
void operator delete[](void* p) noexcept { counted_release(p); }
void operator delete(void* p, std::size_t) noexcept { counted_release(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_release(p); }

BENCHMARK_CAPTURE(parse_time, ours, ours)->Name("json_parse_1mb/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse_time, yardstick, yardstick)->Name("json_parse_1mb/yardstick")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse_peak_memory, ours, ours)
    ->Name("json_parse_1mb_peak_memory/ours")
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK_CAPTURE(parse_peak_memory, yardstick, yardstick)
    ->Name("json_parse_1mb_peak_memory/yardstick")
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK(dump_pretty_ours)->Name("json_dump_pretty/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(dump_pretty_yardstick)->Name("json_dump_pretty/yardstick")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
