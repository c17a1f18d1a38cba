#pragma once
/// gmock mocks of the configuration loaders. Linked in place of the configuration loader,
/// this library's make_config_loader hands out these mocks, and a test reaches the mock
/// behind the loader that the code under test holds with Config_loader_mock_provider.
/// The mocks have no default actions: script every call the code under test makes.

#include <functional>
#include <memory>
#include <vector>

#include <gmock/gmock.h>

#include "tovo/kiv/configuration/config_loader.h"

namespace tovo::kiv::configuration::mock {
ORVA_FLAVOUR_NAMESPACE {
  using Found = tovo::core::Result<Config_stream, tovo::core::Error_code>;

  class Config_loader_mock : public Config_loader {
   public:
    MOCK_METHOD(Found, get_configuration, (), (const, override));
  };

  class Service_config_loader_mock : public Service_config_loader {
   public:
    MOCK_METHOD(Found, get_configuration, (), (const, override));
    MOCK_METHOD(std::vector<Config_stream> const&, get_configuration_list, (), (const, override));
    MOCK_METHOD(Found, find_configuration, (std::function<bool(Config_stream const&)> const&), (const, override));
  };

  /// The mock behind a loader made by this library's make_config_loader; the type is not
  /// checked.
  struct Config_loader_mock_provider {
    static Config_loader_mock& as_mock(std::unique_ptr<Config_loader> const& loader);
    static Service_config_loader_mock& as_mock(std::unique_ptr<Service_config_loader> const& loader);
  };

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::configuration::mock
