/*
 * Each call builds a LogStream on this logger and returns it by value. Whether a message is opened
 * is decided in the LogStream constructor, so these methods test nothing themselves.
 */
#include "ara/log/logger.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  LogStream Logger::LogFatal() noexcept { return LogStream{LogLevel::kFatal, *this}; }
  LogStream Logger::LogError() noexcept { return LogStream{LogLevel::kError, *this}; }
  LogStream Logger::LogWarn() noexcept { return LogStream{LogLevel::kWarn, *this}; }
  LogStream Logger::LogInfo() noexcept { return LogStream{LogLevel::kInfo, *this}; }
  LogStream Logger::LogDebug() noexcept { return LogStream{LogLevel::kDebug, *this}; }
  LogStream Logger::LogVerbose() noexcept { return LogStream{LogLevel::kVerbose, *this}; }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
