#include "tovo/kiv/usage_gauge/metric_exporter.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>  // renameat2
#include <sstream>
#include <vector>

#include "tovo/osal/common.h"
#include "tovo/osal/posix.h"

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

// The running program, whichever OS layer answers get_executable_path: the mock form
// answers only for a live Process mock, and an empty answer would name the reports after
// nothing and put them in the working directory.
std::string program_path() {
  std::string path = tovo::osal::common::get_executable_path();
  if (!path.empty()) return path;
  std::vector<char> buffer(256);
  for (;;) {
    long const length = tovo::osal::posix::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

bool write_whole(int fd, std::string const& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    long const written = tovo::osal::posix::write(fd, content.data() + done, content.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// Holds back SIGXFSZ on the calling thread while a report is written: a report that would
// pass RLIMIT_FSIZE is left out (the write fails with EFBIG) instead of ending the program,
// whose run has passed, at exit. The signal that the write raised is taken back; one that
// was pending before stays.
class File_size_signal_held {
 public:
  File_size_signal_held() noexcept {
    sigemptyset(&signal_);
    sigaddset(&signal_, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &signal_, &old_mask_);
    was_pending_ = pending();
  }
  ~File_size_signal_held() {
    if (!was_pending_ && pending()) {
      timespec const now{};
      sigtimedwait(&signal_, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  File_size_signal_held(File_size_signal_held const&) = delete;
  File_size_signal_held& operator=(File_size_signal_held const&) = delete;

 private:
  static bool pending() noexcept {
    sigset_t set;
    sigemptyset(&set);
    return sigpending(&set) == 0 && sigismember(&set, SIGXFSZ) == 1;
  }

  sigset_t signal_{};
  sigset_t old_mask_{};
  bool was_pending_ = false;
};

// A new file of our own beside the report, holding the whole document; "" when none could
// be made or written. O_EXCL creates it and never follows a link at its name.
std::string write_temporary(std::string const& stem, std::string const& content) {
  std::string const prefix = stem + ".xml." + std::to_string(::getpid()) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    name.append(std::to_string(attempt)).append(".tmp");
    int const fd = tovo::osal::posix::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EEXIST) continue;  // left by a process that had our pid before
    if (fd < 0) return {};
    bool const written = write_whole(fd, content);
    if (tovo::osal::posix::close(fd) == 0 && written) return name;
    tovo::osal::posix::unlink(name.c_str());
    return {};
  }
  return {};
}

// Gives `temporary` the first free name of stem.xml, stem_<pid>.xml, stem_<pid>_1.xml, ...
// without replacing anything that is there.
void publish_as_free_name(std::string const& temporary, std::string const& stem) {
  std::string const pid = std::to_string(::getpid());
  for (int attempt = 0; attempt < 10000; ++attempt) {
    std::string name = stem;
    if (attempt > 0) name.append("_").append(pid);
    if (attempt > 1) name.append("_").append(std::to_string(attempt - 1));
    name.append(".xml");
    if (tovo::osal::posix::link(temporary.c_str(), name.c_str()) == 0) break;
    if (errno == EEXIST) continue;
    // A file system without hard links can still rename without replacing.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EEXIST) break;
  }
  tovo::osal::posix::unlink(temporary.c_str());
}

// The document is written whole under a new name and only then given its report name, so
// a reader never meets a torn report and runs that share a name lose nothing.
void publish(std::string const& stem, std::string const& content) {
  File_size_signal_held const held;
  std::string const temporary = write_temporary(stem, content);
  if (!temporary.empty()) publish_as_free_name(temporary, stem);
}
}  // namespace

Metric_exporter::Metric_exporter()
    : m_time_stamp(seconds_since_epoch()), m_own_files(true), m_metrics(m_metrics_text), m_rss(m_rss_text) {}

Metric_exporter::Metric_exporter(std::ostream& metrics, std::ostream& rss)
    : m_own_files(false), m_metrics(metrics), m_rss(rss) {}

void Metric_exporter::set_path(char const* directory) {
  m_base_path = program_path();
  if (directory != nullptr) {
    std::size_t const slash = m_base_path.rfind('/');
    std::string const file_name = slash == std::string::npos ? m_base_path : m_base_path.substr(slash + 1);
    m_base_path = std::string(directory) + "/" + file_name;
  }
  m_path_set = true;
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
  m_metrics_text.str({});
  write_document(m_metrics, [&](Xml_writer& writer) {
    for (Measurement_metric const& metric : metrics) {
      write_metric(writer, "CPUTime", std::to_string(metric.cpu_time), "microseconds", metric.name);
      write_metric(writer, "Latency", std::to_string(metric.latency), "nanoseconds", metric.name);
    }
  });
  if (m_own_files && m_path_set) publish(m_base_path + "_metrics_" + m_time_stamp, m_metrics_text.str());
}

void Metric_exporter::export_rss(long max_rss) {
  std::string sequence = m_base_path;
  sequence.erase(std::remove(sequence.begin(), sequence.end(), '/'), sequence.end());
  m_rss_text.str({});
  write_document(m_rss,
                 [&](Xml_writer& writer) { write_metric(writer, "RSS", std::to_string(max_rss), "Size", sequence); });
  if (m_own_files && m_path_set) publish(m_base_path + "_rss_" + m_time_stamp, m_rss_text.str());
}

}  // namespace tovo::kiv::usage_gauge
