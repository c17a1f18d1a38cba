#pragma once
/// The loaders behind make_config_loader, for callers that bring their own provider.

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "tovo/kiv/configuration/config_loader.h"
#include "tovo/kiv/configuration/configuration_provider.h"

namespace tovo::kiv::configuration {
ORVA_FLAVOUR_NAMESPACE {
  class Application_config_loader_impl final : public Config_loader {
   public:
    /// Searches the patterns in order with the system's glob.
    explicit Application_config_loader_impl(std::vector<std::string> const& patterns);
    /// Searches the directories for `name` through `provider`; a name beginning with "/"
    /// is used as it stands, an empty name matches every *.json of the directories.
    Application_config_loader_impl(Configuration_provider_interface& provider, std::string const& name);

    tovo::core::Result<Config_stream, tovo::core::Error_code> get_configuration() const override;

   private:
    tovo::core::Result<Config_stream, tovo::core::Error_code> configuration;
  };

  class Service_config_loader_impl final : public Service_config_loader {
   public:
    Service_config_loader_impl(Configuration_provider_interface& provider, std::string const& name, int& argc,
                               char** argv);

    tovo::core::Result<Config_stream, tovo::core::Error_code> get_configuration() const override;
    std::vector<Config_stream> const& get_configuration_list() const override;
    tovo::core::Result<Config_stream, tovo::core::Error_code> find_configuration(
        std::function<bool(Config_stream const&)> const& predicate) const override;

   private:
    tovo::core::Result<Config_stream, tovo::core::Error_code> configuration;
    std::vector<Config_stream> service_configurations;
  };

  class Stream_config_loader_impl final : public Config_loader {
   public:
    explicit Stream_config_loader_impl(std::shared_ptr<std::istream> stream);

    tovo::core::Result<Config_stream, tovo::core::Error_code> get_configuration() const override;

   private:
    tovo::core::Result<Config_stream, tovo::core::Error_code> configuration;
  };

  struct Helper_functions {
    /// The argument after the first "--config"; empty when there is none.
    static std::string extract_config_path(std::vector<std::string> const& arguments);
  };

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::configuration
