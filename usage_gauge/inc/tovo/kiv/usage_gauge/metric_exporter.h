#pragma once
/// Writes the measurements as two XML reports:
///   <base>_metrics_<time stamp>.xml   one CPUTime and one Latency metric per measurement
///   <base>_rss_<time stamp>.xml       one RSS metric, the process's peak
/// where base is the executable's path (tovo::osal::common::get_executable_path), or the
/// chosen directory followed by the executable's file name, and the time stamp is the
/// exporter's construction time in seconds since the epoch. Names and values are escaped
/// as Xml_writer escapes them, so both reports are well-formed whatever the names.
///
/// Each report is written whole under a temporary name beside it and then linked to its
/// name, never over a file that is there: processes of one program that run at once (as
/// `ctest -j` runs the tests of one program) each keep their own reports. When the name is
/// taken, the report gets the process id added, <base>_metrics_<time stamp>_<pid>.xml, and
/// should that be taken too, _<pid>_1.xml, _<pid>_2.xml and so on. A report that cannot be
/// written is left out silently, one past RLIMIT_FSIZE too: SIGXFSZ is held back on the
/// writing thread meanwhile, so that it does not end the program at exit.

#include <ostream>
#include <sstream>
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
  /// Writes to its own files, once set_path has named them.
  Metric_exporter();
  /// Writes to the given streams, with an empty time stamp, and makes no file.
  Metric_exporter(std::ostream& metrics, std::ostream& rss);
  Metric_exporter(Metric_exporter const&) = delete;
  Metric_exporter& operator=(Metric_exporter const&) = delete;

  void export_metrics(std::vector<Measurement_metric> const& metrics) override;
  void export_rss(long max_rss) override;
  /// Names both reports after the running program, in `directory` or beside the program
  /// (null). Creates nothing: the reports are made when exported.
  void set_path(char const* directory) override;

  /// One "metric" element with its value and its "TestSequence".
  static void write_metric(Xml_writer& writer, std::string const& type, std::string const& value,
                           std::string const& unit, std::string const& sequence);

 private:
  std::string m_base_path;
  std::string m_time_stamp;
  bool m_own_files;
  bool m_path_set = false;
  std::ostringstream m_metrics_text;
  std::ostream& m_metrics;
  std::ostringstream m_rss_text;
  std::ostream& m_rss;
};

}  // namespace tovo::kiv::usage_gauge
