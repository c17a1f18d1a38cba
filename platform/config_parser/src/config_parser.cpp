/*
 * Answers typed queries on one parsed JSON document. The constructor fills document_ and records
 * in valid_ whether the text was well formed; the value getters then go through find(), which
 * turns a JSON Pointer into a node or null, and check type and range before they convert. Copying,
 * replacing, releasing and writing the document go through the detail helpers.
 */
#include "tovo/kiv/configuration/config_parser.h"

#include <limits>
#include <type_traits>

#include "tovo/kiv/configuration/detail/bounded_json.h"
#include "tovo/kiv/configuration/detail/json_text.h"

namespace tovo::kiv::configuration {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  using nlohmann::json;

  /// An integer of the document that fits in Int.
  template <class Int>
  tovo::core::optional<Int> integer_in_range(json const* v) {
    // Null from find() covers an invalid parser, a malformed pointer and a missing key alike, so
    // callers pass its result on unchecked.
    if (v == nullptr) return {};
    // Unsigned goes first because is_number_integer() is also true for unsigned values:
    // 18446744073709551615 read as int64 would become -1.
    if (v->is_number_unsigned()) {
      auto u = v->get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return static_cast<Int>(u);
    } else if (v->is_number_integer()) {
      auto s = v->get<std::int64_t>();
      // The sign is tested before the cast to unsigned, which would turn -5 into a huge positive
      // number.
      bool fits = std::is_signed_v<Int> ? s >= static_cast<std::int64_t>(std::numeric_limits<Int>::min()) &&
                                              s <= static_cast<std::int64_t>(std::numeric_limits<Int>::max())
                                        : s >= 0 && static_cast<std::uint64_t>(s) <= std::numeric_limits<Int>::max();
      if (fits) return static_cast<Int>(s);
    }
    // Floating-point numbers end here too: 1.5 is never truncated to an integer.
    return {};
  }
  }  // namespace

  Config_parser::Config_parser(std::istream & in) : valid_{detail::parse_strict(in, document_)} {
    if (!valid_) detail::tear_down(document_);
  }

  Config_parser::~Config_parser() { detail::tear_down(document_); }
  Config_parser::Config_parser(Config_parser const& other)
      : document_(detail::deep_copy(other.document_)), valid_{other.valid_} {}
  Config_parser& Config_parser::operator=(Config_parser const& other) {
    // The copy comes first: if it runs out of memory, valid_ still describes the old document.
    detail::assign_copy(document_, other.document_);
    valid_ = other.valid_;
    return *this;
  }
  Config_parser& Config_parser::operator=(Config_parser&& other) noexcept {
    // On self-assignment the document would be both the target and the source of the replacement.
    if (this != &other) {
      detail::replace(document_, std::move(other.document_));
      valid_ = other.valid_;
    }
    return *this;
  }

  json const* Config_parser::find(std::string const& key) const {
    // The empty pointer names the whole document, so without this check key_exists("") would be
    // true even for malformed text.
    if (!valid_) return nullptr;
    try {
      json::json_pointer const pointer{key};
      // The result points into document_ and lasts only until the parser is assigned to or
      // destroyed.
      return document_.contains(pointer) ? &document_.at(pointer) : nullptr;
    } catch (json::exception const&) {
      return nullptr;  // a malformed pointer, or an index that is not one
    }
  }

  tovo::core::optional<std::string> Config_parser::get_string_value(std::string const& key) const {
    json const* v = find(key);
    if (v == nullptr || !v->is_string()) return {};
    return v->get<std::string>();
  }
  tovo::core::optional<std::int32_t> Config_parser::get_int32_value(std::string const& key) const {
    return integer_in_range<std::int32_t>(find(key));
  }
  tovo::core::optional<std::uint32_t> Config_parser::get_uint32_value(std::string const& key) const {
    return integer_in_range<std::uint32_t>(find(key));
  }
  tovo::core::optional<std::int64_t> Config_parser::get_int64_value(std::string const& key) const {
    return integer_in_range<std::int64_t>(find(key));
  }
  tovo::core::optional<std::uint64_t> Config_parser::get_uint64_value(std::string const& key) const {
    return integer_in_range<std::uint64_t>(find(key));
  }
  tovo::core::optional<float> Config_parser::get_float_value(std::string const& key) const {
    json const* v = find(key);
    if (v == nullptr || !v->is_number()) return {};
    auto d = v->get<double>();
    // Converting a double beyond float's range is undefined behaviour, so 1e300 gives an empty
    // optional instead.
    if (d > std::numeric_limits<float>::max() || d < std::numeric_limits<float>::lowest()) return {};
    return static_cast<float>(d);
  }
  tovo::core::optional<double> Config_parser::get_double_value(std::string const& key) const {
    json const* v = find(key);
    if (v == nullptr || !v->is_number()) return {};
    // Integers are accepted too, but beyond 2^53 they may be rounded: 9007199254740993 reads as
    // 9007199254740992.
    return v->get<double>();
  }
  tovo::core::optional<bool> Config_parser::get_bool_value(std::string const& key) const {
    json const* v = find(key);
    if (v == nullptr || !v->is_boolean()) return {};
    return v->get<bool>();
  }
  bool Config_parser::key_exists(std::string const& key) const { return find(key) != nullptr; }

  std::string Config_parser::get_json() const {
    if (!valid_) return {};
    // An indent of -1 selects the compact form; replace substitutes invalid UTF-8 in strings
    // instead of throwing.
    return detail::write_text(document_, -1, ' ', false, json::error_handler_t::replace);
  }

  tovo::core::optional<Config_version> Config_parser::get_config_version() const {
    auto text = get_string_value("/config_version/text");
    auto major = integer_in_range<std::uint8_t>(find("/config_version/major"));
    auto minor = integer_in_range<std::uint8_t>(find("/config_version/minor"));
    // All three members or nothing: a major of 256 fails the uint8 range and discards the whole
    // version.
    if (!text || !major || !minor) return {};
    return Config_version{*text, *major, *minor};
  }

  tovo::core::optional<std::string> Config_parser::get_autosar_version() {
    return std::string{ORVA_FLAVOUR_19_03 ? "R19-03" : "R20-11"};
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::configuration
