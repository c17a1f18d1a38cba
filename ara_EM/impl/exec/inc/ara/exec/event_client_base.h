#pragma once
/// The root of the notification clients: a connection on which the execution manager sends
/// notifications unsolicited, and a queue of those received but not yet taken. Wait on
/// get_fd() with your own event loop, or with wait_for_event, then take events with
/// get_event. Calls on one object must not overlap. A subscription request that goes out
/// only in part shuts the connection down (the manager would read the rest glued to the
/// next request): every later call fails, and get_fd() stays valid until destruction.

#include "tovo/core/flavour.h"

namespace ara::exec {
namespace detail {
class Client_connection;
}

ORVA_FLAVOUR_NAMESPACE {
  class Event_client_base {
   public:
    virtual ~Event_client_base() = default;
    /// The connected descriptor, for the caller's own poll or select.
    virtual int get_fd() const = 0;
    /// True when an event is queued or input is readable now.
    virtual bool is_event_waiting() = 0;
    /// True when an event is queued or input arrives within `timeout_ms`. What the manager
    /// sent before it closed the connection is readable first; once it is all taken, a
    /// closed connection throws Execution_manager_internal_error "poll() returned POLLHUP".
    virtual bool wait_for_event(int timeout_ms) = 0;
    /// As above, without limit.
    virtual bool wait_for_event() = 0;

   protected:
    Event_client_base() = default;
    Event_client_base(Event_client_base const&) = default;
    Event_client_base& operator=(Event_client_base const&) = default;
  };
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
