#pragma once
/// The power connector through which a process takes part in suspend-to-RAM, and the
/// contract of the plug-ins that provide it.
///
/// A plug-in library exports its factory under the unmangled name "orva_s2r_power_create"
/// with the signature of Power_connector_create_function; one linked into the process
/// instead stores that factory in `orva_s2r_power_create_ptr` when it is loaded. The
/// factory takes the caller's plug-in argument, whose meaning the plug-in defines, and
/// the two callbacks by which the connector reports power-state and connection changes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tovo::s2r {

class PowerConnectorInterface {
 public:
  /// Agreed between a plug-in and its users; the loader never inspects it.
  enum class PowerState : std::uint8_t {};

  virtual ~PowerConnectorInterface() {}  // NOLINT(modernize-use-equals-default): its body is part of the contract
  virtual bool start() = 0;
  virtual void stop() = 0;
  virtual bool request_power_state(PowerState state) = 0;
  virtual bool confirm_power_state(PowerState state) = 0;
  virtual bool deny_power_state(PowerState state) = 0;
  virtual PowerState get_power_state() const = 0;
  virtual bool is_connected() const = 0;
  virtual std::uint16_t get_version() const = 0;

 protected:
  PowerConnectorInterface() = default;
  PowerConnectorInterface(PowerConnectorInterface const&) = default;
  PowerConnectorInterface& operator=(PowerConnectorInterface const&) = default;
};

/// A plug-in's factory: the connector it returns is made inside the plug-in and deleted
/// through the interface.
using Power_connector_create_function = std::unique_ptr<PowerConnectorInterface>(
    std::string plugin_argument, std::function<void(PowerConnectorInterface::PowerState)> on_power_state,
    std::function<void(bool)> on_connection);

/// The factory of a plug-in linked into the process; null when there is none. Written
/// once, by that plug-in's load-time initialiser.
extern Power_connector_create_function* orva_s2r_power_create_ptr;

}  // namespace tovo::s2r
