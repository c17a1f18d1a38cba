#pragma once
/// The abstract JSON document and the forward declarations of the wrapper's classes.
///
/// Nothing in the wrapper throws to its caller: a failed operation returns its fallback
/// (a node on `discarded_json`, "", 0, false, the caller's default, an end iterator, an
/// empty dump, a null document). The two exceptions are `contains(Json_path)`, which
/// raises nlohmann::json's parse error for a malformed path and its out-of-range error
/// for an array index beyond 64 bits, and memory exhaustion (std::bad_alloc).
///
/// Nodes and iterators point into their document and own nothing: they are valid while
/// the document lives and the value they point into is neither removed nor replaced.
/// Nothing is synchronised; a document and its nodes are used from one thread at a time.

#include <memory>

namespace tovo::kiv::configuration {

class Json_node_intf;
class Json_node_const_intf;
class Json_iterator_intf;
class Json_iterator_const_intf;

class Json_intf {
 public:
  virtual ~Json_intf() = default;
  /// A new mutable node on the document's value; all nodes of a document share it.
  virtual std::unique_ptr<Json_node_intf> get() = 0;
  /// A new read-only node on the document's value.
  virtual std::unique_ptr<Json_node_const_intf> get() const = 0;

 protected:
  Json_intf() = default;
  Json_intf(Json_intf const&) = default;
  Json_intf& operator=(Json_intf const&) = default;
};

}  // namespace tovo::kiv::configuration
