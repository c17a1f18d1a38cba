#pragma once
/// Typed access to one configuration document (a manifest), found by the configuration
/// loader and read by the configuration parser. Copies share the loader and the parser;
/// a handler is safe for concurrent reads. Nothing is logged.

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "tovo/core/optional.h"
#include "tovo/kiv/configuration/config_loader.h"
#include "tovo/kiv/configuration/config_parser.h"

namespace tovo::kiv::config_manifest {

enum class Version_compatibility : std::uint8_t {
  compatible = 0,    ///< same text and major, the document's minor not greater
  newer_minor = 1,   ///< same text and major, the document's minor greater
  incompatible = 2,  ///< text or major differ, or no document or version to compare
};

ORVA_FLAVOUR_NAMESPACE {
  class Manifest_handler {
   public:
    using Config_version = tovo::kiv::configuration::Config_version;

    /// Finds the configuration called `name` (see make_config_loader). Never throws: when
    /// no document is found, or finding or reading it fails, the handler has no document
    /// and every query finds nothing.
    explicit Manifest_handler(std::string const& name) noexcept;
    /// Reads the caller's stream. Exceptions of the loader or the parser pass through.
    explicit Manifest_handler(std::shared_ptr<std::istream> const& stream);

    /// The value at a JSON Pointer key, as the parser gives it; empty without a document.
    tovo::core::optional<std::string> get_string(std::string const& key) const noexcept;
    tovo::core::optional<std::int32_t> get_int32(std::string const& key) const noexcept;
    tovo::core::optional<std::uint32_t> get_uint32(std::string const& key) const noexcept;
    tovo::core::optional<std::int64_t> get_int64(std::string const& key) const noexcept;
    tovo::core::optional<std::uint64_t> get_uint64(std::string const& key) const noexcept;
    tovo::core::optional<float> get_float(std::string const& key) const noexcept;
    tovo::core::optional<double> get_double(std::string const& key) const noexcept;
    tovo::core::optional<bool> get_bool(std::string const& key) const noexcept;
    /// False also when the lookup fails in any way.
    bool key_exists(std::string const& key) const noexcept;

    /// The key as it reaches the parser: the handler's prefix (empty) followed by `key`.
    std::string apply_prefix(std::string const& key) const;
    /// Whether the document has "/e2e_profile_cfg".
    bool has_e2e_configuration() const noexcept;
    bool is_valid() const noexcept;
    /// The document's text; throws std::runtime_error "Config Parser not initialized"
    /// without a document.
    std::string get_json() const;
    /// The platform's AUTOSAR release as the parser reports it; empty for an empty name.
    tovo::core::optional<std::string> const& get_platform_version() const noexcept { return autosar_version; }
    /// directory/base_name.extension of the document; empty without one.
    tovo::core::optional<std::string> get_config_file_path() const noexcept;

    Version_compatibility check_version_compatible(Config_version const& version) const noexcept;
    /// Each false for an empty argument and when there is no declared version.
    bool check_asr_version(std::string const& text) const noexcept;
    bool check_major_version(std::string const& text) const noexcept;
    bool check_minor_version(std::string const& text) const noexcept;

   private:
    template <class T,
              tovo::core::optional<T> (tovo::kiv::configuration::Config_parser::*get)(std::string const&) const>
    tovo::core::optional<T> query(std::string const& key) const noexcept {
      if (!config_parser) return {};
      return ((*config_parser).*get)(apply_prefix(key));
    }
    void open(std::unique_ptr<tovo::kiv::configuration::Config_loader> loader);
    tovo::core::optional<Config_version> declared_version() const noexcept;

    std::shared_ptr<tovo::kiv::configuration::Config_loader> config_loader;
    std::shared_ptr<tovo::kiv::configuration::Config_parser> config_parser;
    tovo::core::optional<std::string> autosar_version;
    std::string key_prefix;
  };

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::config_manifest
