/*
 * Gives read and write access to one JSON value that the node points to but does not own, so
 * several nodes may stand on the same value and see each other's writes. Lookups return new nodes
 * on parts of that value: at() only searches, get_value() creates what is missing, and both answer
 * a miss with a node on the discarded sentinel. Erasing first takes the nested contents apart
 * through detail::tear_down, then lets the library remove the element. Nodes and iterators on a
 * part that was erased or replaced must not be used afterwards.
 */
#include "tovo/kiv/configuration/json_node.h"

#include "json_access.h"
#include "tovo/kiv/configuration/json.h"
#include "tovo/kiv/configuration/json_iterator.h"
#include "tovo/kiv/configuration/json_iterator_const.h"
#include "tovo/kiv/configuration/json_node_const.h"

namespace tovo::kiv::configuration {

namespace {
using nlohmann::json;

// The lookup helpers report a miss as a null pointer; turning it into a node on the sentinel lets
// lookups be chained without a null check.
Json_node_intf::Node node_on(json* v) {
  if (v == nullptr) return construct_discarded_reference();
  return std::make_unique<Json_node>(*v);
}
Json_node_intf::Iterator iterator_on(json::iterator it) { return std::make_unique<Json_iterator>(std::move(it)); }
// The cast is unchecked, so an iterator passed to this wrapper has to be a Json_iterator; another
// implementation of the interface would be undefined behaviour.
json::iterator const& library_iterator(Json_iterator_intf const& it) {
  return static_cast<Json_iterator const&>(it).library_iterator();
}
// The library counts null as primitive, but null has no element to erase, so it is ruled out here.
bool is_scalar(json const& v) { return !v.is_null() && !v.is_discarded() && v.is_primitive(); }
}  // namespace

bool Json_node::is_discarded() const { return value_->is_discarded(); }
bool Json_node::empty() const { return value_->empty(); }
std::size_t Json_node::size() const { return value_->size(); }
value_t Json_node::type() const { return static_cast<value_t>(value_->type()); }
bool Json_node::is_null() const { return value_->is_null(); }
std::size_t Json_node::count(std::string const& key) const { return value_->is_object() ? value_->count(key) : 0; }
Json_node::operator value_t() const { return type(); }
std::string Json_node::dump(int indent, char indent_char, bool ensure_ascii) const {
  return detail::dump(*value_, indent, indent_char, ensure_ascii);
}

Json_node_intf::Iterator Json_node::erase(Json_iterator_intf const& position) {
  auto const& pos = library_iterator(position);
  // The container is compared first because the library throws when iterators of different values
  // are compared. A foreign or end position erases nothing.
  if (detail::container_of(pos) != value_ || pos == value_->end()) return end();
  if (value_->is_object() || value_->is_array()) {
    // The library's destructor allocates to flatten nested containers; taking the element apart
    // beforehand lets it go even when memory has run out.
    detail::tear_down(*pos);
    return iterator_on(value_->erase(pos));
  }
  if (is_scalar(*value_) && pos == value_->begin()) *value_ = nullptr;
  return end();
}

Json_node_intf::Iterator Json_node::erase(Json_iterator_intf const& first, Json_iterator_intf const& last) {
  auto const& from = library_iterator(first);
  auto const& to = library_iterator(last);
  if (detail::container_of(from) != value_ || detail::container_of(to) != value_) return end();
  if (value_->is_object() || value_->is_array()) {
    // Ends only on meeting the last position, so the first must not stand after it. The range is
    // half open: positions 1 to 3 of [1,2,3,4] leave [1,4].
    for (auto it = from; it != to; ++it)
      detail::tear_down(*it);
    return iterator_on(value_->erase(from, to));
  }
  if (is_scalar(*value_) && from == value_->begin() && to == value_->end()) *value_ = nullptr;
  return end();
}

// The largest size_t means that the value is no object, which a plain 0 could not tell from a
// missing name.
std::size_t Json_node::erase(std::string const& key) {
  if (!value_->is_object()) return std::numeric_limits<std::size_t>::max();
  auto const found = value_->find(key);
  if (found == value_->end()) return 0;
  detail::tear_down(*found);
  value_->erase(found);
  return 1;
}

void Json_node::erase(std::size_t index) {
  if (!value_->is_array() || index >= value_->size()) return;
  detail::tear_down((*value_)[index]);
  value_->erase(index);
}

bool Json_node::contains(Json_node_intf const& other) const {
  // The type goes along because get_string() gives an empty string for a number too, which would
  // otherwise pass for a member named "".
  return detail::names_member(*value_, other.type(), other.get_string());
}
bool Json_node::contains(std::string const& key) const { return detail::member(*value_, key) != nullptr; }
// Unlike at(), this can throw the library's errors: a path without its leading slash gives
// parse_error, an index too large for the index type out_of_range.
bool Json_node::contains(Json_path const& path) const { return detail::probe(*value_, path.text()); }

// Allocating the handle may fail, and under noexcept a bad_alloc ends the process; find() lets it
// through instead.
Json_node_intf::Iterator Json_node::begin() noexcept { return iterator_on(value_->begin()); }
Json_node_intf::Iterator Json_node::end() noexcept { return iterator_on(value_->end()); }
Json_node_intf::Iterator Json_node::find(std::string const& key) {
  return iterator_on(value_->is_object() ? value_->find(key) : value_->end());
}
Json_node_intf::Const_iterator Json_node::cbegin() const noexcept {
  return std::make_unique<Json_iterator_const>(std::as_const(*value_).cbegin());
}
Json_node_intf::Const_iterator Json_node::cend() const noexcept {
  return std::make_unique<Json_iterator_const>(std::as_const(*value_).cend());
}

std::string Json_node::value(std::string const& key, std::string default_value) const {
  return detail::member_or(*value_, key, std::move(default_value));
}
int Json_node::value(std::string key, int default_value) const {
  return detail::member_or(*value_, key, default_value);
}
double Json_node::value(std::string key, double default_value) const {
  return detail::member_or(*value_, key, default_value);
}
int Json_node::value(Json_path const& path, int default_value) const {
  return detail::path_or(*value_, path.text(), default_value);
}
double Json_node::value(Json_path const& path, double default_value) const {
  return detail::path_or(*value_, path.text(), default_value);
}
std::string Json_node::value(Json_path const& path, std::string default_value) const {
  return detail::path_or(*value_, path.text(), std::move(default_value));
}

Json_node_intf::Node Json_node::at(std::size_t index) { return node_on(detail::element(*value_, index)); }
Json_node_intf::Node Json_node::at(std::string key) { return node_on(detail::member(*value_, key)); }
Json_node_intf::Node Json_node::at(Json_path const& path) { return node_on(detail::walk_strict(*value_, path.text())); }
Json_node_intf::Node Json_node::get_value(std::size_t index) {
  return node_on(detail::element_creating(*value_, index));
}
Json_node_intf::Node Json_node::get_value(std::string key) { return node_on(detail::member_creating(*value_, key)); }
Json_node_intf::Node Json_node::get_value(Json_path const& path) {
  // Nothing is created unless the whole path can be: on {"k":1}, "/a/-/b/01" fails at 01 and
  // leaves no member a behind.
  return node_on(detail::walk_creating(*value_, path.text()));
}

std::string Json_node::get_string() const { return detail::to_string(*value_).value_or(std::string{}); }
int Json_node::get_integer() const { return detail::to_32_bits<int>(*value_).value_or(0); }
bool Json_node::get_boolean() const { return detail::to_bool(*value_).value_or(false); }
std::uint32_t Json_node::get_short() const { return detail::to_32_bits<std::uint32_t>(*value_).value_or(0); }
float Json_node::get_float() const { return detail::to_float(*value_).value_or(0.0F); }

Json_node_intf::Node Json_node::set_value(std::string value) const {
  // Without this check, a write through a missed lookup would overwrite the sentinel itself.
  if (!value_->is_discarded()) detail::replace(*value_, json(std::move(value)));
  return std::make_unique<Json_node>(*value_);
}
Json_node_intf::Node Json_node::set_value(int value) const {
  if (!value_->is_discarded()) detail::replace(*value_, static_cast<json::number_integer_t>(value));
  return std::make_unique<Json_node>(*value_);
}
std::istream& Json_node::set_json(std::istream& in) const {
  if (value_->is_discarded()) return in;
  json parsed;
  // Parsed into a local first, so malformed text leaves the old value in place.
  if (detail::parse_first(in, parsed)) detail::replace(*value_, std::move(parsed));
  return in;
}

bool Json_node::is_equal(Json_node_intf const& other) const {
  return detail::deep_equal(*value_, static_cast<Json_node const&>(other).json_value());
}
bool Json_node::is_equal(std::string value) const { return detail::deep_equal(*value_, json(std::move(value))); }
bool Json_node::is_equal(int value) const {
  return detail::deep_equal(*value_, json(static_cast<json::number_integer_t>(value)));
}
bool Json_node::is_equal(double value) const { return detail::deep_equal(*value_, json(value)); }

}  // namespace tovo::kiv::configuration
