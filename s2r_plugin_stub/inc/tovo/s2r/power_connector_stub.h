#pragma once
/// A power connector plug-in for tests. It can be opened by path or linked into the test
/// program; linked, it installs its factory as the process's plug-in when loaded. Every
/// connector it makes forwards each call to the one process-wide PowerConnectorContext,
/// through which a test scripts the answers, plays the power controller (by calling the
/// notifiers) and reads what was last reported. Nothing is locked: drive it from one
/// thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "tovo/s2r/power_connector_interface.h"

namespace tovo::s2r {

struct PowerConnectorContext {
  using PowerState = PowerConnectorInterface::PowerState;

  PowerConnectorContext() { reset(); }

  std::function<bool()> cb_start;
  std::function<void()> cb_stop;
  std::function<bool(PowerState)> cb_request_power_state;
  std::function<bool(PowerState)> cb_confirm_power_state;
  std::function<bool(PowerState)> cb_deny_power_state;
  std::function<PowerState()> cb_get_power_state;
  std::function<bool()> cb_is_connected;
  std::function<std::uint16_t()> cb_get_version;
  /// The last values that went through the notifiers.
  PowerState power_state{1};
  bool connected{false};
  /// Record the value, then pass it to the callbacks of the most recent connector (once
  /// that connector is gone, they only record).
  std::function<void(PowerState)> power_state_notifier;
  std::function<void(bool)> connection_notifier;

  /// The callbacks and recorded values as every new connector finds them: true, nothing,
  /// true, true, true, state 1, true, version 256; state 1, not connected.
  void reset();
};

/// Forwards every operation to the context's callback of the same name; an empty
/// callback throws std::bad_function_call.
class PowerConnectorStub final : public PowerConnectorInterface {
 public:
  /// Resets the context, points its notifiers at these callbacks, then runs and clears
  /// the new-instance handler if one is set.
  PowerConnectorStub(std::shared_ptr<PowerConnectorContext> context, std::function<void(PowerState)> on_power_state,
                     std::function<void(bool)> on_connection);

  bool start() override;
  void stop() override;
  bool request_power_state(PowerState state) override;
  bool confirm_power_state(PowerState state) override;
  bool deny_power_state(PowerState state) override;
  PowerState get_power_state() const override;
  bool is_connected() const override;
  std::uint16_t get_version() const override;

 private:
  std::shared_ptr<PowerConnectorContext> context;
  // What the notifiers reach; they hold it weakly, so they outlive the stub safely.
  struct Callbacks {
    std::function<void(PowerState)> on_power_state;
    std::function<void(bool)> on_connection;
  };
  std::shared_ptr<Callbacks> callbacks_;
};

using Get_power_connector_context_function = std::shared_ptr<PowerConnectorContext>();
using Set_new_power_connector_instance_handler_function = void(std::function<void()>);

/// The steering functions, for tests that open the plug-in by path.
extern Get_power_connector_context_function* get_power_connector_context_ptr;
extern Set_new_power_connector_instance_handler_function* set_new_power_connector_instance_handler_ptr;
/// Always false; kept for callers that read it.
extern bool g_set_ptrs;

}  // namespace tovo::s2r

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"  // C++ types behind unmangled names, by contract
#endif
extern "C" {
/// A new share of the process-wide context, made on first use.
std::shared_ptr<tovo::s2r::PowerConnectorContext> get_power_connector_context();
/// Stores the handler that the next connector runs once after its reset.
void set_new_power_connector_instance_handler(std::function<void()> handler);
/// The plug-in's factory: a new PowerConnectorStub on the context; the argument is ignored.
std::unique_ptr<tovo::s2r::PowerConnectorInterface> orva_s2r_power_create(
    std::string plugin_argument, std::function<void(tovo::s2r::PowerConnectorInterface::PowerState)> on_power_state,
    std::function<void(bool)> on_connection);
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
