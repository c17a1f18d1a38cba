#pragma once
/// The configuration parser: typed queries by JSON Pointer on one JSON document.
///
/// A document declares its version in a top-level member "config_version", an object with
/// the members "text" (a string), "major" and "minor" (integers 0 to 255), for example
/// {"config_version": {"text": "manifest", "major": 2, "minor": 1}}.
///
/// Nothing here throws but memory exhaustion. Copies, the text and the release of a document
/// walk it without recursion, so that a document at the nesting limit is handled on a
/// 64 KiB stack. Malformed text (also nesting deeper than
/// 1024 levels, a NUL byte or a read error) makes the parser invalid: every query then
/// finds nothing. A getter gives an empty optional when the key is malformed or missing,
/// or when the value has another type or lies outside the getter's range. A parser is
/// immutable after construction, so its const operations may run from several threads.

#include <cstdint>
#include <istream>
#include <string>

#include <nlohmann/json.hpp>

#include "tovo/core/flavour.h"
#include "tovo/core/optional.h"

namespace tovo::kiv::configuration {
ORVA_FLAVOUR_NAMESPACE {
  /// The version that a document declares.
  struct Config_version {
    std::string text;
    std::uint8_t major;
    std::uint8_t minor;
  };

  class Config_parser {
   public:
    /// Reads one JSON text from `in`, to its end.
    explicit Config_parser(std::istream& in);
    /// Takes no memory, whatever the document holds.
    ~Config_parser();
    /// Throw only std::bad_alloc, and then leave the target as it was. The document that an
    /// assignment replaces goes without taking memory, so the move assignment cannot fail.
    Config_parser(Config_parser const& other);
    Config_parser(Config_parser&&) noexcept = default;
    Config_parser& operator=(Config_parser const& other);
    Config_parser& operator=(Config_parser&& other) noexcept;

    tovo::core::optional<std::string> get_string_value(std::string const& key) const;
    tovo::core::optional<std::int32_t> get_int32_value(std::string const& key) const;
    tovo::core::optional<std::uint32_t> get_uint32_value(std::string const& key) const;
    tovo::core::optional<std::int64_t> get_int64_value(std::string const& key) const;
    tovo::core::optional<std::uint64_t> get_uint64_value(std::string const& key) const;
    tovo::core::optional<float> get_float_value(std::string const& key) const;
    tovo::core::optional<double> get_double_value(std::string const& key) const;
    tovo::core::optional<bool> get_bool_value(std::string const& key) const;
    /// Whether `key`, a JSON Pointer, names a value of the document.
    bool key_exists(std::string const& key) const;

    /// Whether the text was one well-formed JSON document.
    bool is_valid() const noexcept { return valid_; }
    /// The document as compact JSON text; empty when the parser is invalid.
    std::string get_json() const;
    /// The version the document declares; empty when it declares none or an invalid one.
    tovo::core::optional<Config_version> get_config_version() const;

    /// The AUTOSAR release of this platform: "R19-03" or "R20-11".
    static tovo::core::optional<std::string> get_autosar_version();

   private:
    nlohmann::json const* find(std::string const& key) const;

    nlohmann::json document_;
    bool valid_;
  };

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::configuration
