/*
 * Builds names as base_pid_kind_count, say `qnxmp:/a_4711_srx_8`; the atomic counter gives
 * concurrent calls different counts until 32 bits wrap.
 */
#include "tovo/kiv/ipc/qnxmp/qnxmp_uuid.h"

#include <cinttypes>
#include <cstdio>

#include "tovo/kiv/ipc/common/utils.h"

namespace tovo::kiv::ipc::qnxmp {

std::string Qnxmp_uuid::get_qnxmp_process_unique_id(std::string const& base, char const* kind) {
  auto const pid = static_cast<std::int32_t>(common::utils::current_posix_identity() & 0xFFFFFFFFU);
  std::uint32_t const count = s_counter.fetch_add(1);
  // The longest text, -2147483648, takes 11 characters and a NUL, so 16 bytes are enough.
  char numbers[2][16] = {};
  std::snprintf(numbers[0], sizeof numbers[0], "%" PRId32, pid);
  std::snprintf(numbers[1], sizeof numbers[1], "%" PRIu32, count);
  return base + "_" + numbers[0] + "_" + kind + "_" + numbers[1];
}

}  // namespace tovo::kiv::ipc::qnxmp
