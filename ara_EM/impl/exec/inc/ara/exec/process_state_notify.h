#pragma once
/// Notifications of process state changes, over "process_notification_client.0.sock".
/// Subscriptions are sent without waiting for an answer; failures of sending, waiting and
/// reading are the transport's exceptions (transport.h) and leave the client usable.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "ara/exec/event_client_base.h"

namespace ara::exec {

/// One process state change, as the execution manager sent it.
struct Process_state_info {
  std::string application_id{"INVALID-APPLICATION-ID"};
  std::int32_t number_1{0};
  std::string function_group_state{"INVALID-FUNCTION-GROUP-STATE"};
  std::int32_t number_2{0xFFFF};
  std::uint32_t number_3{0};
  std::uint32_t number_4{0};
  std::int64_t number_5{0};
  std::int64_t number_6{0};
};

ORVA_FLAVOUR_NAMESPACE {
  class Process_state_notify_interface : public Event_client_base {
   public:
    virtual void request_event() = 0;
    virtual void request_event(std::string const& name) = 0;
    virtual void cancel_event_request() = 0;
    virtual void get_all_processes() = 0;
    virtual Process_state_info get_event() = 0;
  };

  class Process_state_notify : public Process_state_notify_interface {
   public:
    /// Connects; a failed connection throws (std::system_error is logged first).
    Process_state_notify();
    ~Process_state_notify() override;
    Process_state_notify(Process_state_notify const&) = delete;
    Process_state_notify& operator=(Process_state_notify const&) = delete;

    int get_fd() const override;
    bool is_event_waiting() override;
    bool wait_for_event(int timeout_ms) override;
    bool wait_for_event() override;
    void request_event() override;
    void request_event(std::string const& name) override;
    void cancel_event_request() override;
    /// Asks the manager to announce every process; no answer is read.
    void get_all_processes() override;
    /// As Function_group_state_notify::get_event.
    Process_state_info get_event() override;

   private:
    std::int32_t m_fd{-1};  // the connection's descriptor; -1 while there is none
    std::shared_ptr<detail::Client_connection> m_connection;
    std::deque<Process_state_info> m_events;
  };
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
