#pragma once
/// Measures a stretch of a unit test, as a rule one whole test body: elapsed time, user
/// processor time and the process's peak resident set size, each checked against a
/// threshold. A threshold that is exceeded is a non-fatal googletest failure of the running
/// test ("... Note: Exceeded metric threshold for Latency", "CPU time" or "RSS"); the
/// measurement is recorded in any case. Create it on the test's thread; no locking.
///
///   TEST(Parser, IsFast) {
///     Resource_calculator gauge("unused", 500us, 2ms, 20000, Resource_aggregator::get_instance(),
///                               testing::UnitTest::GetInstance());
///     ...
///   }

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tovo/kiv/usage_gauge/measurement.h"

namespace tovo::kiv::usage_gauge {

class Resource_calculator {
 public:
  /// Takes the start snapshot and names the measurement "<test suite>_<test>" when
  /// `unit_test` runs a test, else `name`; then hands `directory` (null: beside the
  /// executable) to the target's set_path.
  Resource_calculator(std::string name, char const* directory, std::chrono::microseconds cpu_time,
                      std::chrono::nanoseconds latency, long rss, Measurement_interface& target,
                      testing::UnitTest const* unit_test);
  Resource_calculator(std::string name, std::chrono::microseconds cpu_time, std::chrono::nanoseconds latency, long rss,
                      Measurement_interface& target, testing::UnitTest const* unit_test);
  Resource_calculator(Resource_calculator const&) = delete;
  Resource_calculator& operator=(Resource_calculator const&) = delete;
  /// end_measurement().
  ~Resource_calculator();

  /// Steady-clock time and getrusage(RUSAGE_SELF); false when getrusage fails.
  static bool measure(Measurement_snapshot& snapshot);
  /// Hands one measurement from the start to now to the target, unless a snapshot failed.
  /// Each call adds one.
  void end_measurement();

 private:
  Measurement_interface& m_target;
  Measurement_snapshot m_start{};
  Measurement_thresholds m_thresholds;
  std::string m_name;
  bool m_started;
};

}  // namespace tovo::kiv::usage_gauge
