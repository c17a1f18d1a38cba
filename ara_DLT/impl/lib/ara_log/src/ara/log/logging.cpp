/*
 * The free functions an application calls, each passing on to the one LogManager. InitLogging and
 * CreateLogger run one at a time under api_mutex, while the Log functions open a stream on the
 * default context. The first use of that context creates it, and with it a console start if
 * logging has not started.
 */
#include "ara/log/logging.h"

#include "ara/log/config.h"
#include "ara/log/log_manager.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  // The texts come by value, as the interface declares them.
  // NOLINTBEGIN(performance-unnecessary-value-param)
  void InitLogging(std::string appId, std::string appDescription, LogLevel appDefLogLevel, LogMode logMode,
                   std::string directoryPath) noexcept {
    try {
      // Validated before any lock is taken; running out of memory here leaves the manager
      // untouched.
      Config_params params{DltValidateId(appId), DltValidateString(appDescription, 80),
                           DltValidateLogLevel(appDefLogLevel), DltValidateLogMode(logMode),
                           DltValidateString(directoryPath, 255)};
      auto& manager = LogManager::GetInstance();
      std::lock_guard<std::mutex> lock{api_mutex()};
      manager.InitializeFromConfiguration(params);
    } catch (std::exception const&) {
      // Without memory for the parameters logging stays as it is.
    }
  }

  Logger& CreateLogger(std::string ctxId, std::string ctxDescription) noexcept {
    auto& manager = LogManager::GetInstance();
    std::lock_guard<std::mutex> lock{api_mutex()};
    // Passing c_str makes the view end at the first zero byte, even if the string holds more.
    return manager.CreateLogContext(core::StringView{ctxId.c_str()}, core::StringView{ctxDescription.c_str()},
                                    LogManager::GetDefaultLogLevel());
  }
  // NOLINTEND(performance-unnecessary-value-param)

  Logger& CreateLogger(core::StringView ctxId, core::StringView ctxDescription, LogLevel ctxDefLogLevel) noexcept {
    auto& manager = LogManager::GetInstance();
    std::lock_guard<std::mutex> lock{api_mutex()};
    auto const default_level = LogManager::GetDefaultLogLevel();
    // Lower numbers are more severe, so the default acts as a ceiling: with a default of Warn (3),
    // a request for Debug (5) becomes Warn, while Error (2) stays. The manager may still start
    // logging inside the call below, after this default was read.
    LogLevel const level = static_cast<std::uint8_t>(ctxDefLogLevel) <= static_cast<std::uint8_t>(default_level)
                               ? ctxDefLogLevel
                               : default_level;
    return manager.CreateLogContext(ctxId, ctxDescription, level);
  }

  bool IsLogEnabled(LogLevel logLevel) noexcept {
    return LogManager::GetInstance().DefaultLogContext().IsLogEnabled(DltValidateLogLevel(logLevel));
  }

  namespace {
  LogStream on_default_context(LogLevel level) noexcept {
    return LogStream{level, LogManager::GetInstance().DefaultLogContext()};
  }
  }  // namespace

  LogStream LogFatal() noexcept { return on_default_context(LogLevel::kFatal); }
  LogStream LogError() noexcept { return on_default_context(LogLevel::kError); }
  LogStream LogWarn() noexcept { return on_default_context(LogLevel::kWarn); }
  LogStream LogInfo() noexcept { return on_default_context(LogLevel::kInfo); }
  LogStream LogDebug() noexcept { return on_default_context(LogLevel::kDebug); }
  LogStream LogVerbose() noexcept { return on_default_context(LogLevel::kVerbose); }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
