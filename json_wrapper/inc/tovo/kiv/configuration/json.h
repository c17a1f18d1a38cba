#pragma once
/// The JSON document and the functions that make documents, sentinel nodes and read-only
/// iterators. Each returns a new heap object that the caller owns.

#include <initializer_list>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tovo/kiv/configuration/json_intf.h"
#include "tovo/kiv/configuration/json_types.h"

namespace tovo::kiv::configuration {

/// Owns one nlohmann::json value; its nodes and iterators must not outlive it. Copies,
/// comparisons, the text and the release of a value walk it without recursion, so that a
/// document at the nesting limit is handled on a 64 KiB stack.
class Json final : public Json_intf {
 public:
  explicit Json(nlohmann::json value) noexcept : value_(std::move(value)) {}
  /// Takes no memory, whatever the value holds.
  ~Json() override;
  /// Throws only std::bad_alloc, and then leaves the target as it was. The value that an
  /// assignment replaces goes without taking memory, so the move assignment cannot fail.
  Json(Json const& other);
  Json(Json&&) noexcept = default;
  Json& operator=(Json const& other);
  Json& operator=(Json&& other) noexcept;
  std::unique_ptr<Json_node_intf> get() override;
  std::unique_ptr<Json_node_const_intf> get() const override;

 private:
  nlohmann::json value_;
};

/// A document holding null.
std::unique_ptr<Json_intf> construct();
/// A document holding a copy of `value`; the caller's value is not touched later.
std::unique_ptr<Json_intf> construct_from_json(nlohmann::json& value);
/// A document holding an empty array.
std::unique_ptr<Json_intf> array();
/// A document holding an array of the list's values in order; no object is deduced. A
/// value that an element refers to (a const one of the caller) is copied without recursion.
std::unique_ptr<Json_intf> array(std::initializer_list<Json_ref> init);

/// A document holding the one JSON text of the input, or null when the input is not
/// exactly one JSON text (an optional UTF-8 byte order mark and white space around it):
/// no comments, no trailing data, no NUL byte, nesting at most 1024 levels deep. The
/// stream form reads through the stream's buffer; afterwards its fail and bad flags are
/// cleared and end-of-file is set when the input was read to its end; its exception mask
/// is kept and throws nothing here. A read error, such as a stream on a directory, counts
/// as malformed text.
std::unique_ptr<Json_intf> parse(std::istream& in);
std::unique_ptr<Json_intf> parse(std::vector<char>::const_iterator first, std::vector<char>::const_iterator last);
std::unique_ptr<Json_intf> parse(std::string::const_iterator first, std::string::const_iterator last);

/// The range parser behind both range forms of `parse`.
template <class Iterator>
std::unique_ptr<Json_intf> parse_json(Iterator first, Iterator last);
extern template std::unique_ptr<Json_intf> parse_json(std::vector<char>::const_iterator,
                                                      std::vector<char>::const_iterator);
extern template std::unique_ptr<Json_intf> parse_json(std::string::const_iterator, std::string::const_iterator);

/// New nodes on `discarded_json`.
std::unique_ptr<Json_node_intf> construct_discarded_reference();
std::unique_ptr<Json_node_const_intf> construct_discarded_const_reference();
/// A read-only iterator over the same value, at the same position, as `it`.
std::unique_ptr<Json_iterator_const_intf> construct_it(Json_iterator_intf const& it);

}  // namespace tovo::kiv::configuration
