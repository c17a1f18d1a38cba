// Links the stub plug-in through pkg-config and names none of its symbols: the factory's
// empty library path must find it all the same.

#include <utility>

#include "tovo/s2r/power_connector_factory.h"

// The plug-in is built once and serves applications of both flavours: linking it must not
// change the flavour that the application's own loader gave it.
#if defined(EXPECTED_FLAVOUR) && ORVA_FLAVOUR != EXPECTED_FLAVOUR
#error "the application's flavour was changed by a module of the other flavour"
#endif

int main() {
  auto connector = tovo::s2r::PowerConnectorFactory::createPowerConnector("", {}, {}, "");
  return connector.HasValue() && connector.Value() != nullptr && connector.Value()->get_version() == 256 ? 0 : 1;
}
