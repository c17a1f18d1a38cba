#pragma once
/// A read-only view on one JSON value: the inspection, lookup, conversion, comparison and
/// iteration of Json_node_intf, with the same results, and no edits. Its `get_value`
/// never creates anything and gives what `at` gives.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tovo/kiv/configuration/json_intf.h"
#include "tovo/kiv/configuration/json_types.h"

namespace tovo::kiv::configuration {

class Json_node_const_intf {
 public:
  using Node = std::unique_ptr<Json_node_const_intf>;
  using Iterator = std::unique_ptr<Json_iterator_const_intf>;

  virtual ~Json_node_const_intf() = default;

  /// As Json_node_intf::dump.
  virtual std::string dump(int indent, char indent_char, bool ensure_ascii) const = 0;
  virtual bool is_discarded() const = 0;
  virtual bool empty() const = 0;
  virtual std::size_t size() const = 0;
  virtual value_t type() const = 0;
  virtual bool is_null() const = 0;
  virtual std::size_t count(std::string const& key) const = 0;
  virtual operator value_t() const = 0;
  virtual bool contains(Json_node_const_intf const& other) const = 0;
  virtual bool contains(Json_node_intf const& other) const = 0;
  virtual bool contains(std::string const& key) const = 0;
  /// Raises the same two nlohmann::json exceptions as Json_node_intf::contains(path).
  virtual bool contains(Json_path const& path) const = 0;
  /// The first and the end position; memory exhaustion here ends the process.
  virtual Iterator begin() const noexcept = 0;
  virtual Iterator end() const noexcept = 0;
  virtual Iterator find(std::string const& key) const = 0;
  virtual Iterator cbegin() const noexcept = 0;
  virtual Iterator cend() const noexcept = 0;
  virtual Node at(std::size_t index) const = 0;
  virtual Node at(std::string key) const = 0;
  virtual Node at(Json_path const& path) const = 0;
  virtual std::string value(std::string const& key, std::string default_value) const = 0;
  virtual int value(std::string key, int default_value) const = 0;
  virtual double value(std::string key, double default_value) const = 0;
  virtual int value(Json_path const& path, int default_value) const = 0;
  virtual double value(Json_path const& path, double default_value) const = 0;
  virtual std::string value(Json_path const& path, std::string default_value) const = 0;
  virtual bool is_equal(Json_node_const_intf const& other) const = 0;
  virtual bool is_equal(Json_node_intf const& other) const = 0;
  virtual bool is_equal(std::string value) const = 0;
  virtual bool is_equal(int value) const = 0;
  virtual bool is_equal(double value) const = 0;
  virtual std::string get_string() const = 0;
  virtual int get_integer() const = 0;
  virtual bool get_boolean() const = 0;
  virtual std::uint32_t get_short() const = 0;
  virtual float get_float() const = 0;
  virtual Node get_value(std::size_t index) const = 0;
  virtual Node get_value(std::string key) const = 0;
  virtual Node get_value(Json_path const& path) const = 0;

 protected:
  Json_node_const_intf() = default;
  Json_node_const_intf(Json_node_const_intf const&) = default;
  Json_node_const_intf& operator=(Json_node_const_intf const&) = default;
};

}  // namespace tovo::kiv::configuration
