/*
 * Wraps nodes and iterators in handles with operator syntax, so that callers write assignments and
 * loops on values instead of pointers. Calls go on to the node that the handle holds, and a node
 * or iterator that comes back is wrapped in a new handle. On a const handle, begin(), end() and
 * find() give read-only iterators, converted from the node's mutable ones where the node is
 * mutable.
 */
#include "tovo/kiv/configuration/json_reference.h"

#include "tovo/kiv/configuration/json.h"

namespace tovo::kiv::configuration {

// Writes into the JSON value the node stands on and does not point this handle elsewhere; the
// returned handle has a node of its own on the same value.
Json_node_reference Json_node_reference::operator=(int value) { return Json_node_reference{node_->set_value(value)}; }
Json_node_reference Json_node_reference::operator=(std::string const& value) {
  return Json_node_reference{node_->set_value(value)};
}

Json_iterator_reference Json_node_reference::erase(Json_iterator_reference const& position) {
  // Go on from the returned handle: position stands on an element that is gone once the erase has
  // succeeded.
  return Json_iterator_reference{node_->erase(position.get())};
}
Json_iterator_reference Json_node_reference::erase(Json_iterator_reference const& first,
                                                   Json_iterator_reference const& last) {
  return Json_iterator_reference{node_->erase(first.get(), last.get())};
}
std::size_t Json_node_reference::erase(std::string const& key) { return node_->erase(key); }
void Json_node_reference::erase(std::size_t index) { node_->erase(index); }

Json_iterator_reference Json_node_reference::begin() { return Json_iterator_reference{node_->begin()}; }
Json_iterator_reference Json_node_reference::end() { return Json_iterator_reference{node_->end()}; }
Json_iterator_reference Json_node_reference::find(std::string const& key) {
  return Json_iterator_reference{node_->find(key)};
}
Json_iterator_const_reference Json_node_reference::begin() const {
  // The node makes a mutable iterator; that temporary lives until the end of the full expression,
  // long enough for the constructor to convert it.
  return Json_iterator_const_reference{*node_->begin()};
}
Json_iterator_const_reference Json_node_reference::end() const { return Json_iterator_const_reference{*node_->end()}; }
Json_iterator_const_reference Json_node_reference::find(std::string const& key) const {
  return Json_iterator_const_reference{*node_->find(key)};
}
Json_iterator_const_reference Json_node_reference::cbegin() const {
  return Json_iterator_const_reference{node_->cbegin()};
}
Json_iterator_const_reference Json_node_reference::cend() const { return Json_iterator_const_reference{node_->cend()}; }

Json_iterator_const_reference Json_node_const_reference::begin() const {
  return Json_iterator_const_reference{node_->begin()};
}
Json_iterator_const_reference Json_node_const_reference::end() const {
  return Json_iterator_const_reference{node_->end()};
}
Json_iterator_const_reference Json_node_const_reference::find(std::string const& key) const {
  return Json_iterator_const_reference{node_->find(key)};
}
Json_iterator_const_reference Json_node_const_reference::cbegin() const {
  return Json_iterator_const_reference{node_->cbegin()};
}
Json_iterator_const_reference Json_node_const_reference::cend() const {
  return Json_iterator_const_reference{node_->cend()};
}

// construct_it makes a separate read-only iterator at the same position, so the source may go
// right after the call, as the temporaries in begin() const do.
Json_iterator_const_reference::Json_iterator_const_reference(Json_iterator_intf const& it)
    : Iterator_reference_base{construct_it(it)} {}

}  // namespace tovo::kiv::configuration
