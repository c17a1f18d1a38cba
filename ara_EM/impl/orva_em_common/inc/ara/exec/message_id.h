#pragma once
/// The message identifiers of the execution-management protocol. In text an identifier is
/// always written and read as an unsigned decimal number.

#include <cstdint>

namespace ara::exec {

enum class MessageId : std::uint32_t {
  // Replies without a record of their own.
  kErrorResponse = 0,
  kInvalidArguments = 2,
  kCancelled = 5,
  kFailed = 6,
  kAlreadyInState = 10,
  kInProgress = 20,
  kAcknowledged = 100,
  // State client requests and their answers.
  kGetState = 1000,
  kSetState = 1001,
  kGetPhase = 1002,
  kGetFunctionGroupInfo = 1003,
  kGetFunctionGroupStates = 1004,
  kGetInitialMachineStateTransitionResult = 1005,
  kGetExecutionError = 1006,
  kSetStateUpdate = 1007,
  kGetStateResponse = 1100,
  kGetPhaseResponse = 1102,
  kGetFunctionGroupInfoResponse = 1103,
  kGetFunctionGroupStatesResponse = 1104,
  kGetExecutionErrorResponse = 1106,
  kSuspendSystemResponse = 1110,
  kSuspendSystem = 1111,
  // Recovery actions.
  kRestartProcess = 2000,
  kStopProcess = 2001,
  kResetPlatform = 2002,
  // Process state notifications.
  kRequestProcessEvents = 3000,
  kCancelProcessEvents = 3001,
  kProcessStateNotification = 3002,
  kRequestProcessEventsByName = 3003,
  kGetAllProcesses = 3004,
  // Execution client.
  kApplicationHello = 4000,
  kApplicationReportState = 4001,
  kApplicationReportExit = 4002,
  kApplicationReportInvalid = 4003,
  // Function-group state notifications.
  kRequestFunctionGroupEvents = 5000,
  kCancelFunctionGroupEvents = 5001,
  kFunctionGroupStateNotification = 5002,
  // Supervision hand-shake; 6000 is both the request and its answer.
  kSupervisionRequest = 6000,
  kSupervisionResponse = 6001,
};

constexpr std::uint32_t to_number(MessageId id) noexcept { return static_cast<std::uint32_t>(id); }

}  // namespace ara::exec
