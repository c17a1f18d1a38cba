#pragma once
/// Recovery actions, over "recovery_action_client.0.sock": restart or stop a process
/// instance, reset the platform. Each call blocks its caller for its exchange and throws
/// the exchange's exceptions (exchange.h). Calls on one object run one at a time, whichever
/// thread makes them, and each takes only the answer that came after its request. A call
/// whose answer cannot be paired with it any more (a time-out, a cut request, a reply that
/// answers nothing asked) ends the connection, and the next call connects again. A call
/// that finds the connection closed by the manager before it took the request (a restart)
/// connects again and sends the request once more itself.

#include <cstdint>
#include <memory>
#include <string>

#include "tovo/core/flavour.h"

namespace ara::exec {
namespace detail {
class Client_connection;
}

ORVA_FLAVOUR_NAMESPACE {
  class Recovery_action_client_interface {
   public:
    virtual ~Recovery_action_client_interface() = default;
    virtual void restart_instance(std::string const& instance) = 0;
    virtual void stop_instance(std::string const& instance) = 0;
    virtual void reset_platform(int timeout_ms) = 0;

   protected:
    Recovery_action_client_interface() = default;
    Recovery_action_client_interface(Recovery_action_client_interface const&) = default;
    Recovery_action_client_interface& operator=(Recovery_action_client_interface const&) = default;
  };

  class Recovery_action_client : public Recovery_action_client_interface {
   public:
    /// Connects, waiting at most 10 s for the manager to take the connection; a failed
    /// connection throws (std::system_error is logged first).
    Recovery_action_client();
    ~Recovery_action_client() override;
    Recovery_action_client(Recovery_action_client const&) = delete;
    Recovery_action_client& operator=(Recovery_action_client const&) = delete;

    /// Waits up to 10 s for the acknowledgement. A name with white space between other
    /// characters throws Execution_manager_invalid_arguments_error and sends nothing; a
    /// manager that closes the connection without an answer throws
    /// Execution_manager_closed_error.
    void restart_instance(std::string const& instance) override;
    void stop_instance(std::string const& instance) override;
    /// Waits up to `timeout_ms` for the acknowledgement; a negative `timeout_ms` waits
    /// without limit. A manager that closes the connection meanwhile counts as done, since
    /// it may be resetting.
    void reset_platform(int timeout_ms) override;

   private:
    std::int32_t m_fd{-1};  // the connection's descriptor; -1 while there is none
    std::shared_ptr<detail::Client_connection> m_connection;
  };
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
