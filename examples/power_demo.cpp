// Reads its manifest, connects to the power controller through the power connector
// plug-in that the manifest names (empty: the one linked into the program), and waits
// for the controller to announce the suspend state. On this bench the controller is the
// stub plug-in, which the program drives itself.
#include <cstdio>
#include <string>

#include "tovo/kiv/config_manifest/manifest_handler.h"
#include "tovo/s2r/power_connector_factory.h"
#include "tovo/s2r/power_connector_stub.h"

using tovo::kiv::config_manifest::Manifest_handler;
using tovo::kiv::config_manifest::Version_compatibility;
using State = tovo::s2r::PowerConnectorInterface::PowerState;

int main() {
  Manifest_handler const manifest{"power_demo"};
  if (!manifest.is_valid()) {
    std::fprintf(stderr, "power_demo: no valid manifest found\n");
    return 1;
  }
  if (manifest.check_version_compatible({"power_demo", 1, 0}) == Version_compatibility::incompatible) {
    std::fprintf(stderr, "power_demo: manifest version not supported\n");
    return 1;
  }
  auto const name = manifest.get_string("/application/name").value_or("?");
  auto const retries = manifest.get_uint32("/application/start_retries").value_or(1);
  auto const plugin = manifest.get_string("/power/plugin").value_or("");
  auto const suspend_state = manifest.get_uint32("/power/suspend_state");
  std::printf("%s: manifest %s\n", name.c_str(), manifest.get_config_file_path().value_or("?").c_str());
  std::printf("%s: start retries %u, suspend state %u, plug-in %s\n", name.c_str(), retries, suspend_state.value_or(0),
              plugin.empty() ? "(linked in)" : plugin.c_str());
  if (!suspend_state) return 1;

  State received{0};
  auto made = tovo::s2r::PowerConnectorFactory::createPowerConnector(
      manifest.get_string("/power/plugin_argument").value_or(""), [&received](State s) { received = s; },
      [&name](bool up) { std::printf("%s: connection %s\n", name.c_str(), up ? "up" : "down"); }, plugin);
  if (!made.HasValue()) {
    std::fprintf(stderr, "power_demo: %s\n", made.Error().Message().data());
    return 1;
  }
  auto connector = std::move(made).Value();
  bool started = false;
  for (unsigned attempt = 0; attempt < retries && !started; ++attempt)
    started = connector->start();
  if (!started) return 1;
  std::printf("%s: connected, power connector version %u\n", name.c_str(), connector->get_version());

  // The bench's power controller announces the suspend state.
  auto controller = get_power_connector_context();
  controller->connection_notifier(true);
  controller->power_state_notifier(State{static_cast<std::uint8_t>(*suspend_state)});

  std::printf("%s: power state changed to %u\n", name.c_str(), static_cast<unsigned>(received));
  connector->stop();
  return static_cast<unsigned>(received) == *suspend_state ? 0 : 2;
}
