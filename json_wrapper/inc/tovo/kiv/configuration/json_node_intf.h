#pragma once
/// A mutable view on one JSON value inside a document. Every lookup gives a new node
/// (on `discarded_json` when it fails); the setters are const because they change the
/// value the node points at, not the node. Failures never throw (see json_intf.h).

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "tovo/kiv/configuration/json_intf.h"
#include "tovo/kiv/configuration/json_types.h"

namespace tovo::kiv::configuration {

class Json_node_intf {
 public:
  using Node = std::unique_ptr<Json_node_intf>;
  using Iterator = std::unique_ptr<Json_iterator_intf>;
  using Const_iterator = std::unique_ptr<Json_iterator_const_intf>;

  virtual ~Json_node_intf() = default;

  virtual bool is_discarded() const = 0;
  /// null, and objects and arrays without content, are empty; other kinds are not.
  virtual bool empty() const = 0;
  /// 0 for null, the number of members or elements, 1 for every other kind.
  virtual std::size_t size() const = 0;
  virtual value_t type() const = 0;
  virtual bool is_null() const = 0;
  /// 1 when the value is an object with a member `key`, else 0.
  virtual std::size_t count(std::string const& key) const = 0;
  virtual operator value_t() const = 0;
  /// nlohmann::json's serialisation; a negative indent gives one line. An indent of 0 or
  /// more puts each member and element on a line of its own, `indent` times `indent_char`
  /// per level, whatever the indent and the depth; no depth of nesting overflows the stack.
  /// "" when the value holds invalid UTF-8; an output too large for memory throws
  /// std::bad_alloc.
  virtual std::string dump(int indent, char indent_char, bool ensure_ascii) const = 0;

  /// Removes the member or element at `position` (which must come from this value) and
  /// gives the position after it; a scalar's first position turns the value into null.
  /// An end position, or a position of another value, removes nothing and gives the end.
  virtual Iterator erase(Json_iterator_intf const& position) = 0;
  /// Removes [first, last); first must not lie after last.
  virtual Iterator erase(Json_iterator_intf const& first, Json_iterator_intf const& last) = 0;
  /// The number of members removed (0 or 1); the largest size_t when not an object.
  virtual std::size_t erase(std::string const& key) = 0;
  /// Removes element `index` of an array; nothing happens otherwise.
  virtual void erase(std::size_t index) = 0;

  /// True when this is an object and `other` holds a string naming one of its members.
  virtual bool contains(Json_node_intf const& other) const = 0;
  virtual bool contains(std::string const& key) const = 0;
  /// True when every token of `path` resolves. Throws nlohmann::json::parse_error for a
  /// malformed path and nlohmann::json::out_of_range for an array index beyond 64 bits.
  virtual bool contains(Json_path const& path) const = 0;

  /// The first and the end position. They cannot fail: memory exhaustion here ends the
  /// process.
  virtual Iterator begin() noexcept = 0;
  virtual Iterator end() noexcept = 0;
  /// The member `key` of an object; the end position in every other case.
  virtual Iterator find(std::string const& key) = 0;
  virtual Const_iterator cbegin() const noexcept = 0;
  virtual Const_iterator cend() const noexcept = 0;

  /// The member found by key or path, converted to the default's type, when this value is
  /// an object; the default otherwise.
  virtual std::string value(std::string const& key, std::string default_value) const = 0;
  virtual int value(std::string key, int default_value) const = 0;
  virtual double value(std::string key, double default_value) const = 0;
  virtual int value(Json_path const& path, int default_value) const = 0;
  virtual double value(Json_path const& path, double default_value) const = 0;
  virtual std::string value(Json_path const& path, std::string default_value) const = 0;

  /// Lookups that change nothing; a node on `discarded_json` when nothing is found.
  virtual Node at(std::size_t index) = 0;
  virtual Node at(std::string key) = 0;
  virtual Node at(Json_path const& path) = 0;
  /// Lookups that create: null becomes an array or object, missing members are inserted
  /// as null, arrays grow with nulls up to the index. A path of more than 1024 tokens, or
  /// an index that no array can hold, fails and changes nothing; an index too large for
  /// memory throws std::bad_alloc and changes nothing either.
  virtual Node get_value(std::size_t index) = 0;
  virtual Node get_value(std::string key) = 0;
  virtual Node get_value(Json_path const& path) = 0;

  /// The value converted; "", 0, false, 0, 0.0 when it does not convert. Integers give
  /// their low 32 bits, floats are truncated toward zero and held to the type's range.
  virtual std::string get_string() const = 0;
  virtual int get_integer() const = 0;
  virtual bool get_boolean() const = 0;
  virtual std::uint32_t get_short() const = 0;
  virtual float get_float() const = 0;

  /// Replace the value; a node on `discarded_json` ignores them.
  virtual Node set_value(std::string value) const = 0;
  virtual Node set_value(int value) const = 0;
  /// Reads the first JSON text of `in` into the value, as nlohmann::json's stream
  /// extraction reads it: what follows a text that ends in a bracket, brace, quote or
  /// literal stays unread, but a number ends only at the character after it, which is
  /// read too ("7,8" leaves "8"; "1e5x" leaves nothing). On a malformed text, nesting
  /// deeper than 1024 levels or a read error the value stays as it was. Either way the
  /// stream's fail and bad flags are cleared; its exception mask is kept and throws
  /// nothing here.
  virtual std::istream& set_json(std::istream& in) const = 0;

  /// Deep equality, numbers of different kinds by numeric value; never equal to, or as,
  /// a discarded value.
  virtual bool is_equal(Json_node_intf const& other) const = 0;
  virtual bool is_equal(std::string value) const = 0;
  virtual bool is_equal(int value) const = 0;
  virtual bool is_equal(double value) const = 0;

 protected:
  Json_node_intf() = default;
  Json_node_intf(Json_node_intf const&) = default;
  Json_node_intf& operator=(Json_node_intf const&) = default;
};

}  // namespace tovo::kiv::configuration
