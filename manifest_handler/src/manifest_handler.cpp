/*
 * Turns a name or a stream into a loader and a parser, then answers lookups from the parser. Both
 * constructors go through open(), which sets the loader, the parser and the platform version in
 * that order. A null config_parser stands for having no document, so the queries test it before
 * they use it. The version checks share declared_version(), while the document's path is asked of
 * the loader anew on each call.
 */
#include "tovo/kiv/config_manifest/manifest_handler.h"

#include <stdexcept>

namespace tovo::kiv::config_manifest {
ORVA_FLAVOUR_NAMESPACE {
  using tovo::kiv::configuration::Config_parser;

  void Manifest_handler::open(std::unique_ptr<tovo::kiv::configuration::Config_loader> loader) {
    config_loader = std::move(loader);
    // Leaving here keeps autosar_version empty too, while a loader that finds nothing still goes
    // on to read the platform version.
    if (!config_loader) return;
    auto found = config_loader->get_configuration();
    if (found.HasValue()) config_parser = std::make_shared<Config_parser>(found.Value().get_stream());
    autosar_version = Config_parser::get_autosar_version();
  }

  Manifest_handler::Manifest_handler(std::string const& name) noexcept {
    try {
      open(tovo::kiv::configuration::make_config_loader(name));
    } catch (...) {
      // open() sets the members one after another, so a throw can leave a loader without a parser;
      // clearing all three gives one plain empty state.
      config_parser.reset();
      config_loader.reset();
      autosar_version.reset();
    }
  }

  Manifest_handler::Manifest_handler(std::shared_ptr<std::istream> const& stream) {
    // A throw leaves the constructor, so no half-filled handler remains and nothing needs
    // resetting.
    open(tovo::kiv::configuration::make_config_loader(stream));
  }

  tovo::core::optional<std::string> Manifest_handler::get_string(std::string const& key) const noexcept {
    // The parser's method is a template argument; query() adds the null test and the prefix.
    return query<std::string, &Config_parser::get_string_value>(key);
  }
  tovo::core::optional<std::int32_t> Manifest_handler::get_int32(std::string const& key) const noexcept {
    return query<std::int32_t, &Config_parser::get_int32_value>(key);
  }
  tovo::core::optional<std::uint32_t> Manifest_handler::get_uint32(std::string const& key) const noexcept {
    return query<std::uint32_t, &Config_parser::get_uint32_value>(key);
  }
  tovo::core::optional<std::int64_t> Manifest_handler::get_int64(std::string const& key) const noexcept {
    return query<std::int64_t, &Config_parser::get_int64_value>(key);
  }
  tovo::core::optional<std::uint64_t> Manifest_handler::get_uint64(std::string const& key) const noexcept {
    return query<std::uint64_t, &Config_parser::get_uint64_value>(key);
  }
  tovo::core::optional<float> Manifest_handler::get_float(std::string const& key) const noexcept {
    return query<float, &Config_parser::get_float_value>(key);
  }
  tovo::core::optional<double> Manifest_handler::get_double(std::string const& key) const noexcept {
    return query<double, &Config_parser::get_double_value>(key);
  }
  tovo::core::optional<bool> Manifest_handler::get_bool(std::string const& key) const noexcept {
    return query<bool, &Config_parser::get_bool_value>(key);
  }

  bool Manifest_handler::key_exists(std::string const& key) const noexcept {
    try {
      // Building the prefixed key may throw for want of memory, and without the catch noexcept
      // would end the process.
      return config_parser && config_parser->key_exists(apply_prefix(key));
    } catch (...) {
      return false;
    }
  }

  std::string Manifest_handler::apply_prefix(std::string const& key) const { return key_prefix + key; }
  bool Manifest_handler::has_e2e_configuration() const noexcept { return key_exists("/e2e_profile_cfg"); }
  bool Manifest_handler::is_valid() const noexcept { return config_parser && config_parser->is_valid(); }

  std::string Manifest_handler::get_json() const {
    // Only a missing parser counts here: a malformed document has one and goes on to the call
    // below.
    if (!config_parser) throw std::runtime_error{"Config Parser not initialized"};
    return config_parser->get_json();
  }

  tovo::core::optional<std::string> Manifest_handler::get_config_file_path() const noexcept {
    if (!config_loader || !config_parser) return {};
    try {
      auto found = config_loader->get_configuration();
      if (!found.HasValue()) return {};
      auto const& m = found.Value().get_metadata();
      return m.directory + "/" + m.base_name + "." + m.extension;
    } catch (...) {
      return {};
    }
  }

  tovo::core::optional<Manifest_handler::Config_version> Manifest_handler::declared_version() const noexcept {
    if (!config_parser) return {};
    return config_parser->get_config_version();
  }

  Version_compatibility Manifest_handler::check_version_compatible(Config_version const& version) const noexcept {
    auto declared = declared_version();
    if (!declared || declared->text != version.text || declared->major != version.major) {
      return Version_compatibility::incompatible;
    }
    // With 2.3 declared, asking for 2.1 gives newer_minor (3 > 1) and asking for 2.9 gives
    // compatible.
    return declared->minor > version.minor ? Version_compatibility::newer_minor : Version_compatibility::compatible;
  }

  bool Manifest_handler::check_asr_version(std::string const& text) const noexcept {
    auto declared = declared_version();
    // Without the first test an empty argument would match a document whose declared text is
    // empty.
    return !text.empty() && declared && declared->text == text;
  }
  bool Manifest_handler::check_major_version(std::string const& text) const noexcept {
    auto declared = declared_version();
    // Compared as decimal text, so a major of 2 matches "2" but not "02".
    return !text.empty() && declared && std::to_string(static_cast<int>(declared->major)) == text;
  }
  bool Manifest_handler::check_minor_version(std::string const& text) const noexcept {
    auto declared = declared_version();
    // Equality, not order: a declared 3 matches neither "1" nor "9".
    return !text.empty() && declared && std::to_string(static_cast<int>(declared->minor)) == text;
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::config_manifest
