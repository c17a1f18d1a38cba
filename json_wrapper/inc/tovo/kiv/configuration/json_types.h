#pragma once
/// The small value types of the JSON wrapper: the kind of a value, a JSON Pointer path and
/// the element type of `array`'s initializer list.

#include <cstdint>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace tovo::kiv::configuration {

/// The kind of a JSON value, numbered as nlohmann::json numbers its kinds. `discarded`
/// marks a failed lookup and is never the result of a successful operation.
enum class value_t : std::uint8_t {
  null = 0,
  object = 1,
  array = 2,
  string = 3,
  boolean = 4,
  number_integer = 5,
  number_unsigned = 6,
  number_float = 7,
  binary = 8,
  discarded = 9,
};

/// A path in JSON Pointer syntax: "" names the value itself, otherwise "/"-introduced
/// tokens in which "~1" stands for "/" and "~0" for "~". The text is checked only when an
/// operation uses it; a malformed text makes that operation fail.
class Json_path {
 public:
  explicit Json_path(std::string text) : text_{std::move(text)} {}
  std::string const& text() const noexcept { return text_; }

 private:
  std::string text_;
};

/// One element of the initializer list of `array`: a JSON value, copied or referred to,
/// exactly as nlohmann::json's own initializer lists hold them.
class Json_ref : public nlohmann::detail::json_ref<nlohmann::json> {
 public:
  using nlohmann::detail::json_ref<nlohmann::json>::json_ref;
};

}  // namespace tovo::kiv::configuration
