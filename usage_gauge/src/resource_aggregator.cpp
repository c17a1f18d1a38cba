#include "tovo/kiv/usage_gauge/resource_aggregator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tovo::kiv::usage_gauge {

namespace {

template <class Value>
void verify_metric_threshold(Value value, Value threshold, char const* name) {
  if (testing::UnitTest::GetInstance() == nullptr) {
    std::fputs("Resource measurements are only supported under GTest!\n", stderr);
    std::abort();
  }
  EXPECT_LE(value, threshold) << " Note: Exceeded metric threshold for " << name;
}

long microseconds(timeval const& time) { return time.tv_sec * 1000000L + time.tv_usec; }

// The child of a death test: a fork, or the program run again to run one death test.
bool in_death_test_child(pid_t owner) {
  return ::getpid() != owner || !GTEST_FLAG_GET(internal_run_death_test).empty();
}

}  // namespace

Resource_aggregator& Resource_aggregator::get_instance() {
  static Resource_aggregator instance;
  return instance;
}

Resource_aggregator::Resource_aggregator() : m_owner(::getpid()), m_exporter(std::make_unique<Metric_exporter>()) {}

Resource_aggregator::Resource_aggregator(std::unique_ptr<Metric_exporter_interface> exporter)
    : m_owner(::getpid()), m_exporter(std::move(exporter)) {}

// A death test's child that ends in exit, or any fork, would write a second report over
// the run's own: only the process that made the aggregator exports, and only as the run.
Resource_aggregator::~Resource_aggregator() {
  if (in_death_test_child(m_owner)) return;
  m_exporter->export_metrics(m_metrics);
  m_exporter->export_rss(m_max_rss);
}

void Resource_aggregator::add_measurement(Measurement_snapshot const& start, Measurement_snapshot const& end,
                                          std::string const& name, Measurement_thresholds const& thresholds) {
  m_max_rss = std::max({m_max_rss, start.usage.ru_maxrss, end.usage.ru_maxrss});
  long const latency =
      static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(end.time - start.time).count());
  long const cpu_time = microseconds(end.usage.ru_utime) - microseconds(start.usage.ru_utime);
  verify_metric_threshold<long>(latency, static_cast<long>(thresholds.latency.count()), "Latency");
  verify_metric_threshold<long>(cpu_time, static_cast<long>(thresholds.cpu_time.count()), "CPU time");
  verify_metric_threshold<long>(m_max_rss, thresholds.rss, "RSS");
  m_metrics.push_back({name, latency, cpu_time});
}

void Resource_aggregator::set_path(char const* directory) { m_exporter->set_path(directory); }

}  // namespace tovo::kiv::usage_gauge
