// The cabin heater as a process: logging, its configuration and the execution manager.
#include <exception>
#include <iostream>

#include "ara/log/logging.h"
#include "heater.h"

int main() {
  ara::log::InitLogging("HEAT", "cabin heater", ara::log::LogLevel::kInfo, ara::log::LogMode::kConsole, "");
  auto& log = ara::log::CreateLogger("CTRL", "heater control");
  auto const loader = tovo::kiv::configuration::make_config_loader("heater");
  auto const settings = heater::read_settings(*loader, log);
  // Without settings the process ends before it reports anything to the execution manager.
  if (!settings) return 1;
  // An exception from constructing the client is logged as a missing execution manager; the try
  // covers run as well.
  try {
    ara::exec::ExecutionClient const execution;
    return heater::run(execution, *settings, 16, log) ? 0 : 1;
  } catch (std::exception const& e) {
    log.LogFatal() << "no execution manager:" << e.what();
    return 1;
  }
}
