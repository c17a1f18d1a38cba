/*
 * Exercises the stub plug-in linked into the program, reached through the factory with an empty
 * library path. The tests share one process-wide context, and each connect() resets its callbacks
 * and rebinds its notifiers, so settings left by an earlier test do not carry over. What the
 * connector's callbacks receive is collected in Reports.
 */
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "tovo/s2r/power_connector_factory.h"
#include "tovo/s2r/power_connector_stub.h"

namespace s2r = tovo::s2r;
using State = s2r::PowerConnectorInterface::PowerState;

namespace {
// The callbacks capture `this`, so an instance must stay in place and outlive the connectors it
// made.
struct Reports {
  std::vector<State> states;
  std::vector<bool> connections;
  std::unique_ptr<s2r::PowerConnectorInterface> connect() {
    auto made = s2r::PowerConnectorFactory::createPowerConnector(
        "ignored", [this](State s) { states.push_back(s); }, [this](bool c) { connections.push_back(c); }, "");
    EXPECT_TRUE(made.HasValue());
    return made.HasValue() ? std::move(made).Value() : nullptr;
  }
};
}  // namespace

TEST(PowerConnectorStub, LinkedInItServesTheEmptyPathWithDefaults) {
  Reports reports;
  auto connector = reports.connect();
  ASSERT_NE(connector, nullptr);
  EXPECT_TRUE(connector->start());
  EXPECT_EQ(connector->get_power_state(), State{1});
  EXPECT_TRUE(connector->is_connected());
  EXPECT_EQ(connector->get_version(), 256);
  EXPECT_TRUE(connector->request_power_state(State{3}));
  auto context = get_power_connector_context();
  EXPECT_EQ(context->power_state, State{1});
  EXPECT_FALSE(context->connected);
  EXPECT_EQ(context, s2r::get_power_connector_context_ptr());
  EXPECT_FALSE(s2r::g_set_ptrs);
}

// Building `two` replaces the notifiers in the shared context, so `first` hears nothing even
// though `one` is still alive.
TEST(PowerConnectorStub, NotifiersRecordThenReachTheNewestConnector) {
  Reports first;
  auto one = first.connect();
  Reports second;
  auto two = second.connect();
  auto context = get_power_connector_context();
  context->connection_notifier(true);
  context->power_state_notifier(State{4});
  EXPECT_TRUE(context->connected);
  EXPECT_EQ(context->power_state, State{4});
  EXPECT_TRUE(first.connections.empty());
  EXPECT_EQ(second.connections, std::vector<bool>{true});
  EXPECT_EQ(second.states, std::vector<State>{State{4}});
  context->cb_is_connected = [] { return false; };
  EXPECT_FALSE(two->is_connected());

  two.reset();
  context->power_state_notifier(State{5});  // its connector is gone: only recorded
  EXPECT_EQ(context->power_state, State{5});
  EXPECT_EQ(second.states.size(), 1U);
}

TEST(PowerConnectorStub, TheNewInstanceHandlerScriptsExactlyTheNextConnector) {
  auto context = get_power_connector_context();
  context->cb_get_version = [] { return std::uint16_t{1}; };  // lost: construction resets it
  int runs = 0;
  // The handler runs at the end of the next construction, after the reset, so its cb_start
  // survives; the version set above does not and reads 256 again.
  set_new_power_connector_instance_handler([&runs, context] {
    ++runs;
    context->cb_start = [] { return false; };
  });
  Reports reports;
  auto scripted = reports.connect();
  EXPECT_FALSE(scripted->start());
  EXPECT_EQ(scripted->get_version(), 256);
  // The handler slot is empty by now, so this construction only resets: start() answers true and
  // `runs` stays 1.
  auto plain = reports.connect();
  EXPECT_TRUE(plain->start());
  EXPECT_EQ(runs, 1);

  context->cb_stop = nullptr;
  EXPECT_THROW(plain->stop(), std::bad_function_call);
}
