#pragma once
/// The execution manager's logger: coloured lines on standard output when
/// "TALV_ORVA_EM_LOG_TO_STDOUT" is set, else messages on the ara::log context "EM". The
/// model classes log through the logger installed in g_logger; with none installed they
/// write nothing. log_message may be called from any thread.

#include <map>
#include <memory>
#include <string>

#include "ara/log/common.h"
#include "ara/log/logger.h"

namespace ara::exec {
namespace em_log {

class EM_Logger {
 public:
  /// `use_dlt` makes the "EM" context at `threshold`; `threshold` is also the most verbose
  /// level written to standard output.
  EM_Logger(ara::log::LogLevel threshold, bool use_dlt);

  /// One line for `message`, naming the file part of `source_file` and `line`. Never throws.
  void log_message(ara::log::LogLevel level, char const* source_file, int line,
                   std::string const& message) const noexcept;
  /// `text` at `level` on the DLT context, when there is one.
  void log_to_dlt(ara::log::LogLevel level, std::string const& text) const;

 private:
  std::map<ara::log::LogLevel, std::string> m_level_tags;
  ara::log::LogLevel m_threshold;
  ara::log::Logger* m_logger{nullptr};
};

/// "FATAL", "ERROR", "WARNING", "INFO", "DEBUG", "VERBOSE", exactly; any other name throws
/// std::out_of_range.
ara::log::LogLevel to_log_level(std::string const& name);

}  // namespace em_log

/// The process's execution-management logger; empty until the process installs one.
extern std::unique_ptr<em_log::EM_Logger> g_logger;

/// The installed logger, or nullptr.
em_log::EM_Logger* em_logger();

}  // namespace ara::exec
