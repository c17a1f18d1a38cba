#include "ara/log/log_stream.h"

#include "ara/log/config.h"
#include "ara/log/log_manager.h"
#include "ara/log/log_stream_forward.h"
#include "ara/log/logger.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  LogStream::LogStream(LogLevel logLevel, Logger const& logger) noexcept
      : active{false},
        handle{0},
        contextId{logger.contextId},
        level{DltValidateLogLevel(logLevel)},
        registered{logger.registered.load()} {
    // This flavour asks the sinks with the level as given and starts with the valid one.
    Open(registered && adapter().IsLogLevelEnabled(contextId, logLevel),
         [&] { return adapter().LogStart(contextId, handle, level); });
  }

  void LogStream::MarkArgument() noexcept {}
  void LogStream::MarkFresh() noexcept {}
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
