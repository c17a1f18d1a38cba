#include "tovo/kiv/usage_gauge/xml_writer.h"

namespace tovo::kiv::usage_gauge {

Xml_writer::Xml_writer(std::ostream& out) : m_out(&out) {}

std::string Xml_writer::escape(std::string const& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char const c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

void Xml_writer::indent() {
  for (std::uint64_t level = 0; level < m_depth; ++level)
    *m_out << "    ";
}

void Xml_writer::start_tag(std::string const& name, std::vector<std::pair<std::string, std::string>> const& attributes,
                           bool newline) {
  indent();
  *m_out << '<' << name;
  for (auto const& [key, value] : attributes)
    *m_out << ' ' << key << "=\"" << escape(value) << '"';
  *m_out << '>';
  if (newline) *m_out << '\n';
  ++m_depth;
}

void Xml_writer::put_value(std::string const& value, bool indent_value) {
  if (m_depth == 0) return;
  if (!indent_value) {
    *m_out << escape(value);
    return;
  }
  indent();
  *m_out << escape(value) << '\n';
}

void Xml_writer::end_tag(std::string const& name, bool indent_tag) {
  if (m_depth > 0) --m_depth;
  if (indent_tag) indent();
  *m_out << "</" << name << ">\n";
}

}  // namespace tovo::kiv::usage_gauge
