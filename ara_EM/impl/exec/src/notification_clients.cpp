/*
 * Lets a process subscribe to state changes of function groups and processes and take them one by
 * one. Requests go out as an id with an optional name and wait for no reply. Incoming
 * notifications are read in batches, turned into events and kept in a queue per client, which both
 * the waiting and the taking methods consult before the socket. The two clients differ only in
 * socket, message ids and message type; shared helpers do the work. A lost connection is not
 * replaced, so a caller needs a new client and new subscriptions.
 */
#include <sys/socket.h>

#include <cerrno>
#include <exception>

#include "ara/exec/exchange.h"
#include "ara/exec/function_group_state_notify.h"
#include "ara/exec/io/io_wrapper.h"
#include "ara/exec/process_state_notify.h"
#include "client_common.h"

namespace ara::exec {
ORVA_FLAVOUR_NAMESPACE {
  namespace {

  // The overloads let take_event serve both clients: the message type picks the conversion. The
  // strings are moved, so the message is used up.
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

  /// Whether a byte waits to be read on `fd` (not the end of the stream); a signal does not
  /// end the look.
  bool bytes_wait(int fd) {
    char byte = 0;
    ssize_t result = 0;
    do {
      // MSG_PEEK leaves the byte in the stream for the read in take_event, and MSG_DONTWAIT keeps
      // an empty socket from blocking the caller.
      result = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (result < 0 && errno == EINTR);
    // 0 is the end of the stream and a negative result means nothing could be read; both count as
    // no byte.
    return result > 0;
  }

  /// A manager that closed the connection may have sent notifications first: they are
  /// delivered before the hang-up is reported.
  bool wait(detail::Client_connection const& connection, bool queued, int timeout_ms) {
    // One read can queue several events and leave the socket empty. Polling it then would time
    // out, or report a hang-up, while events are still to be taken.
    if (queued) return true;
    int const fd = connection.fd();
    try {
      return is_input_available(fd, timeout_ms, nullptr);
    } catch (Execution_manager_internal_error const&) {
      // Once the last byte is read this look fails too, and the hang-up reaches the caller. That
      // ends a loop of waiting and taking.
      if (fd >= 0 && bytes_wait(fd)) return true;
      throw;
    }
  }

  /// The oldest event; when none is queued, one read whose notifications are all queued
  /// before the first unreadable message among them is thrown.
  template <class Notification, class Event>
  Event take_event(detail::Client_connection& connection, std::deque<Event>& events) {
    if (events.empty()) {
      std::exception_ptr first_error;
      io::Io_wrapper io;
      for (std::string const& message : read_available(connection.fd(), io, connection.input()).messages) {
        try {
          Notification notification;
          deserialize(message, notification);
          events.push_back(to_event(std::move(notification)));
        } catch (std::exception const&) {
          // The loop goes on after a bad message so that the good ones around it are not lost.
          // With A, an unreadable one and B in one read, the first call throws, the second gives A
          // and the third B.
          if (!first_error) first_error = std::current_exception();
        }
      }
      if (first_error) std::rethrow_exception(first_error);
    }
    // Stays as default-built when the read brought no message: the caller then gets the
    // placeholder record, such as INVALID-APPLICATION-ID, and no exception.
    Event event;
    if (!events.empty()) {
      event = std::move(events.front());
      events.pop_front();
    }
    return event;
  }

  // The name follows the id line directly: FG1 with id 5000 goes out as "5000", a line feed and
  // "FG1". An empty name leaves the id line alone. A name with a NUL inside is refused by send_on,
  // since NUL ends a message.
  void send_id(detail::Client_connection& connection, MessageId id, std::string const& name = {}) {
    detail::send_on(connection, serialize_only_id(to_number(id)) + name);
  }

  /// A lost connection ends: the manager keeps the subscriptions of a connection, so a new
  /// one would silently have none.
  constexpr auto kNoReconnection = detail::Client_connection::After_loss::fail;

  }  // namespace

  Function_group_state_notify::Function_group_state_notify()
      : m_connection{connect_logged("functiongroup_notification_client.0.sock",
                                    "Function_group_state_notify error: ", kNoReconnection)} {
    m_fd = m_connection->fd();
  }
  Function_group_state_notify::~Function_group_state_notify() = default;
  int Function_group_state_notify::get_fd() const { return m_fd; }
  bool Function_group_state_notify::is_event_waiting() { return wait(*m_connection, !m_events.empty(), 0); }
  bool Function_group_state_notify::wait_for_event(int timeout_ms) {
    return wait(*m_connection, !m_events.empty(), timeout_ms);
  }
  bool Function_group_state_notify::wait_for_event() { return wait(*m_connection, !m_events.empty(), -1); }
  void Function_group_state_notify::request_event(std::string const& function_group) {
    send_id(*m_connection, MessageId::kRequestFunctionGroupEvents, function_group);
  }
  void Function_group_state_notify::cancel_event_request(std::string const& function_group) {
    send_id(*m_connection, MessageId::kCancelFunctionGroupEvents, function_group);
  }
  Function_group_state_info Function_group_state_notify::get_event() {
    return take_event<Message_function_group_state_notification>(*m_connection, m_events);
  }

  Process_state_notify::Process_state_notify()
      : m_connection{
            connect_logged("process_notification_client.0.sock", "Process_state_notify error: ", kNoReconnection)} {
    m_fd = m_connection->fd();
  }
  Process_state_notify::~Process_state_notify() = default;
  int Process_state_notify::get_fd() const { return m_fd; }
  bool Process_state_notify::is_event_waiting() { return wait(*m_connection, !m_events.empty(), 0); }
  bool Process_state_notify::wait_for_event(int timeout_ms) {
    return wait(*m_connection, !m_events.empty(), timeout_ms);
  }
  bool Process_state_notify::wait_for_event() { return wait(*m_connection, !m_events.empty(), -1); }
  void Process_state_notify::request_event() { send_id(*m_connection, MessageId::kRequestProcessEvents); }
  void Process_state_notify::request_event(std::string const& name) {
    // Has an id of its own, so an empty name here is not the same request as the overload without
    // a name.
    send_id(*m_connection, MessageId::kRequestProcessEventsByName, name);
  }
  void Process_state_notify::cancel_event_request() { send_id(*m_connection, MessageId::kCancelProcessEvents); }
  void Process_state_notify::get_all_processes() { send_id(*m_connection, MessageId::kGetAllProcesses); }
  Process_state_info Process_state_notify::get_event() {
    return take_event<Message_process_state_notification>(*m_connection, m_events);
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
