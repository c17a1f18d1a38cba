/*
 * Turns operator syntax on a handle into virtual calls on the node or iterator it owns, and wraps
 * the pointer that comes back in a fresh handle. Two templates hold the pointer and the shared
 * forwarding; `Self` is the concrete handle, so a lookup on a read-only handle yields read-only
 * handles again. Node handles give iterator handles, whose dereference gives node handles. The
 * owned pointer is used without a null check, so a handle that was moved from must not be used
 * until it is assigned a new handle.
 */
#pragma once
/// The owning handles: each holds one node or iterator and gives its operations in
/// operator syntax. Every operation that yields a node or an iterator returns a new handle
/// owning the new object; a handle is moved, never copied.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "tovo/kiv/configuration/json_iterator_const_intf.h"
#include "tovo/kiv/configuration/json_iterator_intf.h"
#include "tovo/kiv/configuration/json_node_const_intf.h"
#include "tovo/kiv/configuration/json_node_intf.h"

namespace tovo::kiv::configuration {

// Node and iterator handles return one another, so the names must be known first. The return types
// may stay incomplete here because the functions are only declared, and the bodies in the
// templates are compiled on use.
class Json_node_reference;
class Json_node_const_reference;
class Json_iterator_reference;
class Json_iterator_const_reference;

namespace detail {

/// What the mutable and the read-only node handle share.
template <class Node, class Self>
class Node_reference_base {
 public:
  explicit Node_reference_base(std::unique_ptr<Node> node) noexcept : node_{std::move(node)} {}

  // On a mutable node this creates what is missing, even through a const handle: on a null value,
  // `h["a"]["b"]` first makes {"a":null}, then {"a":{"b":null}}. Use `at` to look without changing
  // the document.
  Self operator[](std::size_t index) const { return Self{node_->get_value(index)}; }
  Self operator[](std::string key) const { return Self{node_->get_value(std::move(key))}; }
  Self operator[](Json_path const& path) const { return Self{node_->get_value(path)}; }
  Self at(std::size_t index) const { return Self{node_->at(index)}; }
  Self at(std::string key) const { return Self{node_->at(std::move(key))}; }
  Self at(Json_path const& path) const { return Self{node_->at(path)}; }
  // The node stays owned by the handle, so the reference ends with it. This is the way to
  // operations without a forwarder here, such as `is_equal`.
  Node& operator*() const noexcept { return *node_; }

  std::string value(std::string const& key, std::string fallback) const {
    return node_->value(key, std::move(fallback));
  }
  // The fallback's type picks the overload and so the conversion: 0 reads an int, 0.0 a double.
  int value(std::string key, int fallback) const { return node_->value(std::move(key), fallback); }
  double value(std::string key, double fallback) const { return node_->value(std::move(key), fallback); }
  int value(Json_path const& path, int fallback) const { return node_->value(path, fallback); }
  double value(Json_path const& path, double fallback) const { return node_->value(path, fallback); }
  std::string value(Json_path const& path, std::string fallback) const {
    return node_->value(path, std::move(fallback));
  }

  bool empty() const { return node_->empty(); }
  value_t type() const { return node_->type(); }
  bool is_null() const { return node_->is_null(); }
  std::size_t count(std::string const& key) const { return node_->count(key); }
  std::size_t size() const { return node_->size(); }
  bool is_discarded() const { return node_->is_discarded(); }
  // The interface declares no defaults; these give one line, while `dump(2)` indents by two spaces
  // per level.
  std::string dump(int indent = -1, char indent_char = ' ', bool ensure_ascii = false) const {
    return node_->dump(indent, indent_char, ensure_ascii);
  }

  bool contains(Json_node_intf const& other) const { return node_->contains(other); }
  bool contains(std::string const& key) const { return node_->contains(key); }
  bool contains(Json_path const& path) const { return node_->contains(path); }

 protected:
  // Constness of the handle does not reach the node behind this pointer.
  std::unique_ptr<Node> node_;
};

/// What the mutable and the read-only iterator handle share.
template <class Iterator, class Self, class Node_reference>
class Iterator_reference_base {
 public:
  explicit Iterator_reference_base(std::unique_ptr<Iterator> it) noexcept : it_{std::move(it)} {}

  bool operator==(Self const& other) const { return it_->is_equal(other.get()); }
  bool operator!=(Self const& other) const { return !it_->is_equal(other.get()); }
  // The result is a separate handle, not a reference to this one, so in `++(++it)` the second step
  // acts on the temporary.
  Self operator++() { return Self{it_->pre_increment()}; }
  Self operator++(int) { return Self{it_->post_increment()}; }
  Self operator--() { return Self{it_->pre_decrement()}; }
  Self operator--(int) { return Self{it_->post_decrement()}; }
  Self operator+(std::size_t n) const { return Self{it_->increment_pos_return(n)}; }
  // The unsigned negation wraps: with a 64-bit size_t, n = 3 passes 2^64 - 3, which is -3 modulo
  // 2^64.
  Self operator-(std::size_t n) const { return Self{it_->increment_pos_return(0 - n)}; }
  Self operator+=(std::size_t n) { return Self{it_->increment_pos_inside(n)}; }
  Self operator-=(std::size_t n) { return Self{it_->increment_pos_inside(0 - n)}; }
  // Returns by value, so a range-for over a handle needs `auto` or `auto&&`; `auto&` does not
  // bind.
  Node_reference operator*() const { return Node_reference{it_->value()}; }
  Node_reference value() const { return Node_reference{it_->value()}; }
  std::string key() const { return it_->key(); }

  /// The iterator this handle owns.
  Iterator& get() const noexcept { return *it_; }

 protected:
  std::unique_ptr<Iterator> it_;
};

}  // namespace detail

class Json_node_reference : public detail::Node_reference_base<Json_node_intf, Json_node_reference> {
 public:
  using Node_reference_base::Node_reference_base;

  /// Replace the value and give a handle on it.
  Json_node_reference operator=(int value);
  // Assigning another handle is different: it moves ownership and leaves the document's value
  // alone, so `h["a"] = h["b"]` copies nothing. A double picks the int overload and arrives
  // truncated, 2.5 as 2.
  Json_node_reference operator=(std::string const& value);

  Json_iterator_reference erase(Json_iterator_reference const& position);
  Json_iterator_reference erase(Json_iterator_reference const& first, Json_iterator_reference const& last);
  std::size_t erase(std::string const& key);
  void erase(std::size_t index);

  Json_iterator_reference begin();
  Json_iterator_reference end();
  Json_iterator_reference find(std::string const& key);
  // A const handle iterates read-only, although its `operator[]` still yields mutable handles.
  Json_iterator_const_reference begin() const;
  Json_iterator_const_reference end() const;
  Json_iterator_const_reference find(std::string const& key) const;
  Json_iterator_const_reference cbegin() const;
  Json_iterator_const_reference cend() const;
};

class Json_node_const_reference : public detail::Node_reference_base<Json_node_const_intf, Json_node_const_reference> {
 public:
  using Node_reference_base::contains;
  using Node_reference_base::Node_reference_base;

  // Declaring this overload would hide the inherited ones, hence the using-declaration for
  // `contains` above.
  bool contains(Json_node_const_intf const& other) const { return node_->contains(other); }

  Json_iterator_const_reference begin() const;
  Json_iterator_const_reference end() const;
  Json_iterator_const_reference find(std::string const& key) const;
  Json_iterator_const_reference cbegin() const;
  Json_iterator_const_reference cend() const;
};

class Json_iterator_reference
    : public detail::Iterator_reference_base<Json_iterator_intf, Json_iterator_reference, Json_node_reference> {
 public:
  using Iterator_reference_base::Iterator_reference_base;
};

// The converting constructor takes the interface, so a mutable handle `h` is passed as `h.get()`;
// `*h` would be the node.
class Json_iterator_const_reference
    : public detail::Iterator_reference_base<Json_iterator_const_intf, Json_iterator_const_reference,
                                             Json_node_const_reference> {
 public:
  using Iterator_reference_base::Iterator_reference_base;
  /// A read-only handle standing where `it` stands; a mutable iterator converts to it.
  Json_iterator_const_reference(Json_iterator_intf const& it);
};

}  // namespace tovo::kiv::configuration
