/*
 * Gives access to one value of a document by its address alone. Lookups lead to further nodes or
 * iterators on the same document, so a write through one node is seen by the others on that value.
 */
#pragma once
/// The mutable node: one pointer to a value inside a document or to `discarded_json`.

#include <nlohmann/json.hpp>

#include "tovo/kiv/configuration/json_node_intf.h"

namespace tovo::kiv::configuration {

class Json_node final : public Json_node_intf {
 public:
  explicit Json_node(nlohmann::json& value) noexcept : value_{&value} {}

  bool is_discarded() const override;
  bool empty() const override;
  std::size_t size() const override;
  value_t type() const override;
  bool is_null() const override;
  std::size_t count(std::string const& key) const override;
  // Not explicit, so a node can be passed or compared where a value_t is expected.
  operator value_t() const override;
  std::string dump(int indent, char indent_char, bool ensure_ascii) const override;
  Iterator erase(Json_iterator_intf const& position) override;
  Iterator erase(Json_iterator_intf const& first, Json_iterator_intf const& last) override;
  std::size_t erase(std::string const& key) override;
  void erase(std::size_t index) override;
  bool contains(Json_node_intf const& other) const override;
  bool contains(std::string const& key) const override;
  bool contains(Json_path const& path) const override;
  Iterator begin() noexcept override;
  Iterator end() noexcept override;
  Iterator find(std::string const& key) override;
  Const_iterator cbegin() const noexcept override;
  Const_iterator cend() const noexcept override;
  std::string value(std::string const& key, std::string default_value) const override;
  // The type of the default picks the overload: 1 asks for an int and 1.0 for a double, while a
  // long converts equally well to both and does not compile.
  int value(std::string key, int default_value) const override;
  double value(std::string key, double default_value) const override;
  int value(Json_path const& path, int default_value) const override;
  double value(Json_path const& path, double default_value) const override;
  std::string value(Json_path const& path, std::string default_value) const override;
  Node at(std::size_t index) override;
  Node at(std::string key) override;
  Node at(Json_path const& path) override;
  Node get_value(std::size_t index) override;
  Node get_value(std::string key) override;
  Node get_value(Json_path const& path) override;
  std::string get_string() const override;
  int get_integer() const override;
  bool get_boolean() const override;
  std::uint32_t get_short() const override;
  float get_float() const override;
  // Const because only the pointer belongs to the node: setting changes the document and leaves
  // the node standing where it was.
  Node set_value(std::string value) const override;
  Node set_value(int value) const override;
  std::istream& set_json(std::istream& in) const override;
  bool is_equal(Json_node_intf const& other) const override;
  bool is_equal(std::string value) const override;
  bool is_equal(int value) const override;
  bool is_equal(double value) const override;

  /// The value this node stands on.
  nlohmann::json& json_value() const noexcept { return *value_; }

 private:
  // Taken from a reference and so not null. Copying a node copies the address, and both copies
  // then stand on one value.
  nlohmann::json* value_;
};

}  // namespace tovo::kiv::configuration
