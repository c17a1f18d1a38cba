/*
 * Sends a log line either to standard output in colour or to the ara::log logger, the choice being
 * made on each call by an environment variable. Callers fetch the global instance through
 * em_logger, which may give null, and pass it a level, a source position and a text. One
 * non-recursive mutex guards both the read of the global pointer and the write to the ara::log
 * logger, so the two steps take it one after the other.
 */
#include "ara/exec/em_logger.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>

#include "ara/log/logging.h"

namespace ara::exec {

std::unique_ptr<em_log::EM_Logger> g_logger;

namespace {
std::mutex& logger_mutex() {
  // Built on first use, so a log call made while other translation units initialise their statics
  // still finds a working mutex.
  static std::mutex mutex;
  return mutex;
}
}  // namespace

em_log::EM_Logger* em_logger() {
  std::lock_guard<std::mutex> lock{logger_mutex()};
  return g_logger.get();
}

namespace em_log {

using ara::log::LogLevel;

EM_Logger::EM_Logger(LogLevel threshold, bool use_dlt)
    : m_level_tags{{LogLevel::kFatal, "[Fatal]"}, {LogLevel::kError, "[Error]"}, {LogLevel::kWarn, "[Warning]"},
                   {LogLevel::kInfo, "[Info]"},   {LogLevel::kDebug, "[Debug]"}, {LogLevel::kVerbose, "[Verbose]"}},
      m_threshold{threshold} {
  if (use_dlt) m_logger = &ara::log::CreateLogger("EM", "Default context of EXEC", threshold);
}

void EM_Logger::log_message(LogLevel level, char const* source_file, int line,
                            std::string const& message) const noexcept {
  try {
    bool const to_stdout = std::getenv("TALV_ORVA_EM_LOG_TO_STDOUT") != nullptr;
    // Levels grow with verbosity: a threshold of kWarn lets kError through and drops kInfo.
    if (!to_stdout && (m_logger == nullptr || level > m_threshold)) return;
    // Has to run before the lock below is taken, because em_logger locks the same mutex and would
    // deadlock.
    if (em_logger() == nullptr) return;
    // Keeps the file name alone: "/a/b/x.cpp" becomes "x.cpp", and a path without a slash stays
    // whole.
    char const* slash = std::strrchr(source_file, '/');
    std::string const source = slash != nullptr ? slash + 1 : source_file;
    std::string const line_text = std::to_string(line);
    if (to_stdout && level <= m_threshold) {
      auto const tag = m_level_tags.find(level);
      std::cout << "\x1b[1;36m" << source << "/" << line_text << "\x1b[0;35m "
                << (tag != m_level_tags.end() ? tag->second : std::string{"[Off]"}) << "\x1b[0m " << message << '\n'
                << std::flush;
      return;
    }
    std::string const text = source + "/" + line_text + " " + message;
    std::lock_guard<std::mutex> lock{logger_mutex()};
    log_to_dlt(level, text);
  } catch (...) {  // NOLINT(bugprone-empty-catch): logging never fails its caller
  }
}

void EM_Logger::log_to_dlt(LogLevel level, std::string const& text) const {
  if (m_logger == nullptr) return;
  switch (level) {
    case LogLevel::kFatal:
      m_logger->LogFatal() << text.c_str();
      break;
    case LogLevel::kError:
      m_logger->LogError() << text.c_str();
      break;
    case LogLevel::kWarn:
      m_logger->LogWarn() << text.c_str();
      break;
    case LogLevel::kInfo:
      m_logger->LogInfo() << text.c_str();
      break;
    case LogLevel::kVerbose:
      m_logger->LogVerbose() << text.c_str();
      break;
    // Takes kDebug and any value without a case of its own.
    default:
      m_logger->LogDebug() << text.c_str();
      break;
  }
}

LogLevel to_log_level(std::string const& name) {
  static std::map<std::string, LogLevel> const levels{{"FATAL", LogLevel::kFatal},  {"ERROR", LogLevel::kError},
                                                      {"WARNING", LogLevel::kWarn}, {"INFO", LogLevel::kInfo},
                                                      {"DEBUG", LogLevel::kDebug},  {"VERBOSE", LogLevel::kVerbose}};
  // The match is case-sensitive, and an unknown name throws std::out_of_range.
  return levels.at(name);
}

}  // namespace em_log
}  // namespace ara::exec
