#pragma once
/// Turns glob patterns into open configuration streams.

#include <string>
#include <vector>

#include "tovo/core/optional.h"
#include "tovo/core/result.h"
#include "tovo/kiv/configuration/config_loader_error_domain.h"
#include "tovo/kiv/configuration/config_stream.h"
#include "tovo/kiv/configuration/glob_wrapper.h"

namespace tovo::kiv::configuration {
ORVA_FLAVOUR_NAMESPACE {
  class Configuration_provider_interface {
   public:
    virtual ~Configuration_provider_interface() = default;
    /// The first configuration found, trying the patterns in order; the error
    /// `configuration_not_found` when none matches.
    virtual tovo::core::Result<Config_stream, tovo::core::Error_code> load_configuration(
        std::vector<std::string> const& patterns) = 0;
    /// One opened stream for every accepted match of `pattern`, in the order found.
    virtual std::vector<Config_stream> load_configurations(std::string const& pattern) = 0;

   protected:
    Configuration_provider_interface() = default;
    Configuration_provider_interface(Configuration_provider_interface const&) = default;
    Configuration_provider_interface& operator=(Configuration_provider_interface const&) = default;
  };

  /// Searches through a glob wrapper that it does not own and that must outlive it.
  class Configuration_provider final : public Configuration_provider_interface {
   public:
    explicit Configuration_provider(Glob_wrapper_interface const& glob) noexcept : glob_{glob} {}

    tovo::core::Result<Config_stream, tovo::core::Error_code> load_configuration(
        std::vector<std::string> const& patterns) override;
    std::vector<Config_stream> load_configurations(std::string const& pattern) override;
    /// The metadata of the first accepted match of `pattern`.
    tovo::core::optional<Config_metadata> find_match(std::string const& pattern) const;
    /// `path` split at its last "/" and its last "."; nothing when either is missing or
    /// the dot lies before the slash.
    static tovo::core::optional<Config_metadata> parse_uri(std::string const& path);

   private:
    Glob_wrapper_interface const& glob_;
  };

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::configuration
