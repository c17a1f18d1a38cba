#pragma once
// Parsing of untrusted JSON text into nlohmann::json without exceptions, shared by the
// libraries that read configuration text. Beyond nlohmann::json's own strict parser it
// refuses nesting deeper than `max_json_depth` (deeper documents overflow the stack when
// they are later copied, compared or dumped) and, in the strict stream form, any NUL byte
// (the library takes one for the end of the input and would accept what follows it).

#include <cstddef>
#include <ios>
#include <istream>
#include <iterator>
#include <new>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tovo::kiv::configuration::detail {

inline constexpr std::size_t max_json_depth = 1024;

/// The last member or element of a container, or null for any other value and an empty
/// container.
inline nlohmann::json* last_slot(nlohmann::json& v) noexcept {
  if (v.is_array() && !v.empty()) return &v.get_ref<nlohmann::json::array_t&>().back();
  if (v.is_object() && !v.empty()) return &std::prev(v.get_ref<nlohmann::json::object_t&>().end())->second;
  return nullptr;
}

inline void remove_last(nlohmann::json& v) noexcept {
  if (v.is_array()) {
    v.get_ref<nlohmann::json::array_t&>().pop_back();
  } else {
    auto& members = v.get_ref<nlohmann::json::object_t&>();
    members.erase(std::prev(members.end()));
  }
}

/// Makes `v` null without taking memory and without recursion. The library's destructor
/// takes memory for a container's contents, and fails, ending the process, when none is
/// left. Here a container being emptied holds, in its last slot, the chain of those
/// emptied before it, so only scalars and empty containers are ever destroyed.
inline void tear_down(nlohmann::json& v) noexcept {
  nlohmann::json pending;
  nlohmann::json current = std::move(v);
  for (;;) {
    if (nlohmann::json* last = last_slot(current)) {
      if (last_slot(*last) == nullptr) {
        remove_last(current);
        continue;
      }
      nlohmann::json child = std::move(*last);
      *last = std::move(pending);
      pending = std::move(current);
      current = std::move(child);
      continue;
    }
    current = nullptr;
    if (pending.is_null()) return;
    current = std::move(pending);
    pending = std::move(*last_slot(current));
    remove_last(current);
  }
}

/// Puts `value` in `slot` and lets the old value go as `tear_down` does.
inline void replace(nlohmann::json& slot, nlohmann::json value) noexcept {
  nlohmann::json old = std::move(slot);
  slot = std::move(value);
  tear_down(old);
}

/// What a parse or a lookup left in `out` goes as `tear_down` lets it, unless kept.
class Partial_result {
 public:
  explicit Partial_result(nlohmann::json& out) : out_{out} {}
  ~Partial_result() {
    if (!kept_) tear_down(out_);
  }
  bool keep(bool parsed) {
    kept_ = parsed;
    return parsed;
  }
  Partial_result(Partial_result const&) = delete;
  Partial_result& operator=(Partial_result const&) = delete;

 private:
  nlohmann::json& out_;
  bool kept_{false};
};

/// A copy of `v`, made without recursion, so that a document at the nesting limit is
/// copied on a small stack. Throws only std::bad_alloc, and then lets what it had copied go
/// as `tear_down` does.
inline nlohmann::json deep_copy(nlohmann::json const& v) {
  using json = nlohmann::json;
  // A container as it is copied: its members or elements yet to copy, and the copy.
  struct Level {
    json::object_t::const_iterator member, members_end;
    json::array_t::const_iterator element, elements_end;
    json* to;
    bool object;
    bool done() const { return object ? member == members_end : element == elements_end; }
  };
  // A scalar whole, a container empty; an array's copy holds room for all its elements,
  // so that the copies of the elements stay where they are while it fills.
  auto shell_of = [](json const& from) {
    if (from.is_object()) return json(json::value_t::object);
    if (from.is_array()) {
      json to(json::value_t::array);
      to.get_ref<json::array_t&>().reserve(from.size());
      return to;
    }
    return from;
  };
  std::vector<Level> open;
  auto start = [&open](json const& from, json& to) {
    if (from.is_object() && !from.empty()) {
      auto const& members = from.get_ref<json::object_t const&>();
      open.push_back(Level{members.begin(), members.end(), {}, {}, &to, true});
    } else if (from.is_array() && !from.empty()) {
      auto const& elements = from.get_ref<json::array_t const&>();
      open.push_back(Level{{}, {}, elements.begin(), elements.end(), &to, false});
    }
  };
  json copy = shell_of(v);
  Partial_result result{copy};
  start(v, copy);
  while (!open.empty()) {
    Level& level = open.back();
    if (level.done()) {
      open.pop_back();
      continue;
    }
    json* to = nullptr;
    json const* from = nullptr;
    if (level.object) {
      auto const& member = *level.member++;
      auto& members = level.to->get_ref<json::object_t&>();
      from = &member.second;
      to = &members.emplace_hint(members.end(), member.first, shell_of(*from))->second;
    } else {
      from = &*level.element++;
      auto& elements = level.to->get_ref<json::array_t&>();
      elements.push_back(shell_of(*from));
      to = &elements.back();
    }
    start(*from, *to);  // may add a level: `level` is not used after it
  }
  result.keep(true);
  return copy;
}

/// Puts a copy of `from` in `slot`, letting the old value go as `tear_down` does; on
/// failure `slot` is as it was.
inline void assign_copy(nlohmann::json& slot, nlohmann::json const& from) {
  if (&slot != &from) replace(slot, deep_copy(from));
}

/// Builds a document from the library's parser events, as the library's own builder does,
/// with a limit on nesting. Of two members of one name the last holds, and the first goes
/// as `tear_down` lets it (the library's builder would let it go through the destructor).
class Bounded_dom_builder {
 public:
  using json = nlohmann::json;
  explicit Bounded_dom_builder(json& result) : root_{result} {}

  bool null() { return put(nullptr) != nullptr; }
  bool boolean(bool v) { return put(v) != nullptr; }
  bool number_integer(json::number_integer_t v) { return put(v) != nullptr; }
  bool number_unsigned(json::number_unsigned_t v) { return put(v) != nullptr; }
  bool number_float(json::number_float_t v, json::string_t const& /*text*/) { return put(v) != nullptr; }
  bool string(json::string_t& v) { return put(v) != nullptr; }
  bool binary(json::binary_t& v) { return put(json::binary(v)) != nullptr; }
  bool start_object(std::size_t /*size*/) { return open(json::value_t::object); }
  bool key(json::string_t& name) {
    member_ = &open_.back()->get_ref<json::object_t&>()[name];
    tear_down(*member_);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t /*size*/) { return open(json::value_t::array); }
  bool end_array() { return close(); }
  template <class Exception>
  bool parse_error(std::size_t /*position*/, std::string const& /*token*/, Exception const& /*error*/) {
    errored_ = true;
    return false;
  }
  bool is_errored() const { return errored_; }

 private:
  /// Where the value goes: the root, the end of the open array, or the member just named.
  template <class Value>
  json* put(Value&& v) {
    if (open_.empty()) {
      root_ = json(std::forward<Value>(v));
      return &root_;
    }
    if (open_.back()->is_array()) {
      auto& elements = open_.back()->get_ref<json::array_t&>();
      elements.emplace_back(std::forward<Value>(v));
      return &elements.back();
    }
    *member_ = json(std::forward<Value>(v));
    return member_;
  }
  bool open(json::value_t kind) {
    if (open_.size() >= max_json_depth) return false;
    json* container = put(kind);
    open_.push_back(container);
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  json& root_;
  std::vector<json*> open_;
  json* member_{nullptr};
  bool errored_{false};
};

/// Reads a stream buffer for the parser. A NUL byte reads as 0x01, which is malformed
/// wherever it stands in a JSON text; reaching the end is recorded for the caller.
class Nul_refusing_reader {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = char const*;
  using reference = char;

  Nul_refusing_reader() = default;
  Nul_refusing_reader(std::streambuf* buffer, bool* reached_end) : buffer_{buffer}, reached_end_{reached_end} {}

  char operator*() const {
    auto c = buffer_->sgetc();
    return c == 0 ? '\x01' : traits::to_char_type(c);
  }
  Nul_refusing_reader& operator++() {
    buffer_->sbumpc();
    return *this;
  }
  bool operator==(Nul_refusing_reader const& other) const { return at_end() == other.at_end(); }
  bool operator!=(Nul_refusing_reader const& other) const { return !(*this == other); }

 private:
  using traits = std::char_traits<char>;
  bool at_end() const {
    if (buffer_ == nullptr) return true;
    if (!traits::eq_int_type(buffer_->sgetc(), traits::eof())) return false;
    *reached_end_ = true;
    return true;
  }

  std::streambuf* buffer_{nullptr};
  bool* reached_end_{nullptr};
};

/// Switches a stream's exceptions off for its life and then puts the caller's mask back,
/// without throwing for a state that the mask names: the readers here report through
/// their result, never through the stream.
class Exceptions_off {
 public:
  explicit Exceptions_off(std::istream& in) : in_{in}, mask_{in.exceptions()} { in_.exceptions(std::ios::goodbit); }
  ~Exceptions_off() {
    try {
      in_.exceptions(mask_);  // sets the mask, then throws when the state meets it
    } catch (std::ios_base::failure const&) {
    }
  }
  Exceptions_off(Exceptions_off const&) = delete;
  Exceptions_off& operator=(Exceptions_off const&) = delete;

 private:
  std::istream& in_;
  std::ios::iostate mask_;
};

/// One whole JSON text from [first, last) into `out`; false on any error. Throws only what
/// reading the input or allocating throws.
template <class Iterator>
bool parse_strict(Iterator first, Iterator last, nlohmann::json& out) {
  Partial_result result{out};
  Bounded_dom_builder builder{out};
  return result.keep(
      nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json, true, false) &&
      !builder.is_errored());
}

/// Takes the library's parser events and keeps only the message of the first error.
class Error_reader {
 public:
  using json = nlohmann::json;
  bool null() { return true; }
  bool boolean(bool /*v*/) { return true; }
  bool number_integer(json::number_integer_t /*v*/) { return true; }
  bool number_unsigned(json::number_unsigned_t /*v*/) { return true; }
  bool number_float(json::number_float_t /*v*/, json::string_t const& /*text*/) { return true; }
  bool string(json::string_t& /*v*/) { return true; }
  bool binary(json::binary_t& /*v*/) { return true; }
  bool start_object(std::size_t /*size*/) { return true; }
  bool key(json::string_t& /*name*/) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t /*size*/) { return true; }
  bool end_array() { return true; }
  template <class Exception>
  bool parse_error(std::size_t /*position*/, std::string const& /*token*/, Exception const& error) {
    message_ = error.what();
    return false;
  }
  std::string const& message() const { return message_; }

 private:
  std::string message_;
};

/// Why `parse_strict` refuses the JSON text [first, last): the message of nlohmann::json's
/// parse_error for its first error, as the library's own parse would throw it, or else the
/// nesting limit. Builds no document; throws only what reading the input or allocating throws.
template <class Iterator>
std::string refusal_of(Iterator first, Iterator last) {
  Error_reader reader;
  nlohmann::json::sax_parse(first, last, &reader, nlohmann::json::input_format_t::json, true, false);
  if (reader.message().empty()) return "nesting deeper than " + std::to_string(max_json_depth) + " levels";
  return reader.message();
}

/// One whole JSON text from the stream's buffer. Afterwards the fail and bad flags are
/// cleared and end-of-file is set when the input was read to its end; a read error
/// (an exception from the buffer) is an error of the text. The stream's exception mask
/// is kept and throws nothing here.
inline bool parse_strict(std::istream& in, nlohmann::json& out) {
  Exceptions_off const quiet{in};
  bool reached_end = false;
  bool parsed = false;
  if (in.rdbuf() != nullptr) {
    try {
      parsed = parse_strict(Nul_refusing_reader{in.rdbuf(), &reached_end}, Nul_refusing_reader{}, out);
    } catch (std::bad_alloc const&) {
      throw;
    } catch (...) {
      parsed = false;
    }
  }
  in.clear((in.rdstate() & std::ios::eofbit) | (reached_end ? std::ios::eofbit : std::ios::goodbit));
  return parsed;
}

/// The first JSON text of the stream, read as nlohmann::json's stream extraction reads it:
/// what follows stays unread, but for the character that ends a number. The same flags
/// and exception mask as `parse_strict` afterwards.
inline bool parse_first(std::istream& in, nlohmann::json& out) {
  Exceptions_off const quiet{in};
  bool parsed = false;
  if (in.rdbuf() == nullptr) return false;
  try {
    Partial_result result{out};
    Bounded_dom_builder builder{out};
    parsed = result.keep(nlohmann::json::sax_parse(in, &builder, nlohmann::json::input_format_t::json, false, false) &&
                         !builder.is_errored());
  } catch (std::bad_alloc const&) {
    throw;
  } catch (...) {
    parsed = false;
  }
  in.clear(in.rdstate() & std::ios::eofbit);
  return parsed;
}

}  // namespace tovo::kiv::configuration::detail
