// A cheap system call through the mock form of the OS abstraction, with no mock alive,
// against the direct libc call.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "tovo/osal/posix.h"

namespace {

void forwarder_close_ours(benchmark::State& state) {
  for ([[maybe_unused]] auto _ : state)
    benchmark::DoNotOptimize(tovo::osal::posix::close(-1));
}
void forwarder_close_yardstick(benchmark::State& state) {
  for ([[maybe_unused]] auto _ : state)
    benchmark::DoNotOptimize(::close(-1));
}

}  // namespace

BENCHMARK(forwarder_close_ours)->Name("forwarder_close/ours");
BENCHMARK(forwarder_close_yardstick)->Name("forwarder_close/yardstick");
BENCHMARK_MAIN();
