/*
 * Takes one snapshot at construction and a second in end_measurement, then hands both to the
 * target and leaves the arithmetic to it. The target is held by reference and called from the
 * destructor, so it must outlive the object.
 */
#include "tovo/kiv/usage_gauge/resource_calculator.h"

#include <utility>

#include "tovo/osal/posix.h"

namespace tovo::kiv::usage_gauge {

namespace {
std::string measurement_name(std::string name, testing::UnitTest const* unit_test) {
  if (unit_test == nullptr) return name;
  testing::TestInfo const* const test = unit_test->current_test_info();
  if (test == nullptr) return name;
  // Suite "Each/Measured" with test "Run/0" gives "Each/Measured_Run/0".
  return std::string(test->test_suite_name()) + "_" + test->name();
}
}  // namespace

// The initializer of m_started fills m_start, so m_started must stay declared after it: in the
// other order m_start{} would wipe the snapshot.
Resource_calculator::Resource_calculator(std::string name, char const* directory, std::chrono::microseconds cpu_time,
                                         std::chrono::nanoseconds latency, long rss, Measurement_interface& target,
                                         testing::UnitTest const* unit_test)
    : m_target(target), m_thresholds{cpu_time, latency, rss}, m_started(measure(m_start)) {
  m_name = measurement_name(std::move(name), unit_test);
  m_target.set_path(directory);
}

Resource_calculator::Resource_calculator(std::string name, std::chrono::microseconds cpu_time,
                                         std::chrono::nanoseconds latency, long rss, Measurement_interface& target,
                                         testing::UnitTest const* unit_test)
    : Resource_calculator(std::move(name), nullptr, cpu_time, latency, rss, target, unit_test) {}

Resource_calculator::~Resource_calculator() { end_measurement(); }

bool Resource_calculator::measure(Measurement_snapshot& snapshot) {
  snapshot.time = std::chrono::steady_clock::now();
  return tovo::osal::posix::getrusage(RUSAGE_SELF, &snapshot.usage) != -1;
}

void Resource_calculator::end_measurement() {
  // Without a start reading, the zeroed usage would charge the process's whole user time to this
  // stretch.
  if (!m_started) return;
  Measurement_snapshot end{};
  if (measure(end)) m_target.add_measurement(m_start, end, m_name, m_thresholds);
}

}  // namespace tovo::kiv::usage_gauge
