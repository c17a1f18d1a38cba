/*
 * Makes whole documents and hands each one out on the heap behind its interface. A document starts
 * as null, as an array, as a copy of a library value or from parsed text. Parsed and copied values
 * pass through one helper that moves them into the new document under a guard. Text that does not
 * parse gives a null document, not an error. The two values defined first are shared by the whole
 * library and stand for "nothing here" in nodes and iterators.
 */
#include "tovo/kiv/configuration/json.h"

#include <cstring>
#include <new>

#include "tovo/kiv/configuration/detail/bounded_json.h"
#include "tovo/kiv/configuration/json_iterator_const.h"
#include "tovo/kiv/configuration/json_node.h"
#include "tovo/kiv/configuration/json_node_const.h"
#include "tovo/kiv/configuration/json_sentinels.h"

namespace tovo::kiv::configuration {

// Built in this order when the library is loaded: the iterator points into empty_json.
nlohmann::json discarded_json(nlohmann::json::value_t::discarded);
nlohmann::json empty_json;
// Its container is null, so an iterator copied from it reads as a discarded node with an empty
// key.
nlohmann::json::iterator invalid_iterator = empty_json.end();

Json::~Json() { detail::tear_down(value_); }
Json::Json(Json const& other) : value_(detail::deep_copy(other.value_)) {}
Json& Json::operator=(Json const& other) {
  detail::assign_copy(value_, other.value_);
  return *this;
}
Json& Json::operator=(Json&& other) noexcept {
  // Moving a document onto itself must leave it alone; without the test one value would be both
  // source and target.
  if (this != &other) detail::replace(value_, std::move(other.value_));
  return *this;
}

std::unique_ptr<Json_node_intf> Json::get() { return std::make_unique<Json_node>(value_); }
std::unique_ptr<Json_node_const_intf> Json::get() const { return std::make_unique<Json_node_const>(value_); }

std::unique_ptr<Json_intf> construct() { return std::make_unique<Json>(nullptr); }
namespace {
/// A document holding `value`; what is left in `value` when that fails goes without
/// taking memory.
std::unique_ptr<Json_intf> document_of(nlohmann::json& value) {
  // Stands before the allocation, so that it is in place if make_unique throws while the value is
  // still full.
  detail::Partial_result const left{value};
  return std::make_unique<Json>(std::move(value));
}

// A failed parse and the text "null" both end as a null document, so the caller cannot tell them
// apart.
std::unique_ptr<Json_intf> document_or_null(bool parsed, nlohmann::json& result) {
  if (!parsed) return construct();
  return document_of(result);
}
}  // namespace

std::unique_ptr<Json_intf> construct_from_json(nlohmann::json& value) {
  // document_of empties its argument, so it gets a copy and the caller's value stays whole.
  auto copy = detail::deep_copy(value);
  return document_of(copy);
}
std::unique_ptr<Json_intf> array() { return std::make_unique<Json>(nlohmann::json::array()); }
std::unique_ptr<Json_intf> array(std::initializer_list<Json_ref> init) {
  auto elements = nlohmann::json::array();
  // Set before the loop: a copy that fails halfway leaves the elements gathered so far to this
  // guard.
  detail::Partial_result const left{elements};
  // Copied without recursion: an element may refer to a caller's value of any depth.
  for (auto const& element : init)
    elements.push_back(detail::deep_copy(*element));
  return document_of(elements);
}

// Exceptions from the reader reach the caller here, unlike in parse_json.
std::unique_ptr<Json_intf> parse(std::istream& in) {
  nlohmann::json result;
  bool parsed = detail::parse_strict(in, result);
  return document_or_null(parsed, result);
}

template <class Iterator>
std::unique_ptr<Json_intf> parse_json(Iterator first, Iterator last) {
  nlohmann::json result;
  bool parsed = false;
  // A zero byte anywhere in the range refuses the text: the two bytes '1' and 0 give a null
  // document. The emptiness test comes first because an empty range has no element to take the
  // address of. memchr reads straight through memory, so the iterators must be contiguous.
  if (first == last || std::memchr(&*first, 0, static_cast<std::size_t>(last - first)) == nullptr) {
    try {
      parsed = detail::parse_strict(first, last, result);
    } catch (std::bad_alloc const&) {
      // Running out of memory must not pass for malformed text, so this handler stands before the
      // general one.
      throw;
    } catch (...) {
      parsed = false;
    }
  }
  return document_or_null(parsed, result);
}

// The template's body is in this source file alone; these lines make it available to others for
// the two iterator types.
template std::unique_ptr<Json_intf> parse_json(std::vector<char>::const_iterator, std::vector<char>::const_iterator);
template std::unique_ptr<Json_intf> parse_json(std::string::const_iterator, std::string::const_iterator);

std::unique_ptr<Json_intf> parse(std::vector<char>::const_iterator first, std::vector<char>::const_iterator last) {
  return parse_json(first, last);
}
std::unique_ptr<Json_intf> parse(std::string::const_iterator first, std::string::const_iterator last) {
  return parse_json(first, last);
}

std::unique_ptr<Json_node_intf> construct_discarded_reference() { return std::make_unique<Json_node>(discarded_json); }
std::unique_ptr<Json_node_const_intf> construct_discarded_const_reference() {
  return std::make_unique<Json_node_const>(discarded_json);
}
// The argument must really be a Json_iterator, since the constructor casts it down without a
// check.
std::unique_ptr<Json_iterator_const_intf> construct_it(Json_iterator_intf const& it) {
  return std::make_unique<Json_iterator_const>(it);
}

}  // namespace tovo::kiv::configuration
