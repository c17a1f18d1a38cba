/*
 * Opens the stub plug-in by its file path, after checking that no factory was installed
 * beforehand, and drives the connector through the context looked up in the loaded library.
 */
#include <gtest/gtest.h>

#include "tovo/s2r/power_connector_factory.h"
#include "tovo/s2r/power_connector_stub.h"

namespace s2r = tovo::s2r;
using State = s2r::PowerConnectorInterface::PowerState;

TEST(PowerConnectorStubByPath, OpenedByPathItReportsThroughItsContext) {
  EXPECT_EQ(s2r::orva_s2r_power_create_ptr, nullptr);
  std::vector<State> states;
  auto made = s2r::PowerConnectorFactory::createPowerConnector(
      "", [&states](State s) { states.push_back(s); }, [](bool) {}, STUB_PLUGIN);
  ASSERT_TRUE(made.HasValue());
  EXPECT_EQ(made.Value()->get_version(), 256);

  // The proxy is asked for the same path that the factory opened, so the notifier found there is
  // the one bound to `made`.
  auto* library = s2r::get_shared_lib_proxy(STUB_PLUGIN).get();
  auto* context_of = reinterpret_cast<s2r::Get_power_connector_context_function*>(
      library->get_symbol_address("get_power_connector_context"));
  ASSERT_NE(context_of, nullptr);
  context_of()->power_state_notifier(State{2});
  EXPECT_EQ(states, std::vector<State>{State{2}});
  EXPECT_NE(s2r::orva_s2r_power_create_ptr, nullptr);  // loading it installed its factory too
}
