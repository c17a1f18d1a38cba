/*
 * Runs logging for the whole process: one start chooses the sinks and registers the application,
 * then contexts are made on request and kept by ID. Each path to a start ends in
 * initialize_locked, which needs start_mutex_ held and publishes initialized_ as its last step. A
 * context requested before any start triggers a console start of its own. Problems met on the way
 * are printed to stderr or kept in pending_report_ until a context can carry them. The fork
 * handlers take the library's locks before the process is copied and release them in reverse order
 * in parent and child.
 */
#include "ara/log/log_manager.h"

#include <pthread.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <system_error>

#include "ara/log/dlt_msg.h"
#include "ara/log/immortal.h"
#include "ara/log/json_file_parser.h"
#include "ara/log/stream_handles.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  namespace {

  std::mutex default_level_mutex;
  LogLevel default_level = LogLevel::kVerbose;

  void report(std::string const& text) {
    // Goes straight to stderr, because the problems told here arise while starting or while making
    // a context, when logging itself may not work.
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }

  bool is_directory(std::string const& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a directory passes; a path that is missing or
    // cannot be examined gives false.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  void shut_down_at_exit() { LogManager::GetInstance().Shutdown(); }

  /// Whether the log manager has been made; it is made under `birth_mutex`, so that a fork
  /// never copies it half made.
  std::atomic<bool> manager_made{false};
  std::mutex& birth_mutex() noexcept {
    static Immortal<std::mutex> mutex;
    return mutex.get();
  }
  LogManager& made_manager() noexcept {
    static Immortal<LogManager> instance;
    return instance.get();
  }

  // Registered when the library is loaded, before any thread can hold a lock of logging.
  void hold_for_fork() {
    // Stays locked until release_after_fork, so manager_made cannot change in between and both
    // handlers decide alike. With no manager yet, this lock alone is held.
    birth_mutex().lock();
    if (manager_made.load()) made_manager().HoldForFork();
  }
  void release_after_fork(bool child) {
    if (manager_made.load()) made_manager().ReleaseAfterFork(child);
    birth_mutex().unlock();
  }
  void release_in_parent() { release_after_fork(false); }
  void release_in_child() { release_after_fork(true); }
  [[maybe_unused]] bool const held_across_fork =
      ::pthread_atfork(hold_for_fork, release_in_parent, release_in_child) == 0;

  /// Set once the internal context exists: the exit unregisters it only then, rather than
  /// make (and register, or report) a context that nothing logged on.
  std::atomic<bool> internal_context_made{false};

  }  // namespace

  std::mutex& api_mutex() noexcept {
    static Immortal<std::mutex> mutex;
    return mutex.get();
  }

  LogManager& LogManager::GetInstance() noexcept {
    if (!manager_made.load(std::memory_order_acquire)) {
      // A thread that waited here while another made the manager finds the static already built
      // and merely stores true again.
      std::lock_guard<std::mutex> lock{birth_mutex()};
      made_manager();
      manager_made.store(true, std::memory_order_release);
    }
    return made_manager();
  }

  Logger& LogManager::InternalLogContext() noexcept {
    // The constructor of this logger registers it only if logging has started by then, and it runs
    // once; CreateLogContext therefore tries its fallback start before it logs here.
    static Immortal<Logger> internal{core::StringView{"LTIN"}, core::StringView{"logging API internal context"},
                                     LogLevel::kInfo};
    internal_context_made.store(true, std::memory_order_relaxed);
    return internal.get();
  }

  LogManager::LogManager() {
    // Runs under birth_mutex, before manager_made is set, so nothing called from this constructor
    // may use GetInstance, which would lock the same mutex again. InternalLogContext is ruled out
    // too, since its logger asks for the instance.
    std::atexit(shut_down_at_exit);
    Config_params params{"", "", LogLevel::kWarn, LogMode::kConsole, ""};
    std::lock_guard<std::mutex> lock{start_mutex_};
    // If GetConfigParams returns false the manager stays unstarted, and a later InitLogging or the
    // first context request starts it.
    if (GetConfigParams(params)) initialize_locked(params);
  }

  void LogManager::SetDefaultLogLevel(LogLevel level) noexcept {
    std::lock_guard<std::mutex> lock{default_level_mutex};
    default_level = DltValidateLogLevel(level);
  }

  LogLevel LogManager::GetDefaultLogLevel() noexcept {
    std::lock_guard<std::mutex> lock{default_level_mutex};
    return default_level;
  }

  void LogManager::Initialize(Config_params const& params) noexcept {
    std::lock_guard<std::mutex> lock{start_mutex_};
    try {
      initialize_locked(params);
    } catch (std::exception const& e) {
      report(std::string{"logging: start failed: "} + e.what());
    }
  }

  void LogManager::InitializeFromConfiguration(Config_params & params) noexcept {
    std::lock_guard<std::mutex> lock{start_mutex_};
    try {
      // The result is not looked at: the start goes ahead with params as they stand, so the
      // caller's values serve where the call changes nothing.
      GetConfigParams(params);
      initialize_locked(params);
    } catch (std::exception const& e) {
      report(std::string{"logging: start failed: "} + e.what());
    }
  }

  void LogManager::initialize_locked(Config_params const& params) {
    // The first successful start wins, and after Shutdown none can happen. Without start_mutex_
    // two threads could both pass this test and add their sinks twice.
    if (IsInitialized() || shut_down_.load()) return;
    // Sinks added before the start, such as a caller's own, lie below this count and survive a
    // start that fails.
    std::size_t const sinks_before = adapter_.SinkCount();
    std::string id = DltValidateId(params.application_id);
    std::string const description = DltValidateString(params.application_description, 80);
    LogMode const mode = DltValidateLogMode(params.log_mode);
    std::string const directory = DltValidateString(params.file_directory, 255);

    SetDefaultLogLevel(params.default_log_level);
    non_verbose_mode_.store(params.non_verbose_mode);
    if ((mode & LogMode::kRemote) != 0) {
      adapter_.CreateMurnel();
      adapter_.CreateLogcat();
    }
    adapter_.SetAppIdentifier(id);
    adapter_.Init();
    // A failure only clears this flag, so the remaining steps still run and one attempt can report
    // several problems.
    bool started = true;
    if ((mode & LogMode::kFile) != 0) {
      if (directory.empty()) {
        started = false;
        report("logging: [" + id + "] unable to log to file. No directory provided. ");
      } else if (!is_directory(directory)) {
        started = false;
        report("logging: [" + id + "] unable to log to file. Invalid directory path. ");
      } else {
        // With directory /var/log and ID ABCD the path is /var/log/ABCD.dlt.
        std::string file = directory + "/" + id + ".dlt";
        adapter_.CreateFile(file);
        if (!adapter_.InitFile(file)) {
          started = false;
          report("logging: [" + id + "] unable to init file log mode in DLT back-end!");
        }
      }
    }
    if ((mode & LogMode::kConsole) != 0) adapter_.CreateConsole();
    if (!params.ecu_id.empty()) adapter_.SetEcuId(params.ecu_id);
    if (!adapter_.RegisterApp(id, description)) {
      started = false;
      report("logging: [" + id + "] unable to register application to DLT back-end. Code: 0");
    }
    {
      std::lock_guard<std::mutex> lock{mutex_};
      // Kept for later instead of logged: this may run inside the constructor, and an internal
      // context made before initialized_ is set would stay unregistered. CreateLogContext delivers
      // the text.
      if (JsonFileParser::ErrorFlag) {
        report_pending_ = true;
        pending_report_ += JsonFileParser::ErrorMsg() + "\n";
      }
    }
    // Has to come before initialized_ is set: contexts register from then on, and the adapter
    // looks for a forced level only at registration.
    bool const forced = GetForcedLogLevels(id, adapter_.GetLogLevelList());
    {
      std::lock_guard<std::mutex> lock{mutex_};
      if (!forced) {
        report_pending_ = true;
        pending_report_ += JsonFileParser::ErrorMsg();
      }
      if (!params.context_id.empty()) {
        // Takes effect only if DefaultLogContext has not run yet, since that method keeps the
        // first logger it obtains.
        default_context_id_ = params.context_id;
        default_context_description_ = params.context_description;
      }
    }
    if (started) {
      // Pairs with the acquire in IsInitialized: a thread that sees true also sees the sinks and
      // settings written above.
      initialized_.store(true, std::memory_order_release);
    } else {
      adapter_.Discard(sinks_before);
    }
  }

  Logger& LogManager::CreateLogContext(core::StringView idView, core::StringView descriptionView,
                                       LogLevel level) noexcept {
    // Declared outside the try so that the last message can name it; still empty if the failure
    // came before validation.
    std::string id;
    // Once the process exits, late requests get the unregistered internal context.
    if (shut_down_.load()) return InternalLogContext();
    try {
      if (!IsInitialized()) {
        bool fell_back = false;
        {
          std::lock_guard<std::mutex> lock{start_mutex_};
          // Asked again under the lock, since another thread may have finished a start meanwhile.
          // fell_back becomes true only in the thread whose own start succeeded, so the message
          // below appears once.
          if (!IsInitialized() && !shut_down_.load()) {
            initialize_locked(Config_params{"XXXX",
                                            "Default app ID since application initialisation parameters are missing",
                                            LogLevel::kVerbose, LogMode::kConsole, "/tmp"});
            fell_back = IsInitialized();
          }
        }
        if (fell_back) {
          InternalLogContext().LogError()
              << (std::string{"Logging framework not initialized. Please provide dlt application manifest file "} +
                  "ara_DLT" + "_am" + ".json!" + "\n" +
                  "Logs are forwarded to console using default values for app parameters !")
                     .c_str();
        }
      }
      id = DltValidateId(std::string{idView.data(), idView.size()});
      std::string const description =
          DltValidateString(std::string{descriptionView.data(), descriptionView.size()}, 80);
      level = DltValidateLogLevel(level);
      // The test uses the validated ID, the form that keys the map. A request for LTIN ends on the
      // logger of XXXX and shares it with other requests for XXXX.
      if (id == "LTIN") {
        InternalLogContext().LogWarn() << ("Tried to register an internally reserved context ID [" + id +
                                           "]. Requested ID is changed to [XXXX]. Correct this in your code!")
                                              .c_str();
        id = "XXXX";
      }
      std::lock_guard<std::mutex> lock{mutex_};
      Logger* result = nullptr;
      // A known ID returns the logger made first; the description and level of the new request are
      // dropped.
      if (auto it = contexts_.find(id); it != contexts_.end()) {
        InternalLogContext().LogDebug() << ("Requested an already registered context ID - returning: " + id).c_str();
        result = it->second.get();
      } else if (!IsInitialized()) {
        InternalLogContext().LogError() << "Logging framework not initialized. Correct this in your code!";
        return InternalLogContext();
      } else {
        // The constructor does the registering. The logger is stored even if the back-end refuses
        // it, so a later request gets the same unregistered one. The map holds pointers, so
        // references handed out survive a rehash.
        auto logger = std::make_unique<Logger>(core::StringView{id}, core::StringView{description}, level);
        result = logger.get();
        contexts_.emplace(id, std::move(logger));
      }
      if (report_pending_) {
        InternalLogContext().LogDebug() << pending_report_.c_str();
        pending_report_.clear();
        report_pending_ = false;
      }
      return *result;
    } catch (std::system_error const& e) {
      report(std::string{"Caught system_error exception: "} + e.what() + ", " + e.code().category().name() + ":" +
             std::to_string(e.code().value()));
    } catch (std::bad_alloc const& e) {
      report(std::string{"Caught bad_alloc exception: "} + e.what());
    } catch (...) {
      report("Caught unexpected exception.");
    }
    InternalLogContext().LogFatal() << "Something went wrong in trying to create a logger context for the ID"
                                    << id.c_str() << ". As fallback the logging API internal context will be used.";
    return InternalLogContext();
  }

  Logger& LogManager::DefaultLogContext() noexcept {
    std::lock_guard<std::mutex> lock{default_context_mutex_};
    if (default_context_ == nullptr) {
      std::string id;
      std::string description;
      {
        std::lock_guard<std::mutex> start{start_mutex_};
        std::lock_guard<std::mutex> map{mutex_};
        // Copied so that both locks are dropped before CreateLogContext, which takes them itself;
        // a std::mutex cannot be locked twice by one thread.
        id = default_context_id_;
        description = default_context_description_;
      }
      // Kept for good, also when the request ended in the internal context. The default level is
      // read this once, so later changes to it do not reach this logger.
      default_context_ = &CreateLogContext(core::StringView{id}, core::StringView{description}, GetDefaultLogLevel());
    }
    return *default_context_;
  }

  // In the order in which logging nests them, so that taking them all waits only for
  // calls that finish on their own.
  void LogManager::HoldForFork() noexcept {
    api_mutex().lock();
    default_context_mutex_.lock();
    start_mutex_.lock();
    mutex_.lock();
    adapter_.HoldRegistrationForFork();
    hold_stream_handles();
    adapter_.HoldSinksForFork();
    default_level_mutex.lock();
  }

  void LogManager::ReleaseAfterFork(bool child) noexcept {
    if (child) {
      // Comes before the unlocking, so that the session and files are the child's own before a log
      // call can get through.
      renew_session_id();
      adapter_.AfterForkInChild();
    }
    default_level_mutex.unlock();
    adapter_.ReleaseSinksAfterFork();
    release_stream_handles();
    adapter_.ReleaseRegistrationAfterFork();
    mutex_.unlock();
    start_mutex_.unlock();
    default_context_mutex_.unlock();
    api_mutex().unlock();
  }

  void LogManager::Shutdown() noexcept {
    // Waits for a start in progress; initialize_locked tests shut_down_ under the same lock, so
    // none can follow.
    std::lock_guard<std::mutex> start{start_mutex_};
    if (shut_down_.exchange(true)) return;
    {
      std::lock_guard<std::mutex> lock{mutex_};
      for (auto& entry : contexts_)
        entry.second->UnregisterFromDlt();
      if (internal_context_made.load(std::memory_order_relaxed)) InternalLogContext().UnregisterFromDlt();
    }
    // Stream destructors finish their messages under this mutex, so holding it waits for one in
    // progress and keeps others out while the sinks close.
    std::lock_guard<Adaptive_mutex> handles{stream_handle_mutex()};
    adapter_.Close();
  }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
