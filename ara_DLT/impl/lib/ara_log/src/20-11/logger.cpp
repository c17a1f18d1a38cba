/*
 * Opens streams on this context at a fixed or a chosen level and leaves the enabled test to the
 * LogStream constructor. The non-verbose setting is read from the LogManager singleton, so it is
 * shared by all loggers.
 */
#include "ara/log/logger.h"

#include "ara/log/config.h"
#include "ara/log/log_manager.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  bool Logger::IsNonVerboseModeEnabled() const noexcept { return LogManager::GetInstance().IsNonVerboseModeEnabled(); }

  LogStream Logger::LogFatal() const noexcept { return LogStream{LogLevel::kFatal, *this}; }
  LogStream Logger::LogError() const noexcept { return LogStream{LogLevel::kError, *this}; }
  LogStream Logger::LogWarn() const noexcept { return LogStream{LogLevel::kWarn, *this}; }
  LogStream Logger::LogInfo() const noexcept { return LogStream{LogLevel::kInfo, *this}; }
  LogStream Logger::LogDebug() const noexcept { return LogStream{LogLevel::kDebug, *this}; }
  LogStream Logger::LogVerbose() const noexcept { return LogStream{LogLevel::kVerbose, *this}; }
  LogStream Logger::WithLevel(LogLevel logLevel) const noexcept {
    // A value above Verbose, such as 9, becomes Verbose before the stream is built.
    return LogStream{DltValidateLogLevel(logLevel), *this};
  }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
