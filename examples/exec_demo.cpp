// An application's main road with the execution manager: it reports that it is running,
// subscribes to its function group, asks for a state change and waits for the notification.
// Usage: exec_demo <function group> <state>

#include <iostream>
#include <string>

#include "ara/exec/execution_client.h"
#include "ara/exec/function_group_state_notify.h"
#include "ara/exec/state_client.h"

namespace {

// One flavour returns a result that carries an error text, the other a plain code, so only the
// first can print why it failed. Both come down to true for success.
bool report_running(ara::exec::ExecutionClient& client) {
#if ORVA_FLAVOUR_20_11
  auto const result = client.ReportExecutionState(ara::exec::ExecutionState::kRunning);
  if (!result) std::cerr << "report failed: " << result.Error().Message().data() << '\n';
  return result.HasValue();
#else
  return client.ReportExecutionState(ara::exec::ExecutionState::kRunning) == ara::exec::ExecutionReturnType::kSuccess;
#endif
}

bool request_state(std::string const& group, std::string const& state) {
  ara::exec::StateClient client;
#if ORVA_FLAVOUR_20_11
  ara::exec::FunctionGroup function_group{group};
  // The state is given the group's address, so function_group is declared first and stays alive
  // until the request is answered.
  ara::exec::FunctionGroupState wanted{state, &function_group};
  // GetResult waits for the future, so the client is not destroyed while the change is under way.
  auto const result = client.SetState(wanted).GetResult();
  if (!result) std::cerr << "state change refused: " << result.Error().Message().data() << '\n';
  return result.HasValue();
#else
  return client.SetState(group, state) == ara::exec::StateReturnType::kSuccess;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: exec_demo <function group> <state>\n";
    return 2;
  }
  std::string const group = argv[1];
  std::string const state = argv[2];
  try {
    ara::exec::ExecutionClient execution;
    if (!report_running(execution)) return 1;
    std::cout << "reported running\n";

    ara::exec::Function_group_state_notify notifications;
    // Subscribing before asking keeps a quick change from being announced while nobody is
    // listening.
    notifications.request_event(group);
    if (!request_state(group, state)) return 1;
    std::cout << "asked for " << group << " " << state << '\n';

    // The wait is given in milliseconds: 5000 for the 5 s of the message below.
    if (!notifications.wait_for_event(5000)) {
      std::cerr << "no notification within 5 s\n";
      return 1;
    }
    ara::exec::Function_group_state_info const event = notifications.get_event();
    std::cout << "notified: " << event.function_group << " is now " << event.state << '\n';
    // Only one event is read, and it decides: if the arguments are G and On, an event for G with
    // state Off ends with 1, as does one for another group.
    return event.function_group == group && event.state == state ? 0 : 1;
  } catch (std::exception const& e) {
    std::cerr << "exec_demo: " << e.what() << '\n';
    return 1;
  }
}
