// Any texts written as the type, unit, value and test name of a metric, in the layout of a
// report, give a document that libxml2 reads as well-formed XML. Read back, every text
// that holds only characters XML allows (by libxml2's own reckoning) comes back
// unchanged, and any text reads back the same from an attribute as from an element.

#include <fuzzer/FuzzedDataProvider.h>
#include <iconv.h>
#include <libxml/chvalid.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlstring.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tovo/kiv/usage_gauge/metric_exporter.h"
#include "tovo/kiv/usage_gauge/xml_writer.h"

namespace {

using tovo::kiv::usage_gauge::Metric_exporter;
using tovo::kiv::usage_gauge::Xml_writer;

struct Doc_deleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

std::string taken(xmlChar* text) {
  if (text == nullptr) __builtin_trap();
  std::string copy(reinterpret_cast<char const*>(text));
  xmlFree(text);
  return copy;
}

std::string attribute(xmlNode* element, char const* name) {
  return taken(xmlGetProp(element, reinterpret_cast<xmlChar const*>(name)));
}

std::string content(xmlNode* element) { return taken(xmlNodeGetContent(element)); }

xmlNode* child(xmlNode* element) {
  xmlNode* found = element != nullptr ? xmlFirstElementChild(element) : nullptr;
  if (found == nullptr) __builtin_trap();
  return found;
}

xmlNode* next(xmlNode* element) {
  xmlNode* found = xmlNextElementSibling(element);
  if (found == nullptr) __builtin_trap();
  return found;
}

// Whether the text is strict UTF-8 (by glibc's iconv) of characters that XML allows (by
// libxml2's table).
bool allowed_in_xml(std::string const& text) {
  static iconv_t const decoder = iconv_open("UTF-32LE", "UTF-8");
  static iconv_t const failed = iconv_t(-1);  // NOLINT(performance-no-int-to-ptr): iconv_open's failure value
  if (decoder == failed) __builtin_trap();
  std::vector<char32_t> codes(text.size() + 1);
  std::string in = text;
  char* from = in.data();
  std::size_t from_left = in.size();
  char* to = reinterpret_cast<char*>(codes.data());
  std::size_t to_left = codes.size() * sizeof(char32_t);
  iconv(decoder, nullptr, nullptr, nullptr, nullptr);
  if (iconv(decoder, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1)) return false;
  std::size_t const count = codes.size() - to_left / sizeof(char32_t);
  for (std::size_t i = 0; i < count; ++i) {
    if (!xmlIsCharQ(codes[i])) return false;
  }
  return true;
}

void expect_read_back(std::string const& read, std::string const& written) {
  if (allowed_in_xml(written) && read != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  FuzzedDataProvider input{data, size};
  std::string const type = input.ConsumeRandomLengthString(64);
  std::string const unit = input.ConsumeRandomLengthString(64);
  std::string const value = input.ConsumeRandomLengthString(64);
  std::string const name = input.ConsumeRemainingBytesAsString();

  std::ostringstream out;
  Xml_writer writer(out);
  writer.start_tag("system", {}, true);
  writer.start_tag("metrics", {}, true);
  Metric_exporter::write_metric(writer, type, value, unit, name);
  writer.end_tag("metrics", true);
  writer.end_tag("system", true);
  std::string const written = out.str();

  std::unique_ptr<xmlDoc, Doc_deleter> const doc{
      xmlReadMemory(written.data(), static_cast<int>(written.size()), "report.xml", nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)};
  if (doc == nullptr) __builtin_trap();
  xmlNode* const metric = child(child(xmlDocGetRootElement(doc.get())));
  xmlNode* const measured = child(metric);
  xmlNode* const sequence = next(measured);
  if (attribute(sequence, "name") != "TestSequence") __builtin_trap();
  expect_read_back(attribute(metric, "type"), type);
  expect_read_back(attribute(measured, "name"), unit);
  expect_read_back(content(measured), value);
  expect_read_back(content(sequence), name);
  // The same text in an attribute and in an element reads back the same.
  std::ostringstream twice;
  Xml_writer both(twice);
  both.start_tag("v", {{"k", name}}, false);
  both.put_value(name, false);
  both.end_tag("v", false);
  std::string const pair = twice.str();
  std::unique_ptr<xmlDoc, Doc_deleter> const pair_doc{
      xmlReadMemory(pair.data(), static_cast<int>(pair.size()), "pair.xml", nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)};
  if (pair_doc == nullptr) __builtin_trap();
  xmlNode* const v = xmlDocGetRootElement(pair_doc.get());
  if (v == nullptr || attribute(v, "k") != content(v)) __builtin_trap();
  return 0;
}
