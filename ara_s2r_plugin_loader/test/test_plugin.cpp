// A plug-in for the loader's tests: its argument says how its factory behaves.

#include <stdexcept>

#include "tovo/s2r/power_connector_interface.h"

namespace {
// Holds no state: each answer is a constant, whatever was requested before.
class Fixed_connector final : public tovo::s2r::PowerConnectorInterface {
 public:
  bool start() override { return true; }
  void stop() override {}
  bool request_power_state(PowerState) override { return true; }
  bool confirm_power_state(PowerState) override { return true; }
  bool deny_power_state(PowerState) override { return true; }
  PowerState get_power_state() const override { return PowerState{7}; }
  bool is_connected() const override { return false; }
  // The loader's tests compare against 42 to see that this connector came back.
  std::uint16_t get_version() const override { return 42; }
};
}  // namespace

#if defined(__clang__)
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
// Declaring the function first through the loader's own type makes the compiler reject a
// definition below whose signature differs from the contract.
extern "C" tovo::s2r::Power_connector_create_function orva_s2r_power_create;
// NOLINTBEGIN(performance-unnecessary-value-param): the plug-in contract takes its arguments by value
extern "C" std::unique_ptr<tovo::s2r::PowerConnectorInterface> orva_s2r_power_create(
    std::string argument, std::function<void(tovo::s2r::PowerConnectorInterface::PowerState)> /*on_power_state*/,
    std::function<void(bool)> on_connection) {
  // NOLINTEND(performance-unnecessary-value-param)
  if (argument == "throw") throw std::invalid_argument{"refused"};
  // Leaves before on_connection is called, so no connection is reported for a connector that does
  // not exist.
  if (argument == "none") return nullptr;
  on_connection(true);
  return std::make_unique<Fixed_connector>();
}
