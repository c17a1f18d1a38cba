#include "tovo/kiv/ipc/qnxmp/map_error.h"

#include <array>

namespace tovo::kiv::ipc::qnxmp {

namespace {
using A = Acceptor_error;
// Indexed by the wrapper's values 0 to 19; every other value is a failure.
constexpr std::array<A, 20> table{
    A::not_permitted,     // permission_denied
    A::address_in_use,    // name_in_use
    A::failed,            // no_such_name
    A::failed,            // no_such_process
    A::failed,            // peer_gone
    A::out_of_resources,  // io_error
    A::failed,            // channel_closed
    A::failed,            // message_too_big
    A::failed,            // bad_receive_id
    A::failed,            // bad_channel_id
    A::failed,            // interrupted
    A::out_of_resources,  // try_again
    A::not_permitted,     // out_of_memory
    A::failed,            // name_not_permitted
    A::invalid_address,   // bad_address
    A::out_of_resources,  // too_many_channels
    A::failed,            // busy
    A::out_of_resources,  // connection_lost
    A::failed,            // timed_out
    A::out_of_resources,  // too_many_connections
};
}  // namespace

Acceptor_error map_error(Qnx_os_wrapper_error const& error) noexcept {
  auto const index = static_cast<std::size_t>(error);
  return index < table.size() ? table[index] : A::failed;
}

}  // namespace tovo::kiv::ipc::qnxmp
