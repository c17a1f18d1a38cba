#pragma once
/// How the acceptor reports an error of the OS wrapper.

#include "tovo/kiv/ipc/error.h"
#include "tovo/kiv/ipc/qnxmp/qnx_os_wrapper.h"

namespace tovo::kiv::ipc::qnxmp {

Acceptor_error map_error(Qnx_os_wrapper_error const& error) noexcept;

}  // namespace tovo::kiv::ipc::qnxmp
