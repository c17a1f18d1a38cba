#pragma once
/// A peer's identity as the kernel reports it, and the queue settings that connect and
/// accept operations take (no transport of this system reads them yet).

#include <cstdint>

namespace tovo::kiv::ipc::common {

struct POSIX_credentials {
  std::uint32_t user_id{0};
  std::uint32_t group_id{0};

  friend bool operator==(POSIX_credentials const& a, POSIX_credentials const& b) noexcept {
    return a.user_id == b.user_id && a.group_id == b.group_id;
  }
  friend bool operator!=(POSIX_credentials const& a, POSIX_credentials const& b) noexcept { return !(a == b); }
};

struct Queue_config {
  std::uint32_t depth{0};
};

}  // namespace tovo::kiv::ipc::common
