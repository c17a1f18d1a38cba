#include <cstddef>
#include <cstdint>
#include <string>

#include "json_access.h"

namespace tovo::kiv::configuration::detail {

namespace {
// nlohmann::json's pretty printer keeps 512 indent characters and grows them wrongly
// beyond that (it reads past its buffer and pads with blanks), so the layout is written
// here, to the same text, and only the scalars are left to the library.
class Pretty_writer {
 public:
  Pretty_writer(std::size_t step, char indent_char, bool ensure_ascii)
      : step_{step}, indent_char_{indent_char}, ensure_ascii_{ensure_ascii} {}

  void write(json const& v, std::size_t depth) {
    switch (v.type()) {
      case json::value_t::object:
        write_object(v.get_ref<json::object_t const&>(), depth);
        break;
      case json::value_t::array:
        write_array(v.get_ref<json::array_t const&>(), depth);
        break;
      case json::value_t::binary:
        write_binary(v.get_binary(), depth);
        break;
      default:
        out_ += compact(v);
    }
  }

  std::string take() { return std::move(out_); }

 private:
  void write_object(json::object_t const& members, std::size_t depth) {
    if (members.empty()) {
      out_ += "{}";
      return;
    }
    out_ += "{\n";
    char const* separator = "";
    for (auto const& [name, member] : members) {
      out_ += separator;
      separator = ",\n";
      indent(depth + 1);
      out_ += compact(json(name));
      out_ += ": ";
      write(member, depth + 1);
    }
    close('}', depth);
  }

  void write_array(json::array_t const& elements, std::size_t depth) {
    if (elements.empty()) {
      out_ += "[]";
      return;
    }
    out_ += "[\n";
    char const* separator = "";
    for (json const& element : elements) {
      out_ += separator;
      separator = ",\n";
      indent(depth + 1);
      write(element, depth + 1);
    }
    close(']', depth);
  }

  // The library writes a byte array as an object of its bytes and its subtype.
  void write_binary(json::binary_t const& bytes, std::size_t depth) {
    out_ += "{\n";
    indent(depth + 1);
    out_ += "\"bytes\": [";
    char const* separator = "";
    for (std::uint8_t const byte : bytes) {
      out_ += separator;
      separator = ", ";
      out_ += std::to_string(static_cast<unsigned>(byte));
    }
    out_ += "],\n";
    indent(depth + 1);
    out_ += "\"subtype\": ";
    out_ += bytes.has_subtype() ? std::to_string(static_cast<std::uint64_t>(bytes.subtype())) : "null";
    close('}', depth);
  }

  void close(char bracket, std::size_t depth) {
    out_ += '\n';
    indent(depth);
    out_ += bracket;
  }

  void indent(std::size_t depth) { out_.append(depth * step_, indent_char_); }

  std::string compact(json const& scalar) const {
    return scalar.dump(-1, ' ', ensure_ascii_, json::error_handler_t::strict);
  }

  std::size_t step_;
  char indent_char_;
  bool ensure_ascii_;
  std::string out_;
};
}  // namespace

std::string dump(json const& v, int indent, char indent_char, bool ensure_ascii) {
  try {
    if (indent < 0) return v.dump(-1, indent_char, ensure_ascii, json::error_handler_t::strict);
    Pretty_writer writer{static_cast<std::size_t>(indent), indent_char, ensure_ascii};
    writer.write(v, 0);
    return writer.take();
  } catch (json::type_error const&) {
    return {};
  }
}

}  // namespace tovo::kiv::configuration::detail
