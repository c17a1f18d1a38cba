#pragma once
/// Notifications of function-group state changes, over "functiongroup_notification_client.0.sock".
/// Subscriptions are sent without waiting for an answer; failures of sending, waiting and
/// reading are the transport's exceptions (transport.h) and leave the client usable.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "ara/exec/event_client_base.h"

namespace ara::exec {

/// One function-group state change, as the execution manager sent it.
struct Function_group_state_info {
  std::string function_group{"INVALID-FUNCTION-GROUP-ID"};
  std::string state{"INVALID-FUNCTION-GROUP-STATE"};
  std::int32_t number_1{0};
  std::uint32_t number_2{0};
};

ORVA_FLAVOUR_NAMESPACE {
  class Function_group_state_notify_interface : public Event_client_base {
   public:
    virtual void request_event(std::string const& function_group) = 0;
    virtual void cancel_event_request(std::string const& function_group) = 0;
    virtual Function_group_state_info get_event() = 0;
  };

  class Function_group_state_notify : public Function_group_state_notify_interface {
   public:
    /// Connects; a failed connection throws (std::system_error is logged first).
    Function_group_state_notify();
    ~Function_group_state_notify() override;
    Function_group_state_notify(Function_group_state_notify const&) = delete;
    Function_group_state_notify& operator=(Function_group_state_notify const&) = delete;

    int get_fd() const override;
    bool is_event_waiting() override;
    bool wait_for_event(int timeout_ms) override;
    bool wait_for_event() override;
    void request_event(std::string const& function_group) override;
    void cancel_event_request(std::string const& function_group) override;
    /// The oldest event, reading the socket once when none is queued; the record's defaults
    /// when none is available. All notifications of a read are queued before the first
    /// unreadable one among them is thrown. The socket is non-blocking: wait first.
    Function_group_state_info get_event() override;

   private:
    std::int32_t m_fd{-1};  // the connection's descriptor; -1 while there is none
    std::shared_ptr<detail::Client_connection> m_connection;
    std::deque<Function_group_state_info> m_events;
  };
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
