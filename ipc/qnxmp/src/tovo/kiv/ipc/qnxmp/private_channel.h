#pragma once
// The private receive channel of one side of a connection, under a name of its own.

#include <memory>
#include <string>
#include <utility>

#include "tovo/core/result.h"
#include "tovo/kiv/ipc/qnxmp/qnx_os_wrapper.h"
#include "tovo/kiv/ipc/qnxmp/qnxmp_uuid.h"

namespace tovo::kiv::ipc::qnxmp {

/// Attaches a receive channel under the next name of `names` for `base` and `kind`, and says
/// which. A name that is in use already (a process of the same id in another namespace, or a
/// stranger who took it) is passed over for the next one, a bounded number of times.
inline tovo::core::Result<std::pair<Qnx_os_wrapper::RX_channel, std::string>, Qnx_os_wrapper_error>
attach_private_channel(Qnx_os_wrapper& wrapper, Qnxmp_uuid& names, std::string const& base, char const* kind) {
  using Attached = tovo::core::Result<std::pair<Qnx_os_wrapper::RX_channel, std::string>, Qnx_os_wrapper_error>;
  constexpr int attempts = 64;
  Qnx_os_wrapper_error error = Qnx_os_wrapper_error::name_in_use;
  for (int i = 0; i < attempts && error == Qnx_os_wrapper_error::name_in_use; ++i) {
    std::string name = names.get_qnxmp_process_unique_id(base, kind);
    auto channel = wrapper.create_rx_channel(name);
    if (channel) return std::make_pair(std::move(channel).Value(), std::move(name));
    error = channel.Error();
  }
  return Attached{error};
}

}  // namespace tovo::kiv::ipc::qnxmp
