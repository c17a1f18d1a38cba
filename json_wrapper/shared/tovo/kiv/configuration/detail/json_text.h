#pragma once
// nlohmann::json's text for a document, written without recursion, for the libraries that
// hold configuration documents. Include it in one source file of a library: it hands out
// a private member of the library's serializer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tovo/kiv/configuration/detail/private_member.h"

namespace tovo::kiv::configuration::detail {

using nlohmann::json;
using Serializer = nlohmann::detail::serializer<nlohmann::json>;

// The library's own escaping of a string's bytes, which writes no quotes around them.
struct Escaped_writer {
  friend void (Serializer::*member_of(Escaped_writer))(json::string_t const&, bool);
};
template struct Private_member<Escaped_writer, void (Serializer::*)(json::string_t const&, bool),
                               &Serializer::dump_escaped>;

// nlohmann::json's text for every value, written without recursion: a document may be
// nested deeper than any stack (a lookup that creates may add a level per path token,
// and lookups chain). Its pretty printer also keeps 512 indent characters and grows them
// wrongly beyond that (it reads past its buffer and pads with blanks), so the layout is
// written here, to the same text, and only the scalars and the escaping of names are
// left to the library, through one serializer writing into the same string.
class Text_writer {
 public:
  Text_writer(int indent, char indent_char, bool ensure_ascii, json::error_handler_t errors)
      : serializer_{nlohmann::detail::output_adapter<char>(out_), indent_char, errors},
        pretty_{indent >= 0},
        step_{pretty_ ? static_cast<std::size_t>(indent) : 0},
        indent_char_{indent_char},
        ensure_ascii_{ensure_ascii} {}

  std::string write(json const& root) {
    open(root);
    while (!open_.empty()) {
      Level& level = open_.back();
      if (level.done()) {
        close(level.object ? '}' : ']');
        open_.pop_back();
        continue;
      }
      out_ += level.first ? "" : ",";
      level.first = false;
      new_line(open_.size());
      json const& next = level.object ? name_of(*level.member++) : *level.element++;
      open(next);  // may add a level: `level` is not used after it
    }
    return std::move(out_);
  }

 private:
  /// A container being written: where it stands, and whether anything was written yet.
  struct Level {
    bool object;
    bool first;
    json::object_t::const_iterator member, members_end;
    json::array_t::const_iterator element, elements_end;
    bool done() const { return object ? member == members_end : element == elements_end; }
  };

  /// Writes a member's quoted name and separator and gives its value.
  json const& name_of(json::object_t::value_type const& member) {
    out_ += '"';
    (serializer_.*member_of(Escaped_writer{}))(member.first, ensure_ascii_);
    out_ += pretty_ ? "\": " : "\":";
    return member.second;
  }

  /// A scalar or an empty container whole; of any other container its opening bracket.
  void open(json const& v) {
    if (v.is_object() && !v.empty()) {
      auto const& members = v.get_ref<json::object_t const&>();
      out_ += '{';
      open_.push_back(Level{true, true, members.begin(), members.end(), {}, {}});
    } else if (v.is_array() && !v.empty()) {
      auto const& elements = v.get_ref<json::array_t const&>();
      out_ += '[';
      open_.push_back(Level{false, true, {}, {}, elements.begin(), elements.end()});
    } else if (v.is_binary() && pretty_) {
      write_binary(v.get_binary());
    } else {
      serializer_.dump(v, false, ensure_ascii_, 0);
    }
  }

  void close(char bracket) {
    new_line(open_.size() - 1);
    out_ += bracket;
  }

  // The library writes a byte array as an object of its bytes and its subtype.
  void write_binary(json::binary_t const& bytes) {
    out_ += '{';
    new_line(open_.size() + 1);
    out_ += "\"bytes\": [";
    char const* separator = "";
    for (std::uint8_t const byte : bytes) {
      out_ += separator;
      separator = ", ";
      out_ += std::to_string(static_cast<unsigned>(byte));
    }
    out_ += "],";
    new_line(open_.size() + 1);
    out_ += "\"subtype\": ";
    out_ += bytes.has_subtype() ? std::to_string(static_cast<std::uint64_t>(bytes.subtype())) : "null";
    new_line(open_.size());
    out_ += '}';
  }

  void new_line(std::size_t depth) {
    if (!pretty_) return;
    out_ += '\n';
    out_.append(depth * step_, indent_char_);
  }

  std::string out_;  // before the serializer, which writes into it
  Serializer serializer_;
  std::vector<Level> open_;
  bool pretty_;
  std::size_t step_;
  char indent_char_;
  bool ensure_ascii_;
};
/// The text of `v` as nlohmann::json's `dump` writes it with these arguments; throws
/// nlohmann::json's type_error for a string that is not UTF-8 under the strict handler.
inline std::string write_text(nlohmann::json const& v, int indent, char indent_char, bool ensure_ascii,
                              nlohmann::json::error_handler_t errors) {
  return Text_writer{indent, indent_char, ensure_ascii, errors}.write(v);
}

}  // namespace tovo::kiv::configuration::detail
