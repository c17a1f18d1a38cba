/*
 * Builds the loaders and runs their whole search in the constructors, so that the getters only
 * hand out stored results. Names become glob patterns through the search-directory helpers, a
 * provider turns the patterns into streams, and its result replaces the not-found error each
 * loader starts with. A service loader goes one step further: the client configuration it finds
 * can name the pattern from which the service configurations are loaded.
 */
#include <algorithm>
#include <stdexcept>

#include "search_directories.h"
#include "tovo/kiv/configuration/config_loader_impl.h"
#include "tovo/kiv/configuration/config_parser.h"
#include "tovo/osal/common.h"

namespace tovo::kiv::configuration {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  using Found = tovo::core::Result<Config_stream, tovo::core::Error_code>;

  Found not_found() { return Found::FromError(Config_loader_errc::configuration_not_found); }

  /// Empties the caller's argument vector into ours.
  std::vector<std::string> take_arguments(int& argc, char** argv) {
    // An `argc` of 0 passes even with a null `argv`, which is then not touched. The whole vector
    // is checked before the first entry is cleared, so a refused one stays as it was.
    bool const usable = argc == 0 || (argc > 0 && argv != nullptr &&
                                      std::none_of(argv, argv + argc, [](char const* a) { return a == nullptr; }));
    if (!usable) throw std::runtime_error{"process_argv: wrong arguments"};
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
      arguments.emplace_back(argv[i]);
      argv[i] = nullptr;
    }
    argc = 0;
    return arguments;
  }

  /// A path or pattern without "/" names entries of the working directory, and is given
  /// that directory: a match that names no directory is not accepted.
  std::string in_working_directory(std::string pattern) {
    if (!pattern.empty() && pattern.find('/') == std::string::npos) {
      auto working = detail::working_directory();
      // With the working directory /srv/app, "c.json" becomes "/srv/app/c.json". When that
      // directory cannot be had, "./" still supplies the slash that parse_uri insists on.
      pattern.insert(0, working.empty() ? "./" : working);
    }
    return pattern;
  }

  std::vector<std::string> client_patterns(std::string const& name, std::string const& config_path) {
    // A path from the command line replaces the search by name. If nothing matches it, the result
    // is not found, without falling back to the name.
    if (!config_path.empty()) return {in_working_directory(config_path)};
    auto working = detail::working_directory();
    // No pattern at all makes Configuration_provider return the not-found error.
    if (working.empty()) return {};
    return {detail::pattern_for(working, name)};
  }
  }  // namespace

  Application_config_loader_impl::Application_config_loader_impl(std::vector<std::string> const& patterns)
      : configuration{not_found()} {
    Glob_wrapper const glob;
    Configuration_provider provider{glob};
    configuration = provider.load_configuration(patterns);
  }

  Application_config_loader_impl::Application_config_loader_impl(Configuration_provider_interface & provider,
                                                                 std::string const& name)
      : configuration{not_found()} {
    auto const directories = detail::search_directories();
    bool const absolute = !name.empty() && name.front() == '/';
    configuration = provider.load_configuration(absolute ? std::vector<std::string>{name}
                                                         : detail::patterns_for(directories, name));
  }

  Found Application_config_loader_impl::get_configuration() const { return configuration; }

  Service_config_loader_impl::Service_config_loader_impl(Configuration_provider_interface & provider,
                                                         std::string const& name, int& argc, char** argv)
      : configuration{not_found()} {
    auto const arguments = take_arguments(argc, argv);
    configuration =
        provider.load_configuration(client_patterns(name, Helper_functions::extract_config_path(arguments)));
    if (!configuration.HasValue()) return;

    auto service_pattern =
        tovo::osal::common::join_path({tovo::osal::common::get_full_adaptive_sysconf_dir(), name, "*.json"});
    {
      Config_parser const parser{configuration.Value().get_stream()};
      if (auto pattern = parser.get_string_value("/client_configuration")) {
        // This replaces the default pattern and does not add to it, so the directory under the
        // system's configuration path is then not searched.
        service_pattern = in_working_directory(std::move(*pattern));
      }
    }
    service_configurations = provider.load_configurations(service_pattern);
  }

  Found Service_config_loader_impl::get_configuration() const { return configuration; }
  std::vector<Config_stream> const& Service_config_loader_impl::get_configuration_list() const {
    return service_configurations;
  }
  Found Service_config_loader_impl::find_configuration(std::function<bool(Config_stream const&)> const& predicate)
      const {
    // The list keeps the order in which glob reported the files, which is unsorted. When several
    // entries satisfy the predicate, which one comes first is therefore not fixed.
    auto it = std::find_if(service_configurations.begin(), service_configurations.end(),
                           [&predicate](Config_stream const& c) { return predicate(c); });
    return it == service_configurations.end() ? not_found() : Found{*it};
  }

  Stream_config_loader_impl::Stream_config_loader_impl(std::shared_ptr<std::istream> stream)
      : configuration{not_found()} {
    if (stream != nullptr) configuration = Found{Config_stream{std::move(stream)}};
  }

  Found Stream_config_loader_impl::get_configuration() const { return configuration; }

  std::string Helper_functions::extract_config_path(std::vector<std::string> const& arguments) {
    auto it = std::find(arguments.begin(), arguments.end(), "--config");
    // For {"prog", "--config", "a", "--config", "b"} this gives "a". A "--config" in last place
    // gives an empty string, which leads client_patterns to the search by name.
    return it == arguments.end() || std::next(it) == arguments.end() ? std::string{} : *std::next(it);
  }

  std::unique_ptr<Config_loader> make_config_loader(std::string const& name) {
    if (name.empty()) return nullptr;
    if (name.front() == '/') {
      // The empty directory leaves the name in front: "/etc/app" becomes "/etc/app*.json". The
      // constructor that takes a provider uses such a name unchanged instead.
      return std::make_unique<Application_config_loader_impl>(std::vector<std::string>{detail::pattern_for("", name)});
    }
    return std::make_unique<Application_config_loader_impl>(detail::patterns_for(detail::search_directories(), name));
  }

  std::unique_ptr<Service_config_loader> make_config_loader(std::string const& name, int& argc, char** argv) {
    // Both locals may end with this call, because the loader uses the provider only while it is
    // being constructed and keeps no reference to it.
    Glob_wrapper const glob;
    Configuration_provider provider{glob};
    return std::make_unique<Service_config_loader_impl>(provider, name, argc, argv);
  }

  std::unique_ptr<Config_loader> make_config_loader(std::shared_ptr<std::istream> const& stream) {
    return std::make_unique<Stream_config_loader_impl>(stream);
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::configuration
