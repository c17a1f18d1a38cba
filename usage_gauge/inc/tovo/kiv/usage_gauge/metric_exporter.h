#pragma once
/// Writes the measurements as two XML reports:
///   <base>_metrics_<time stamp>.xml   one CPUTime and one Latency metric per measurement
///   <base>_rss_<time stamp>.xml       one RSS metric, the process's peak
/// where base is the executable's path (tovo::osal::common::get_executable_path), or the
/// chosen directory followed by the executable's file name, and the time stamp is the
/// exporter's construction time in seconds since the epoch. Names and values are escaped
/// as Xml_writer escapes them, so both reports are well-formed whatever the names.

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tovo/kiv/usage_gauge/measurement.h"
#include "tovo/kiv/usage_gauge/xml_writer.h"

namespace tovo::kiv::usage_gauge {

class Metric_exporter_interface {
 public:
  virtual ~Metric_exporter_interface() = default;
  virtual void export_metrics(std::vector<Measurement_metric> const& metrics) = 0;
  virtual void export_rss(long max_rss) = 0;
  virtual void set_path(char const* directory) = 0;

 protected:
  Metric_exporter_interface() = default;
  Metric_exporter_interface(Metric_exporter_interface const&) = default;
  Metric_exporter_interface& operator=(Metric_exporter_interface const&) = default;
};

class Metric_exporter : public Metric_exporter_interface {
 public:
  /// Writes to its own files, which set_path opens.
  Metric_exporter();
  /// Writes to the given streams, with an empty time stamp; set_path still opens (and
  /// leaves empty) its own files.
  Metric_exporter(std::ostream& metrics, std::ostream& rss);
  Metric_exporter(Metric_exporter const&) = delete;
  Metric_exporter& operator=(Metric_exporter const&) = delete;

  void export_metrics(std::vector<Measurement_metric> const& metrics) override;
  void export_rss(long max_rss) override;
  /// Opens (creating or truncating) both report files, replacing those opened before. A
  /// file that cannot be opened leaves its stream failed, silently.
  void set_path(char const* directory) override;

  /// One "metric" element with its value and its "TestSequence".
  static void write_metric(Xml_writer& writer, std::string const& type, std::string const& value,
                           std::string const& unit, std::string const& sequence);

 private:
  std::string m_base_path;
  std::string m_time_stamp;
  std::ofstream m_metrics_file;
  std::ostream& m_metrics;
  std::ofstream m_rss_file;
  std::ostream& m_rss;
};

}  // namespace tovo::kiv::usage_gauge
