#pragma once
/// Collects the measurements of a test program and exports them when destroyed: the
/// process-wide instance at exit. No locking: measure from the test's thread.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tovo/kiv/usage_gauge/measurement.h"
#include "tovo/kiv/usage_gauge/metric_exporter.h"

namespace tovo::kiv::usage_gauge {

class Resource_aggregator : public Measurement_interface {
 public:
  /// The process-wide instance, made on first use and destroyed at exit.
  static Resource_aggregator& get_instance();

  /// Exports through a Metric_exporter.
  Resource_aggregator();
  /// Exports through `exporter`, which must not be null.
  explicit Resource_aggregator(std::unique_ptr<Metric_exporter_interface> exporter);
  Resource_aggregator(Resource_aggregator const&) = delete;
  Resource_aggregator& operator=(Resource_aggregator const&) = delete;
  /// Exports the metrics, then the peak resident set size; in the process that made the
  /// aggregator only, and not in the child of a death test (of either style), whose
  /// measurements are not the run's.
  ~Resource_aggregator() override;

  /// Checks latency, user cpu time and the process's peak rss so far against the
  /// thresholds (non-fatal googletest failures), then records the metric.
  void add_measurement(Measurement_snapshot const& start, Measurement_snapshot const& end, std::string const& name,
                       Measurement_thresholds const& thresholds) override;
  void set_path(char const* directory) override;

 private:
  pid_t m_owner;
  long m_max_rss = 0;
  std::vector<Measurement_metric> m_metrics;
  std::unique_ptr<Metric_exporter_interface> m_exporter;
};

}  // namespace tovo::kiv::usage_gauge
