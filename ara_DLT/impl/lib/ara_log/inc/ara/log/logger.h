#pragma once
/// ara::log::Logger: one logging context, named by an id of up to four characters.
///
/// Loggers are made and owned by the logging library (CreateLogger) and live until the
/// process exits; callers hold references and never copy or delete them. Every operation
/// may be called from any thread and never throws.

#include <atomic>
#include <cstdint>

#include "ara/core/string_view.h"
#include "ara/log/common.h"
#include "ara/log/log_stream.h"
#include "tovo/core/flavour.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  class Logger {
   public:
    /// Registers the context with the sinks when logging is started; an id longer than four
    /// characters is cut, an empty one becomes "XXXX". Called by the logging library only.
    Logger(core::StringView ctxId, core::StringView ctxDescription, LogLevel ctxDefLogLevel) noexcept;
    /// Unregisters the context if it is still registered.
    ~Logger() noexcept;  // NOLINT(performance-trivially-destructible): an exported entry point in every library
    Logger(Logger const&) = delete;
    Logger& operator=(Logger const&) = delete;

    /// Unregisters the context from the sinks; later messages on it are dropped.
    void UnregisterFromDlt() noexcept;

    /// Whether a message of this level on this context would reach some sink.
    bool IsLogEnabled(LogLevel logLevel) const noexcept;

#if ORVA_FLAVOUR_20_11
    /// Whether the application's configuration asks for non-verbose messages.
    bool IsNonVerboseModeEnabled() const noexcept;

    /// A message at the named level on this context, finished when the stream is destroyed.
    LogStream LogFatal() const noexcept;
    LogStream LogError() const noexcept;
    LogStream LogWarn() const noexcept;
    LogStream LogInfo() const noexcept;
    LogStream LogDebug() const noexcept;
    LogStream LogVerbose() const noexcept;
    /// A message at any level; a value above Verbose means Verbose.
    LogStream WithLevel(LogLevel logLevel) const noexcept;
#else
    LogStream LogFatal() noexcept;
    LogStream LogError() noexcept;
    LogStream LogWarn() noexcept;
    LogStream LogInfo() noexcept;
    LogStream LogDebug() noexcept;
    LogStream LogVerbose() noexcept;
#endif

   private:
    friend class LogStream;

    std::atomic<bool> registered;
    std::uint32_t contextId;
  };
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
