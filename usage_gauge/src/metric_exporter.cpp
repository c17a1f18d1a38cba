#include "tovo/kiv/usage_gauge/metric_exporter.h"

#include <algorithm>
#include <chrono>

#include "tovo/osal/common.h"

namespace tovo::kiv::usage_gauge {

namespace {
std::string seconds_since_epoch() {
  auto const now = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(now).count()));
}

template <class Body>
void write_document(std::ostream& out, Body body) {
  Xml_writer writer(out);
  writer.start_tag("system", {}, true);
  writer.start_tag("metrics", {}, true);
  body(writer);
  writer.end_tag("metrics", true);
  writer.end_tag("system", true);
  out.flush();
}
}  // namespace

Metric_exporter::Metric_exporter()
    : m_time_stamp(seconds_since_epoch()), m_metrics(m_metrics_file), m_rss(m_rss_file) {}

Metric_exporter::Metric_exporter(std::ostream& metrics, std::ostream& rss) : m_metrics(metrics), m_rss(rss) {}

void Metric_exporter::set_path(char const* directory) {
  m_base_path = tovo::osal::common::get_executable_path();
  if (directory != nullptr) {
    std::size_t const slash = m_base_path.rfind('/');
    std::string const file_name = slash == std::string::npos ? m_base_path : m_base_path.substr(slash + 1);
    m_base_path = std::string(directory) + "/" + file_name;
  }
  m_metrics_file = std::ofstream(m_base_path + "_metrics_" + m_time_stamp + ".xml", std::ios::out | std::ios::trunc);
  m_rss_file = std::ofstream(m_base_path + "_rss_" + m_time_stamp + ".xml", std::ios::out | std::ios::trunc);
}

void Metric_exporter::write_metric(Xml_writer& writer, std::string const& type, std::string const& value,
                                   std::string const& unit, std::string const& sequence) {
  writer.start_tag("metric", {{"type", type}}, true);
  writer.start_tag("value", {{"type", "long"}, {"name", unit}}, false);
  writer.put_value(value, false);
  writer.end_tag("value", false);
  writer.start_tag("value", {{"type", "string"}, {"name", "TestSequence"}}, false);
  writer.put_value(sequence, false);
  writer.end_tag("value", false);
  writer.end_tag("metric", true);
}

void Metric_exporter::export_metrics(std::vector<Measurement_metric> const& metrics) {
  write_document(m_metrics, [&](Xml_writer& writer) {
    for (Measurement_metric const& metric : metrics) {
      write_metric(writer, "CPUTime", std::to_string(metric.cpu_time), "microseconds", metric.name);
      write_metric(writer, "Latency", std::to_string(metric.latency), "nanoseconds", metric.name);
    }
  });
}

void Metric_exporter::export_rss(long max_rss) {
  std::string sequence = m_base_path;
  sequence.erase(std::remove(sequence.begin(), sequence.end(), '/'), sequence.end());
  write_document(m_rss,
                 [&](Xml_writer& writer) { write_metric(writer, "RSS", std::to_string(max_rss), "Size", sequence); });
}

}  // namespace tovo::kiv::usage_gauge
