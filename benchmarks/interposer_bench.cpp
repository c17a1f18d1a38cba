// A cheap system call through the libc interposers, with no mock alive, against libc's
// own function reached directly.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using Close = int (*)(int);

Close libc_close() {
  void* const libc = ::dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  void* const function = libc != nullptr ? ::dlsym(libc, "close") : nullptr;
  if (function == nullptr) std::abort();
  return reinterpret_cast<Close>(function);
}

void interposer_close_ours(benchmark::State& state) {
  for ([[maybe_unused]] auto _ : state)
    benchmark::DoNotOptimize(::close(-1));  // bound to the interposer
}
void interposer_close_yardstick(benchmark::State& state) {
  Close const direct = libc_close();
  for ([[maybe_unused]] auto _ : state)
    benchmark::DoNotOptimize(direct(-1));
}

}  // namespace

BENCHMARK(interposer_close_ours)->Name("interposer_close/ours");
BENCHMARK(interposer_close_yardstick)->Name("interposer_close/yardstick");
BENCHMARK_MAIN();
