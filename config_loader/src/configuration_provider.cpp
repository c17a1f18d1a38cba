/*
 * Turns glob patterns into opened configurations by cutting each matching path into directory,
 * base name and extension, and skipping a path that cannot be cut. A list of patterns yields the
 * first usable match, a single pattern all of its usable matches. Whether the file can be read
 * plays no part in the choice: an unreadable match still counts as found, with a failed stream.
 */
#include "tovo/kiv/configuration/configuration_provider.h"

namespace tovo::kiv::configuration {
ORVA_FLAVOUR_NAMESPACE {
  tovo::core::optional<Config_metadata> Configuration_provider::parse_uri(std::string const& path) {
    auto dot = path.rfind('.');
    auto slash = path.rfind('/');
    // "/etc/conf.d/app" is refused here, as its only dot belongs to the directory.
    if (dot == std::string::npos || slash == std::string::npos || dot < slash) return {};
    // "/etc/app/a.b.json" gives "/etc/app", "json" and "a.b".
    return Config_metadata{slash == 0 ? "/" : path.substr(0, slash), path.substr(dot + 1),
                           path.substr(slash + 1, dot - slash - 1)};
  }

  tovo::core::optional<Config_metadata> Configuration_provider::find_match(std::string const& pattern) const {
    std::vector<std::string> paths;
    glob_.match_glob_pattern(pattern, [&paths](std::string const& path) { paths.push_back(path); });
    for (auto const& path : paths) {
      if (auto metadata = parse_uri(path)) return metadata;
    }
    return {};
  }

  tovo::core::Result<Config_stream, tovo::core::Error_code> Configuration_provider::load_configuration(
      std::vector<std::string> const& patterns) {
    for (auto const& pattern : patterns) {
      if (auto metadata = find_match(pattern)) return Config_stream{std::move(*metadata)};
    }
    return tovo::core::Result<Config_stream, tovo::core::Error_code>::FromError(
        Config_loader_errc::configuration_not_found);
  }

  std::vector<Config_stream> Configuration_provider::load_configurations(std::string const& pattern) {
    std::vector<Config_stream> streams;
    glob_.match_glob_pattern(pattern, [&streams](std::string const& path) {
      if (auto metadata = parse_uri(path)) streams.emplace_back(std::move(*metadata));
    });
    return streams;
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::configuration
