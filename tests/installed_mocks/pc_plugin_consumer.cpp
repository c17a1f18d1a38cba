// Links the stub plug-in through pkg-config and names none of its symbols: the factory's
// empty library path must find it all the same.

#include <utility>

#include "tovo/s2r/power_connector_factory.h"

int main() {
  auto connector = tovo::s2r::PowerConnectorFactory::createPowerConnector("", {}, {}, "");
  return connector.HasValue() && connector.Value() != nullptr && connector.Value()->get_version() == 256 ? 0 : 1;
}
