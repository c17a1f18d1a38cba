#pragma once
/// What one measurement of a stretch of a test holds, and where it goes.

#include <sys/resource.h>

#include <chrono>
#include <string>

namespace tovo::kiv::usage_gauge {

struct Measurement_snapshot {
  std::chrono::steady_clock::time_point time;
  rusage usage;
};

/// Upper bounds; rss is in the unit of rusage's ru_maxrss (kilobytes).
struct Measurement_thresholds {
  std::chrono::microseconds cpu_time;
  std::chrono::nanoseconds latency;
  long rss;
};

struct Measurement_metric {
  std::string name;
  long latency;   // nanoseconds
  long cpu_time;  // microseconds of user time
};

/// Receives finished measurements.
class Measurement_interface {
 public:
  virtual ~Measurement_interface() = default;
  virtual void add_measurement(Measurement_snapshot const& start, Measurement_snapshot const& end,
                               std::string const& name, Measurement_thresholds const& thresholds) = 0;
  /// The directory of the reports; null for the executable's own directory.
  virtual void set_path(char const* directory) = 0;

 protected:
  Measurement_interface() = default;
  Measurement_interface(Measurement_interface const&) = default;
  Measurement_interface& operator=(Measurement_interface const&) = default;
};

}  // namespace tovo::kiv::usage_gauge
