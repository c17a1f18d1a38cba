#pragma once
/// The entry points of ara::log: starting logging, making contexts, and messages on the
/// application's default context.
///
/// Logging starts from the application's configuration file ("ara_DLT_am.json" in the
/// working directory, or the file that TALV_ORVA_DLT_APP_CONFIG_FILE names) when it can be
/// read, else from InitLogging, else by itself on the console when the first context is made.
/// The first start that succeeds holds for the life of the process.
///
/// Every function may be called from any thread, also while the process exits, and never
/// throws. Logging ends when the process exits: every message finished before then is in
/// the DLT file, later ones are dropped. The file sink writes its records through a buffer
/// of 32 KiB, so a crash loses the records still in that buffer, at most the last 32 KiB.

#include <string>

#include "ara/core/string_view.h"
#include "ara/log/common.h"
#include "ara/log/log_stream.h"
#include "ara/log/logger.h"
#include "tovo/core/flavour.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  /// Starts logging with these values, unless the configuration file overrides them or
  /// logging has already started. `directoryPath` is the folder of the DLT file
  /// "<appId>.dlt" in file mode.
  void InitLogging(std::string appId, std::string appDescription, LogLevel appDefLogLevel, LogMode logMode,
                   std::string directoryPath) noexcept;

  /// The context for `ctxId` (its first four characters), made at the default level on first
  /// request; later requests for the same id return the same context unchanged.
  Logger& CreateLogger(std::string ctxId, std::string ctxDescription) noexcept;
  /// The same, at the lower of `ctxDefLogLevel` and the application's default level.
  Logger& CreateLogger(core::StringView ctxId, core::StringView ctxDescription, LogLevel ctxDefLogLevel) noexcept;

  /// Whether the application's default context logs at this level.
  bool IsLogEnabled(LogLevel logLevel) noexcept;

  /// A message on the application's default context.
  LogStream LogFatal() noexcept;
  LogStream LogError() noexcept;
  LogStream LogWarn() noexcept;
  LogStream LogInfo() noexcept;
  LogStream LogDebug() noexcept;
  LogStream LogVerbose() noexcept;
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
