#pragma once
/// Small value types that the execution-management protocol carries and that the client
/// classes and the execution manager's model share.

#include <cstdint>

namespace ara::exec {

/// The execution state that a process reports; the protocol accepts these two values.
enum class ExecutionState : std::uint8_t {
  kRunning = 0,
  kTerminating = 1,
};

/// The transition phase of a function group, as the execution manager reports it.
using Function_group_state_transition = std::int32_t;

/// The outcome of a supervision hand-shake that a process confirms. The execution manager
/// tells 1 apart from every other value.
enum class Deactivation_status : std::uint32_t {
  kDeactivated = 1,
  kNotDeactivated = 2,
};

}  // namespace ara::exec
