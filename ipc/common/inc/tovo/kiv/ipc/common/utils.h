#pragma once
/// The calling process's identity.

#include <cstdint>

namespace tovo::kiv::ipc::common::utils {

/// The process id in the low 32 bits and the user id in the high 32 bits.
std::uint64_t current_posix_identity() noexcept;

}  // namespace tovo::kiv::ipc::common::utils
