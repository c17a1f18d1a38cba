#pragma once
/// The process-wide core of the logging library: it owns the output adapter and every
/// logging context, starts logging, and reports its own problems on the internal context
/// "LTIN". It is made on first use and never destroyed; at exit it unregisters the
/// contexts and closes the sinks once, after which messages are dropped.
///
/// Locks, always taken in this order: the API lock (InitLogging, CreateLogger), the
/// default-context lock, the start lock (every start and the reading of the
/// configuration), the manager lock (the context map), the stream-handle lock.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ara/log/config.h"
#include "ara/log/logger.h"
#include "ara/log/output_adapter.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  class LogManager {
   public:
    static LogManager& GetInstance() noexcept;
    /// The logging library's own context "LTIN", at level Info.
    static Logger& InternalLogContext() noexcept;

    /// Starts logging, unless it has started; the start is complete before it counts.
    void Initialize(Config_params const& params) noexcept;
    Logger& CreateLogContext(core::StringView id, core::StringView description, LogLevel level) noexcept;
    Logger& DefaultLogContext() noexcept;
    bool IsInitialized() const noexcept { return initialized_.load(std::memory_order_acquire); }
    static void SetDefaultLogLevel(LogLevel level) noexcept;
    static LogLevel GetDefaultLogLevel() noexcept;
    bool IsTraceStatusEnabled() const noexcept { return trace_status_enabled_; }
    bool IsNonVerboseModeEnabled() const noexcept { return non_verbose_mode_.load(std::memory_order_relaxed); }
    OutputAdapter& GetOutputAdapter() noexcept { return adapter_; }

    /// Reads the configuration file into `params` and starts with them, as one step.
    void InitializeFromConfiguration(Config_params& params) noexcept;
    /// Unregisters every context and closes the sinks; at process exit.
    void Shutdown() noexcept;
    /// Around fork: every lock of the library is taken before, so that no thread is inside
    /// logging while the process is copied, and given back after, in parent and child. The
    /// child then starts its own session and its own descriptors.
    void HoldForFork() noexcept;
    void ReleaseAfterFork(bool child) noexcept;

    LogManager();
    LogManager(LogManager const&) = delete;
    LogManager& operator=(LogManager const&) = delete;

   private:
    void initialize_locked(Config_params const& params);

    bool trace_status_enabled_{true};
    std::atomic<bool> non_verbose_mode_{false};
    OutputAdapter adapter_;
    std::atomic<bool> initialized_{false};
    std::atomic<bool> shut_down_{false};
    Logger* default_context_{nullptr};
    std::mutex default_context_mutex_;
    std::mutex start_mutex_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<Logger>> contexts_;
    std::string default_context_id_{"DFLT"};
    std::string default_context_description_{"default application context"};
    bool report_pending_{false};
    std::string pending_report_;
  };

  /// Serialises InitLogging and CreateLogger. Taken only once the log manager exists, so
  /// that its fork handlers are in place before anyone holds it.
  std::mutex& api_mutex() noexcept;
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
