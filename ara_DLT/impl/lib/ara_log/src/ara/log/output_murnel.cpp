/*
 * Puts one flag, `closed_`, between the logger and the murnel library. close() and retire() set it
 * under the sink mutex; from then on contexts, level queries and finished messages no longer reach
 * the library, while set-up calls such as init() are passed on without a look at the flag.
 * Messages leave through log_finish(), which gets the encoded bytes from finish_and_emit().
 */
#include "ara/log/output_murnel.h"

#include "murnel/murnel.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  OutputMurnel::~OutputMurnel() { close(); }

  void OutputMurnel::close() {
    std::lock_guard<Adaptive_mutex> lock{sink_mutex()};
    // exchange() gives back the earlier value, so a second close(), or the destructor after
    // retire(), returns before it can end the relay.
    if (closed_.exchange(true)) return;
    murnel::unregister_app();
    murnel::exit();
  }

  void OutputMurnel::retire() {
    std::lock_guard<Adaptive_mutex> lock{sink_mutex()};
    closed_.store(true);
  }

  bool OutputMurnel::register_app(std::string const& appId, std::string const& description) {
    std::lock_guard<Adaptive_mutex> lock{sink_mutex()};
    set_app_id_locked(appId);
    return murnel::register_app(appId.c_str(), description.c_str());
  }

  bool OutputMurnel::register_context(std::uint32_t contextId, std::string const& idText,
                                      std::string const& description, LogLevel const& level) {
    if (closed_.load()) return false;
    return murnel::register_context(contextId, idText.c_str(), description.c_str(), static_cast<unsigned char>(level));
  }

  void OutputMurnel::unregister_context(std::uint32_t contextId) {
    if (!closed_.load()) murnel::unregister_context(contextId);
  }

  bool OutputMurnel::is_log_level_enabled(std::uint32_t const& contextId, LogLevel const& level) const {
    // The flag is tested first, so a closed sink answers false without asking the library.
    return !closed_.load(std::memory_order_relaxed) &&
           murnel::is_log_level_enabled(contextId, static_cast<unsigned char>(level));
  }

  void OutputMurnel::set_app_identifier(std::string const& appId) { murnel::set_app_identifier(appId); }
  void OutputMurnel::init() { murnel::init(); }
  bool OutputMurnel::init_file(std::string /*path*/) { return true; }
  bool OutputMurnel::enable_local_print() { return false; }
  void OutputMurnel::disable_remote() { murnel::disable_remote(); }

  void OutputMurnel::log_finish(std::uint32_t const& handle) {
    finish_and_emit(handle, [this](Dlt_msg& message) {
      // A message finished after the sink was closed is dropped at this point.
      if (closed_.load(std::memory_order_relaxed)) return;
      auto const& bytes = message.get_dlt_msg_buffer();
      murnel::log_encoded_message(bytes, static_cast<unsigned short>(bytes.size()));
    });
  }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
