/*
 * Offers the queries of a node without erasing or setting, holding just the address of a const
 * value. Lookups give nodes and iterators that are read-only too, so a caller who starts here
 * stays unable to change the document.
 */
#pragma once
/// The read-only node: one pointer to a value inside a document or to `discarded_json`.

#include <nlohmann/json.hpp>

#include "tovo/kiv/configuration/json_node_const_intf.h"

namespace tovo::kiv::configuration {

class Json_node_const final : public Json_node_const_intf {
 public:
  // A const reference also binds to a temporary, whose address would dangle after the call; pass a
  // value that lives on in its document.
  explicit Json_node_const(nlohmann::json const& value) noexcept : value_{&value} {}

  std::string dump(int indent, char indent_char, bool ensure_ascii) const override;
  bool is_discarded() const override;
  bool empty() const override;
  std::size_t size() const override;
  value_t type() const override;
  bool is_null() const override;
  std::size_t count(std::string const& key) const override;
  operator value_t() const override;
  bool contains(Json_node_const_intf const& other) const override;
  // Accepts a mutable node directly, so the caller need not fetch a read-only one for the same
  // value.
  bool contains(Json_node_intf const& other) const override;
  bool contains(std::string const& key) const override;
  bool contains(Json_path const& path) const override;
  Iterator begin() const noexcept override;
  Iterator end() const noexcept override;
  Iterator find(std::string const& key) const override;
  // Same type as begin(), unlike in the mutable node, where the two differ.
  Iterator cbegin() const noexcept override;
  Iterator cend() const noexcept override;
  Node at(std::size_t index) const override;
  Node at(std::string key) const override;
  Node at(Json_path const& path) const override;
  std::string value(std::string const& key, std::string default_value) const override;
  int value(std::string key, int default_value) const override;
  double value(std::string key, double default_value) const override;
  int value(Json_path const& path, int default_value) const override;
  double value(Json_path const& path, double default_value) const override;
  std::string value(Json_path const& path, std::string default_value) const override;
  bool is_equal(Json_node_const_intf const& other) const override;
  bool is_equal(Json_node_intf const& other) const override;
  bool is_equal(std::string value) const override;
  bool is_equal(int value) const override;
  bool is_equal(double value) const override;
  std::string get_string() const override;
  int get_integer() const override;
  bool get_boolean() const override;
  std::uint32_t get_short() const override;
  float get_float() const override;
  Node get_value(std::size_t index) const override;
  Node get_value(std::string key) const override;
  Node get_value(Json_path const& path) const override;

  nlohmann::json const& json_value() const noexcept { return *value_; }

 private:
  // Const only as seen from here: a mutable node on the same value can still change it, and the
  // change shows through this pointer.
  nlohmann::json const* value_;
};

}  // namespace tovo::kiv::configuration
