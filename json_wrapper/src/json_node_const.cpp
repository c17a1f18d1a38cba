/*
 * Reads one JSON value that the node points to but does not own, and offers no way to change it.
 * Lookups use the same strict helpers as the mutable node's at(), so a miss gives a node on the
 * discarded sentinel and the document stays as it is. Typed and defaulted reads convert what they
 * find, and fall back to a neutral value or to the caller's default.
 */
#include "tovo/kiv/configuration/json_node_const.h"

#include "json_access.h"
#include "tovo/kiv/configuration/json.h"
#include "tovo/kiv/configuration/json_iterator_const.h"
#include "tovo/kiv/configuration/json_node.h"

namespace tovo::kiv::configuration {

namespace {
using nlohmann::json;

// A null pointer from a lookup helper means a miss and becomes a node on the sentinel, so chained
// lookups need no check in between.
Json_node_const_intf::Node node_on(json const* v) {
  if (v == nullptr) return construct_discarded_const_reference();
  return std::make_unique<Json_node_const>(*v);
}
Json_node_const_intf::Iterator iterator_on(json::const_iterator it) {
  return std::make_unique<Json_iterator_const>(std::move(it));
}
}  // namespace

std::string Json_node_const::dump(int indent, char indent_char, bool ensure_ascii) const {
  return detail::dump(*value_, indent, indent_char, ensure_ascii);
}
bool Json_node_const::is_discarded() const { return value_->is_discarded(); }
bool Json_node_const::empty() const { return value_->empty(); }
std::size_t Json_node_const::size() const { return value_->size(); }
value_t Json_node_const::type() const { return static_cast<value_t>(value_->type()); }
bool Json_node_const::is_null() const { return value_->is_null(); }
std::size_t Json_node_const::count(std::string const& key) const {
  // Names are unique within an object, so the result is 0 or 1.
  return value_->is_object() ? value_->count(key) : 0;
}
Json_node_const::operator value_t() const { return type(); }

bool Json_node_const::contains(Json_node_const_intf const& other) const {
  return detail::names_member(*value_, other.type(), other.get_string());
}
bool Json_node_const::contains(Json_node_intf const& other) const {
  return detail::names_member(*value_, other.type(), other.get_string());
}
bool Json_node_const::contains(std::string const& key) const { return detail::member(*value_, key) != nullptr; }
bool Json_node_const::contains(Json_path const& path) const { return detail::probe(*value_, path.text()); }

// The handle is allocated under noexcept: running out of memory here ends the process instead of
// throwing.
Json_node_const_intf::Iterator Json_node_const::begin() const noexcept { return iterator_on(value_->cbegin()); }
Json_node_const_intf::Iterator Json_node_const::end() const noexcept { return iterator_on(value_->cend()); }
Json_node_const_intf::Iterator Json_node_const::find(std::string const& key) const {
  return iterator_on(value_->is_object() ? value_->find(key) : value_->cend());
}
// The view is const already, so begin() yields the right iterator type.
Json_node_const_intf::Iterator Json_node_const::cbegin() const noexcept { return begin(); }
Json_node_const_intf::Iterator Json_node_const::cend() const noexcept { return end(); }

Json_node_const_intf::Node Json_node_const::at(std::size_t index) const {
  return node_on(detail::element(*value_, index));
}
Json_node_const_intf::Node Json_node_const::at(std::string key) const { return node_on(detail::member(*value_, key)); }
Json_node_const_intf::Node Json_node_const::at(Json_path const& path) const {
  // Malformed paths and unfit indices count as misses: on {"a":[1]}, "/a/-" and "/a/01" both give
  // the sentinel.
  return node_on(detail::walk_strict(*value_, path.text()));
}

std::string Json_node_const::value(std::string const& key, std::string default_value) const {
  return detail::member_or(*value_, key, std::move(default_value));
}
int Json_node_const::value(std::string key, int default_value) const {
  // Conversion decides whether the default is used: true reads as 1 and 3.9 as 3, while a string
  // gives the default.
  return detail::member_or(*value_, key, default_value);
}
double Json_node_const::value(std::string key, double default_value) const {
  // A boolean does not count as a number here, unlike in the int overload: true gives the default.
  return detail::member_or(*value_, key, default_value);
}
int Json_node_const::value(Json_path const& path, int default_value) const {
  // Looks only below an object: on the array [5], "/0" gives the default although the element
  // exists.
  return detail::path_or(*value_, path.text(), default_value);
}
double Json_node_const::value(Json_path const& path, double default_value) const {
  return detail::path_or(*value_, path.text(), default_value);
}
std::string Json_node_const::value(Json_path const& path, std::string default_value) const {
  return detail::path_or(*value_, path.text(), std::move(default_value));
}

bool Json_node_const::is_equal(Json_node_const_intf const& other) const {
  // The cast is unchecked: the operand has to be a Json_node_const, just as the overload for
  // Json_node_intf needs a Json_node.
  return detail::deep_equal(*value_, static_cast<Json_node_const const&>(other).json_value());
}
bool Json_node_const::is_equal(Json_node_intf const& other) const {
  return detail::deep_equal(*value_, static_cast<Json_node const&>(other).json_value());
}
bool Json_node_const::is_equal(std::string value) const { return detail::deep_equal(*value_, json(std::move(value))); }
bool Json_node_const::is_equal(int value) const {
  return detail::deep_equal(*value_, json(static_cast<json::number_integer_t>(value)));
}
bool Json_node_const::is_equal(double value) const { return detail::deep_equal(*value_, json(value)); }

std::string Json_node_const::get_string() const { return detail::to_string(*value_).value_or(std::string{}); }
// Floating values are cut toward zero and clamped, so 3.9 gives 3 and 1e100 the largest int.
int Json_node_const::get_integer() const { return detail::to_32_bits<int>(*value_).value_or(0); }
bool Json_node_const::get_boolean() const { return detail::to_bool(*value_).value_or(false); }
// A negative integer wraps, so -1 reads as 4294967295, whereas the floating value -3.9 gives 0.
std::uint32_t Json_node_const::get_short() const { return detail::to_32_bits<std::uint32_t>(*value_).value_or(0); }
float Json_node_const::get_float() const { return detail::to_float(*value_).value_or(0.0F); }

// Forwards to at(): a read-only node may not create anything, so a missing element stays missing
// where the mutable get_value() would add it.
Json_node_const_intf::Node Json_node_const::get_value(std::size_t index) const { return at(index); }
Json_node_const_intf::Node Json_node_const::get_value(std::string key) const { return at(std::move(key)); }
Json_node_const_intf::Node Json_node_const::get_value(Json_path const& path) const { return at(path); }

}  // namespace tovo::kiv::configuration
