#pragma once
// The logic that mutable and read-only nodes and iterators share, written once over
// nlohmann::json and nlohmann::json const. Every lookup checks before it touches the
// library: several of its operations assert or are undefined where ours must fall back
// (a read-only lookup of a missing member, reading or erasing at an end position).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "tovo/kiv/configuration/detail/bounded_json.h"
#include "tovo/kiv/configuration/detail/private_member.h"
#include "tovo/kiv/configuration/json_types.h"

namespace tovo::kiv::configuration::detail {

using nlohmann::json;

/// The value an iterator walks. The library keeps it private and throws when iterators
/// of two containers are compared, but ours must tell containers apart quietly.
json* container_of(json::iterator const& it);
json const* container_of(json::const_iterator const& it);

template <class J>
using Iterator_of = std::conditional_t<std::is_const_v<J>, json::const_iterator, json::iterator>;

// ---- Paths -------------------------------------------------------------------------

/// The unescaped tokens of a JSON Pointer text; nothing when the text is malformed.
std::optional<std::vector<std::string>> split_path(std::string const& text);

/// "0", or a digit 1 to 9 followed by digits.
bool is_index_form(std::string const& token);
/// The index a token names when it has the index form and fits in size_t below its
/// largest value.
std::optional<std::size_t> index_of(std::string const& token);

/// The largest number of elements an array can hold.
std::size_t max_array_size();

template <class J>
J* member(J& v, std::string const& key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

template <class J>
J* element(J& v, std::size_t index) {
  return v.is_array() && index < v.size() ? &v[index] : nullptr;
}

/// Every token must name an existing member or element.
template <class J>
J* walk_strict(J& root, std::string const& path) {
  auto tokens = split_path(path);
  if (!tokens) return nullptr;
  J* v = &root;
  for (auto const& token : *tokens) {
    if (v->is_array()) {
      auto index = index_of(token);
      v = index ? element(*v, *index) : nullptr;
    } else {
      v = member(*v, token);
    }
    if (v == nullptr) return nullptr;
  }
  return v;
}

/// Whether every token resolves; raises the library's parse error for a malformed path
/// and its out-of-range error for an array index beyond 64 bits.
bool probe(json const& root, std::string const& path);

/// Creates what is missing on the way; null on failure, and then the value is as it was.
json* walk_creating(json& root, std::string const& path);
json* member_creating(json& v, std::string const& key);
json* element_creating(json& v, std::size_t index);

// ---- Conversions -------------------------------------------------------------------

template <class Int>
Int held_in_range(double d) {
  using limits = std::numeric_limits<Int>;
  if (std::isnan(d)) return 0;
  if (d <= static_cast<double>(limits::min())) return limits::min();
  if (d >= static_cast<double>(limits::max())) return limits::max();
  return static_cast<Int>(d);
}

/// int and uint32: integers give their low 32 bits, floats are truncated toward zero and
/// held to the range, booleans give 0 or 1.
template <class Int>
std::optional<Int> to_32_bits(json const& v) {
  switch (v.type()) {
    case json::value_t::number_integer:
      return static_cast<Int>(static_cast<std::uint32_t>(*v.get_ptr<json::number_integer_t const*>()));
    case json::value_t::number_unsigned:
      return static_cast<Int>(static_cast<std::uint32_t>(*v.get_ptr<json::number_unsigned_t const*>()));
    case json::value_t::number_float:
      return held_in_range<Int>(*v.get_ptr<json::number_float_t const*>());
    case json::value_t::boolean:
      return static_cast<Int>(*v.get_ptr<json::boolean_t const*>() ? 1 : 0);
    default:
      return std::nullopt;
  }
}

std::optional<double> to_double(json const& v);
std::optional<float> to_float(json const& v);
std::optional<std::string> to_string(json const& v);
std::optional<bool> to_bool(json const& v);

template <class T>
std::optional<T> convert(json const& v) {
  if constexpr (std::is_same_v<T, std::string>) {
    return to_string(v);
  } else if constexpr (std::is_same_v<T, double>) {
    return to_double(v);
  } else {
    return to_32_bits<T>(v);
  }
}

template <class T>
T member_or(json const& v, std::string const& key, T fallback) {
  json const* found = member(v, key);
  if (found == nullptr) return fallback;
  auto converted = convert<T>(*found);
  return converted ? std::move(*converted) : std::move(fallback);
}

template <class T>
T path_or(json const& v, std::string const& path, T fallback) {
  json const* found = v.is_object() ? walk_strict(v, path) : nullptr;
  if (found == nullptr) return fallback;
  auto converted = convert<T>(*found);
  return converted ? std::move(*converted) : std::move(fallback);
}

// ---- Comparison, membership, serialisation -----------------------------------------

/// Deep equality; numbers of different kinds compare by numeric value; a discarded value
/// equals nothing.
bool deep_equal(json const& a, json const& b);
/// An object that has a member named by `name`, a string node.
bool names_member(json const& v, value_t name_kind, std::string const& name);
std::string dump(json const& v, int indent, char indent_char, bool ensure_ascii);

// ---- Iteration ---------------------------------------------------------------------

/// What stands at the position: null at an end position, over null, and at any counter
/// but the first over a scalar.
template <class It>
auto target(It const& it) -> decltype(&*it) {
  auto* c = container_of(it);
  if (c->is_null() || it == c->end()) return nullptr;
  if (!c->is_object() && !c->is_array() && it != c->begin()) return nullptr;
  return &*it;
}

template <class It>
std::string key_at(It const& it) {
  auto* c = container_of(it);
  return c->is_object() && it != c->end() ? it.key() : std::string{};
}

template <class It>
bool same_position(It const& a, It const& b) {
  return container_of(a) == container_of(b) && a == b;
}

/// An offset move; on an object, a copy of `invalid_iterator`.
template <class It>
It moved(It it, std::size_t offset, It const& invalid) {
  if (container_of(it)->is_object()) return invalid;
  it += static_cast<std::ptrdiff_t>(offset);
  return it;
}

}  // namespace tovo::kiv::configuration::detail
