#pragma once
/// Iterators over the members of an object (in name order), the elements of an array, or
/// the one value of any other kind (null has none). The moves do not test the ends: the
/// caller compares with end() first. An offset move on an object iterator gives a copy
/// of `invalid_iterator`. `value()` gives a node on `discarded_json` where nothing stands.

#include <cstddef>
#include <memory>
#include <string>

#include "tovo/kiv/configuration/json_intf.h"

namespace tovo::kiv::configuration {

class Json_iterator_intf {
 public:
  using Iterator = std::unique_ptr<Json_iterator_intf>;

  virtual ~Json_iterator_intf() = default;

  virtual std::unique_ptr<Json_node_intf> value() const = 0;
  /// The member's name; "" at an end position and for every container but an object.
  virtual std::string key() const = 0;
  /// A new iterator `offset` positions away (a signed difference); this one stays.
  virtual Iterator increment_pos_return(std::size_t offset) const = 0;
  /// Moves this iterator by `offset` and gives a new one at the result.
  virtual Iterator increment_pos_inside(std::size_t offset) = 0;
  virtual Iterator pre_increment() = 0;
  virtual Iterator post_increment() = 0;
  virtual Iterator pre_decrement() = 0;
  virtual Iterator post_decrement() = 0;
  /// False for iterators over different values, else whether the positions are equal.
  virtual bool is_equal(Json_iterator_intf const& other) const = 0;

 protected:
  Json_iterator_intf() = default;
  Json_iterator_intf(Json_iterator_intf const&) = default;
  Json_iterator_intf& operator=(Json_iterator_intf const&) = default;
};

}  // namespace tovo::kiv::configuration
