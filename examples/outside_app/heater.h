#pragma once
// A cabin heater service: it reads its settings from the configuration "heater", tells the
// execution manager that it runs, regulates for a number of cycles and says that it ends.

#include <optional>

#include "ara/exec/execution_client.h"
#include "ara/log/logger.h"
#include "tovo/kiv/configuration/config_loader.h"

namespace heater {

struct Settings {
  int target_celsius;
  int cycles;
};

/// The settings in the loader's configuration; nullopt, after logging why, when it is
/// missing or not a JSON object with "target_celsius" and "cycles".
std::optional<Settings> read_settings(tovo::kiv::configuration::Config_loader const& loader, ara::log::Logger& log);

/// Reports kRunning, regulates from `start_celsius` towards the target one degree a
/// cycle, logging each step, and reports kTerminating. False when a report fails.
bool run(ara::exec::Execution_client_interface const& execution, Settings const& settings, int start_celsius,
         ara::log::Logger& log);

}  // namespace heater
