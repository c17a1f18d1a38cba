#include <exception>

#include "ara/exec/exchange.h"
#include "ara/exec/function_group_state_notify.h"
#include "ara/exec/process_state_notify.h"
#include "client_common.h"

namespace ara::exec {
ORVA_FLAVOUR_NAMESPACE {
  namespace {

  Function_group_state_info to_event(Message_function_group_state_notification&& m) {
    return {std::move(m.function_group), std::move(m.state), m.number_1, m.number_2};
  }
  Process_state_info to_event(Message_process_state_notification&& m) {
    return {std::move(m.application_id),
            m.number_1,
            std::move(m.function_group_state),
            m.number_2,
            m.number_3,
            m.number_4,
            m.number_5,
            m.number_6};
  }

  bool wait(int fd, bool queued, int timeout_ms) { return queued || is_input_available(fd, timeout_ms, nullptr); }

  /// The oldest event; when none is queued, one read whose notifications are all queued
  /// before the first unreadable message among them is thrown.
  template <class Notification, class Event>
  Event take_event(int fd, std::deque<Event>& events) {
    if (events.empty()) {
      std::exception_ptr first_error;
      for (std::string const& message : read_messages(fd, nullptr)) {
        try {
          Notification notification;
          deserialize(message, notification);
          events.push_back(to_event(std::move(notification)));
        } catch (std::exception const&) {
          if (!first_error) first_error = std::current_exception();
        }
      }
      if (first_error) std::rethrow_exception(first_error);
    }
    Event event;
    if (!events.empty()) {
      event = std::move(events.front());
      events.pop_front();
    }
    return event;
  }

  void send_id(int fd, MessageId id, std::string const& name = {}) {
    send_message(fd, serialize_only_id(to_number(id)) + name, nullptr);
  }

  }  // namespace

  Function_group_state_notify::Function_group_state_notify()
      : m_fd{connect_logged("functiongroup_notification_client.0.sock", "Function_group_state_notify error: ")} {}
  Function_group_state_notify::~Function_group_state_notify() { close_client_socket(m_fd); }
  int Function_group_state_notify::get_fd() const { return m_fd; }
  bool Function_group_state_notify::is_event_waiting() { return wait(m_fd, !m_events.empty(), 0); }
  bool Function_group_state_notify::wait_for_event(int timeout_ms) { return wait(m_fd, !m_events.empty(), timeout_ms); }
  bool Function_group_state_notify::wait_for_event() { return wait(m_fd, !m_events.empty(), -1); }
  void Function_group_state_notify::request_event(std::string const& function_group) {
    send_id(m_fd, MessageId::kRequestFunctionGroupEvents, function_group);
  }
  void Function_group_state_notify::cancel_event_request(std::string const& function_group) {
    send_id(m_fd, MessageId::kCancelFunctionGroupEvents, function_group);
  }
  Function_group_state_info Function_group_state_notify::get_event() {
    return take_event<Message_function_group_state_notification>(m_fd, m_events);
  }

  Process_state_notify::Process_state_notify()
      : m_fd{connect_logged("process_notification_client.0.sock", "Process_state_notify error: ")} {}
  Process_state_notify::~Process_state_notify() { close_client_socket(m_fd); }
  int Process_state_notify::get_fd() const { return m_fd; }
  bool Process_state_notify::is_event_waiting() { return wait(m_fd, !m_events.empty(), 0); }
  bool Process_state_notify::wait_for_event(int timeout_ms) { return wait(m_fd, !m_events.empty(), timeout_ms); }
  bool Process_state_notify::wait_for_event() { return wait(m_fd, !m_events.empty(), -1); }
  void Process_state_notify::request_event() { send_id(m_fd, MessageId::kRequestProcessEvents); }
  void Process_state_notify::request_event(std::string const& name) {
    send_id(m_fd, MessageId::kRequestProcessEventsByName, name);
  }
  void Process_state_notify::cancel_event_request() { send_id(m_fd, MessageId::kCancelProcessEvents); }
  void Process_state_notify::get_all_processes() { send_id(m_fd, MessageId::kGetAllProcesses); }
  Process_state_info Process_state_notify::get_event() {
    return take_event<Message_process_state_notification>(m_fd, m_events);
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
