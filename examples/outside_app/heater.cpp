/*
 * Turns the loader's configuration into settings and then steps a temperature towards the target.
 * The caller runs read_settings first and hands its result to run, which puts the regulation
 * between two reports to the execution manager. Neither function keeps state between calls; the
 * loader, the client and the logger all come from the caller.
 */
#include "heater.h"

#include <string>
#include <utility>

#include "ara/log/logging.h"
#include "tovo/kiv/configuration/json_wrapper.h"

namespace heater {

std::optional<Settings> read_settings(tovo::kiv::configuration::Config_loader const& loader, ara::log::Logger& log) {
  auto const found = loader.get_configuration();
  if (!found) {
    log.LogError() << "no configuration:" << found.Error().Message();
    return std::nullopt;
  }
  auto const document = tovo::kiv::configuration::parse(found.Value().get_stream());
  auto const root = std::as_const(*document).get();
  // Text that is not JSON also ends here, as it has neither key.
  if (!root->contains(std::string{"target_celsius"}) || !root->contains(std::string{"cycles"})) {
    log.LogError() << "configuration lacks target_celsius or cycles";
    return std::nullopt;
  }
  return Settings{root->value(std::string{"target_celsius"}, 0), root->value(std::string{"cycles"}, 0)};
}

bool run(ara::exec::Execution_client_interface const& execution, Settings const& settings, int start_celsius,
         ara::log::Logger& log) {
  if (auto const reported = execution.ReportExecutionState(ara::exec::ExecutionState::kRunning); !reported) {
    log.LogError() << "could not report running:" << reported.Error().Message();
    return false;
  }
  int celsius = start_celsius;
  // With zero cycles nothing is regulated, but kTerminating is still reported.
  for (int cycle = 0; cycle < settings.cycles; ++cycle) {
    // A step up never passes the target, so the second test cannot undo it: from 16 towards 18,
    // three cycles log 17, 18 and 18.
    if (celsius < settings.target_celsius) ++celsius;
    if (celsius > settings.target_celsius) --celsius;
    log.LogInfo() << "cabin at" << celsius << "target" << settings.target_celsius;
  }
  return execution.ReportExecutionState(ara::exec::ExecutionState::kTerminating).HasValue();
}

}  // namespace heater
