/*
 * Packs the user ID above the process ID: user 1 with process 2 gives 0x100000002.
 */
#include "tovo/kiv/ipc/common/utils.h"

#include <unistd.h>

namespace tovo::kiv::ipc::common::utils {

std::uint64_t current_posix_identity() noexcept {
  auto const pid = static_cast<std::uint32_t>(::getpid());
  auto const uid = static_cast<std::uint32_t>(::getuid());
  return (static_cast<std::uint64_t>(uid) << 32U) | pid;
}

}  // namespace tovo::kiv::ipc::common::utils
