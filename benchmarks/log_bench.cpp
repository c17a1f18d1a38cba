// One message of a short text, a uint32_t and a double to a DLT file, beside the same
// message through spdlog's synchronous thread-safe file logger.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <cstdlib>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "ara/log/logging.h"

namespace {

/// The run's own folder for both log files, removed when the process exits. Plain
/// characters, so that they outlast every static destructor.
char bench_path[4096];

void remove_bench_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(bench_path, ignored);
}

std::string bench_dir() {
  static bool const made = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "orva_log_bench.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr || pattern.size() >= sizeof bench_path) return false;
    std::memcpy(bench_path, pattern.c_str(), pattern.size() + 1);
    std::atexit(remove_bench_dir);  // registered before logging starts, so it runs after logging ends
    return true;
  }();
  static_cast<void>(made);
  return bench_path;
}

ara::log::Logger& ours() {
  static ara::log::Logger& logger = [&]() -> ara::log::Logger& {
    ara::log::InitLogging("BNCH", "benchmark", ara::log::LogLevel::kInfo, ara::log::LogMode::kFile, bench_dir());
    return ara::log::CreateLogger("BNCH", "benchmark");
  }();
  return logger;
}

spdlog::logger& yardstick() {
  static std::shared_ptr<spdlog::logger> const logger = [] {
    auto l = spdlog::basic_logger_mt("yardstick", bench_dir() + "/yardstick.log", true);
    l->set_level(spdlog::level::info);
    return l;
  }();
  return *logger;
}

void message_ours(benchmark::State& state) {
  auto& logger = ours();
  std::uint32_t n = 0;
  for ([[maybe_unused]] auto _ : state)
    logger.LogInfo() << "short text" << n++ << 2.5;
}

void message_yardstick(benchmark::State& state) {
  auto& logger = yardstick();
  std::uint32_t n = 0;
  for ([[maybe_unused]] auto _ : state)
    logger.info("short text {} {}", n++, 2.5);
}

void disabled_ours(benchmark::State& state) {
  auto& logger = ours();
  std::uint32_t n = 0;
  for ([[maybe_unused]] auto _ : state)
    logger.LogDebug() << "short text" << n++ << 2.5;
}

void disabled_yardstick(benchmark::State& state) {
  auto& logger = yardstick();
  std::uint32_t n = 0;
  for ([[maybe_unused]] auto _ : state)
    logger.debug("short text {} {}", n++, 2.5);
}

}  // namespace

BENCHMARK(message_ours)->Name("one_thread/ours");
BENCHMARK(message_yardstick)->Name("one_thread/yardstick");
BENCHMARK(message_ours)->Name("four_threads/ours")->Threads(4)->UseRealTime();
BENCHMARK(message_yardstick)->Name("four_threads/yardstick")->Threads(4)->UseRealTime();
BENCHMARK(disabled_ours)->Name("level_disabled/ours");
BENCHMARK(disabled_yardstick)->Name("level_disabled/yardstick");

BENCHMARK_MAIN();
