/*
 * Lets callers walk a document without being able to change it: each move returns a new heap
 * iterator that the caller owns, and value() leads on to a read-only node.
 */
#pragma once
/// The read-only iterator: the moves and results of Json_iterator_intf, yielding
/// read-only nodes.

#include <cstddef>
#include <memory>
#include <string>

#include "tovo/kiv/configuration/json_intf.h"

namespace tovo::kiv::configuration {

class Json_iterator_const_intf {
 public:
  using Iterator = std::unique_ptr<Json_iterator_const_intf>;

  virtual ~Json_iterator_const_intf() = default;

  virtual Iterator increment_pos_return(std::size_t offset) const = 0;
  virtual Iterator increment_pos_inside(std::size_t offset) = 0;
  virtual Iterator pre_increment() = 0;
  virtual Iterator post_increment() = 0;
  virtual Iterator pre_decrement() = 0;
  virtual Iterator post_decrement() = 0;
  virtual bool is_equal(Json_iterator_const_intf const& other) const = 0;
  virtual std::unique_ptr<Json_node_const_intf> value() const = 0;
  virtual std::string key() const = 0;

 protected:
  // Copying is protected, so only derived classes can copy and an iterator cannot be sliced or
  // assigned through this interface.
  Json_iterator_const_intf() = default;
  Json_iterator_const_intf(Json_iterator_const_intf const&) = default;
  Json_iterator_const_intf& operator=(Json_iterator_const_intf const&) = default;
};

}  // namespace tovo::kiv::configuration
