#include "tovo/s2r/power_connector_factory.h"

#include <map>

namespace tovo::s2r {

Power_connector_create_function* orva_s2r_power_create_ptr = nullptr;

std::unique_ptr<tovo::core::util::Shared_lib_proxy>& get_shared_lib_proxy(std::string const& library_path) {
  // Never destroyed: closing a plug-in at exit would unmap the code of connectors that
  // static objects still hold.
  static auto& cache = *new std::map<std::string, std::unique_ptr<tovo::core::util::Shared_lib_proxy>>;
  auto& entry = cache[library_path];
  if (!entry) entry = std::make_unique<tovo::core::util::Shared_lib_proxy>(library_path);
  return entry;
}

ORVA_FLAVOUR_NAMESPACE {
  namespace {
  using Created = tovo::core::Result<std::unique_ptr<PowerConnectorInterface>, tovo::core::Error_code>;

  Created checked(std::unique_ptr<PowerConnectorInterface> connector) {
    if (!connector) return Created::FromError(Power_connector_errc::create_function_invalid);
    return Created{std::move(connector)};
  }
  }  // namespace

  // NOLINTBEGIN(performance-unnecessary-value-param): the factory's interface takes its arguments by value
  Created PowerConnectorFactory::createPowerConnector(
      std::string plugin_argument, std::function<void(PowerConnectorInterface::PowerState)> on_power_state,
      std::function<void(bool)> on_connection, std::string library_path) {
    // NOLINTEND(performance-unnecessary-value-param)
    Power_connector_create_function* create = orva_s2r_power_create_ptr;
    if (!library_path.empty()) {
      auto& library = get_shared_lib_proxy(library_path);
      if (library->handle() == nullptr) return Created::FromError(Power_connector_errc::shared_library_not_loaded);
      void* address = library->get_symbol_address("orva_s2r_power_create");
      if (library->parse_error() || address == nullptr) {
        return Created::FromError(Power_connector_errc::create_function_invalid);
      }
      create = reinterpret_cast<Power_connector_create_function*>(address);
    }
    if (create == nullptr) return Created::FromError(Power_connector_errc::create_function_invalid);
    return checked(create(std::move(plugin_argument), std::move(on_power_state), std::move(on_connection)));
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::s2r
