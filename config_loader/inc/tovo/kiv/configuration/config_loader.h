#pragma once
/// Finding an application's or a service's JSON configuration.
///
/// A loader does all its searching and opening when it is made and afterwards only hands
/// out copies of what it found; a configuration that was not found is the error
/// `configuration_not_found`, never an exception. Directories searched, in order: the
/// one named by TALV_ORVA_GENERAL_CONFIG_PATH, the working directory, the executable's
/// directory. A name without ".json" in it matches name*.json there; one with ".json" is
/// taken as it stands. The name and the variable's directory are glob patterns; the
/// working and the executable's directory are matched literally. When a pattern matches
/// several files, the first that the system lists is taken, in no defined order: keep one
/// file per name. A working directory of 256 characters or more is not searched.
///
/// A loader may be read from several threads once made; the streams it hands out are
/// shared and not synchronised.

#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "tovo/core/result.h"
#include "tovo/kiv/configuration/config_loader_error_domain.h"
#include "tovo/kiv/configuration/config_stream.h"

namespace tovo::kiv::configuration {
ORVA_FLAVOUR_NAMESPACE {
  class Config_loader {
   public:
    virtual ~Config_loader() = default;
    /// The configuration found (sharing its stream with every copy), or the error.
    virtual tovo::core::Result<Config_stream, tovo::core::Error_code> get_configuration() const = 0;

   protected:
    Config_loader() = default;
    Config_loader(Config_loader const&) = default;
    Config_loader& operator=(Config_loader const&) = default;
  };

  /// A service's own (client) configuration and the service configurations it names.
  class Service_config_loader : public Config_loader {
   public:
    /// Every service configuration found; empty when the client configuration was not.
    virtual std::vector<Config_stream> const& get_configuration_list() const = 0;
    /// The first service configuration for which `predicate` holds, or the error.
    virtual tovo::core::Result<Config_stream, tovo::core::Error_code> find_configuration(
        std::function<bool(Config_stream const&)> const& predicate) const = 0;
  };

  /// The application configuration called `name`; an empty pointer for an empty name.
  /// A name beginning with "/" is searched there only.
  std::unique_ptr<Config_loader> make_config_loader(std::string const& name);

  /// A service's loader. It takes the arguments over: afterwards `argc` is 0 and every
  /// entry of `argv` is null. "--config <path>" names the client configuration; otherwise
  /// it is searched in the working directory by `name`. Its string "/client_configuration",
  /// when present, is the pattern of the service configurations, each read at once;
  /// otherwise every *.json of /etc/adaptive/<name>/. Both the path and that string are
  /// glob patterns (a "[" in them is pattern syntax), and one without "/" names entries of
  /// the working directory. Throws std::runtime_error "process_argv: wrong arguments" for
  /// a negative `argc`, or a null `argv` or entry of it, before touching anything.
  std::unique_ptr<Service_config_loader> make_config_loader(std::string const& name, int& argc, char** argv);

  /// A loader over the caller's text; a null pointer gives `configuration_not_found`.
  std::unique_ptr<Config_loader> make_config_loader(std::shared_ptr<std::istream> const& stream);

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::configuration
