/*
 * Walks the values of a document with a mutable and a read-only iterator, each a wrapper around
 * one library iterator. Both send their moves through one template, which wraps the resulting
 * position in a new heap object, so the returned iterator and the held one move independently
 * afterwards. Reading and comparing go through the shared helpers, which check the position before
 * they touch the library.
 */
#include "tovo/kiv/configuration/json_iterator.h"

#include "json_access.h"
#include "tovo/kiv/configuration/json.h"
#include "tovo/kiv/configuration/json_iterator_const.h"
#include "tovo/kiv/configuration/json_node.h"
#include "tovo/kiv/configuration/json_node_const.h"
#include "tovo/kiv/configuration/json_sentinels.h"

namespace tovo::kiv::configuration {

namespace {
// The moves of both iterator classes: `Self` wraps a library iterator of type `It`.
template <class Self, class It>
struct Moves {
  static std::unique_ptr<Self> make(It it) { return std::make_unique<Self>(std::move(it)); }
  // Moves a copy and leaves the held iterator where it is: from element 0 of an array, an offset
  // of 2 returns element 2. The library throws for offsets on an object, so there the result is a
  // copy of invalid_iterator, converted to `It` because moved() takes both iterators as one type.
  static std::unique_ptr<Self> offset_return(It const& it, std::size_t n) {
    return make(detail::moved(it, n, It{invalid_iterator}));
  }
  // The held iterator moves too. Over an object it becomes invalid_iterator itself and no longer
  // points into that object.
  static std::unique_ptr<Self> offset_inside(It& it, std::size_t n) {
    it = detail::moved(it, n, It{invalid_iterator});
    return make(it);
  }
  // Single steps, unlike offsets, also work on objects. They are not checked against the ends, so
  // the caller must stay between begin and end.
  static std::unique_ptr<Self> pre_increment(It& it) { return make(++it); }
  // Returns the old position: from element 0 the result stays at 0 while the held iterator goes on
  // to 1.
  static std::unique_ptr<Self> post_increment(It& it) { return make(it++); }
  static std::unique_ptr<Self> pre_decrement(It& it) { return make(--it); }
  static std::unique_ptr<Self> post_decrement(It& it) { return make(it--); }
};
using Mutable_moves = Moves<Json_iterator, nlohmann::json::iterator>;
using Const_moves = Moves<Json_iterator_const, nlohmann::json::const_iterator>;
}  // namespace

// Being const fixes the position, not the value: the node is still the mutable kind. At an end
// position or over null there is nothing to point at, and the discarded node stands in.
std::unique_ptr<Json_node_intf> Json_iterator::value() const {
  auto* found = detail::target(it_);
  return found != nullptr ? std::make_unique<Json_node>(*found) : construct_discarded_reference();
}
// Empty unless the position is on an object's member, so array elements and scalars have no key.
std::string Json_iterator::key() const { return detail::key_at(it_); }
Json_iterator_intf::Iterator Json_iterator::increment_pos_return(std::size_t offset) const {
  return Mutable_moves::offset_return(it_, offset);
}
Json_iterator_intf::Iterator Json_iterator::increment_pos_inside(std::size_t offset) {
  return Mutable_moves::offset_inside(it_, offset);
}
Json_iterator_intf::Iterator Json_iterator::pre_increment() { return Mutable_moves::pre_increment(it_); }
Json_iterator_intf::Iterator Json_iterator::post_increment() { return Mutable_moves::post_increment(it_); }
Json_iterator_intf::Iterator Json_iterator::pre_decrement() { return Mutable_moves::pre_decrement(it_); }
Json_iterator_intf::Iterator Json_iterator::post_decrement() { return Mutable_moves::post_decrement(it_); }
// `other` must be a Json_iterator, as the cast is unchecked. Iterators of different containers are
// simply unequal; the containers are compared first because the library would throw.
bool Json_iterator::is_equal(Json_iterator_intf const& other) const {
  return detail::same_position(it_, static_cast<Json_iterator const&>(other).library_iterator());
}

// Takes over the position from a mutable iterator; the library converts its iterator to the const
// kind, but not back.
Json_iterator_const::Json_iterator_const(Json_iterator_intf const& other)
    : it_{static_cast<Json_iterator const&>(other).library_iterator()} {}

Json_iterator_const_intf::Iterator Json_iterator_const::increment_pos_return(std::size_t offset) const {
  return Const_moves::offset_return(it_, offset);
}
// Read-only applies to the values; the position itself still moves.
Json_iterator_const_intf::Iterator Json_iterator_const::increment_pos_inside(std::size_t offset) {
  return Const_moves::offset_inside(it_, offset);
}
Json_iterator_const_intf::Iterator Json_iterator_const::pre_increment() { return Const_moves::pre_increment(it_); }
Json_iterator_const_intf::Iterator Json_iterator_const::post_increment() { return Const_moves::post_increment(it_); }
Json_iterator_const_intf::Iterator Json_iterator_const::pre_decrement() { return Const_moves::pre_decrement(it_); }
Json_iterator_const_intf::Iterator Json_iterator_const::post_decrement() { return Const_moves::post_decrement(it_); }
bool Json_iterator_const::is_equal(Json_iterator_const_intf const& other) const {
  return detail::same_position(it_, static_cast<Json_iterator_const const&>(other).library_iterator());
}
// Here target() yields a pointer to const, so the node must be the read-only kind, and so must its
// discarded substitute.
std::unique_ptr<Json_node_const_intf> Json_iterator_const::value() const {
  auto* found = detail::target(it_);
  return found != nullptr ? std::make_unique<Json_node_const>(*found) : construct_discarded_const_reference();
}
std::string Json_iterator_const::key() const { return detail::key_at(it_); }

}  // namespace tovo::kiv::configuration
