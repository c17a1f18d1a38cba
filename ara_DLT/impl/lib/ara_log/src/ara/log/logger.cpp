/*
 * Ties a logger's life to its context in the sinks: the constructor registers it, and the
 * destructor or UnregisterFromDlt, whichever comes first, takes it out. The atomic registered flag
 * records whether there is anything to undo, and a logger that failed to register stays usable as
 * an object.
 */
#include "ara/log/logger.h"

#include <cstdio>
#include <cstring>
#include <iostream>

#include "ara/log/config.h"
#include "ara/log/log_manager.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  Logger::Logger(core::StringView ctxId, core::StringView ctxDescription, LogLevel ctxDefLogLevel) noexcept
      : registered{false}, contextId{0} {
    try {
      std::string const id = DltValidateId(std::string{ctxId.data(), ctxId.size()});
      std::string const description = DltValidateString(std::string{ctxDescription.data(), ctxDescription.size()}, 80);
      LogLevel const level = DltValidateLogLevel(ctxDefLogLevel);
      // The ID's bytes themselves become the number: AB fills the first two bytes and the rest
      // stay zero from the initialiser. Longer IDs are cut to the size of contextId.
      std::memcpy(&contextId, id.data(), std::min<std::size_t>(id.size(), sizeof contextId));
      auto& manager = LogManager::GetInstance();
      if (manager.IsInitialized()) {
        if (manager.GetOutputAdapter().RegisterContext(contextId, id, description, level)) {
          registered.store(true);
        } else {
          std::fprintf(stderr, "logging: unable to register context [%s] to DLT back-end.\n", id.c_str());
        }
      } else {
        std::printf("logging: unable to register context [%s] to DLT back-end. Logging framework not initialized.\n",
                    id.c_str());
        std::fflush(stdout);
      }
    } catch (std::exception const&) {
      registered.store(false);
    }
  }

  Logger::~Logger() noexcept {
    if (registered.load()) LogManager::GetInstance().GetOutputAdapter().UnregisterContext(contextId);
  }

  void Logger::UnregisterFromDlt() noexcept {
    // exchange lets one caller through, so a repeated call or the later destructor does not
    // unregister again.
    if (registered.exchange(false)) LogManager::GetInstance().GetOutputAdapter().UnregisterContext(contextId);
  }

  bool Logger::IsLogEnabled(LogLevel logLevel) const noexcept {
    return LogManager::GetInstance().GetOutputAdapter().IsLogLevelEnabled(contextId, DltValidateLogLevel(logLevel));
  }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
