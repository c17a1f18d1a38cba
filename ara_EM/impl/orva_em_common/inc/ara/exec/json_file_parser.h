#pragma once
/// Reads one JSON file into a document.

#include <nlohmann/json.hpp>
#include <string>

namespace ara::exec {

class Json_file_parser {
 public:
  explicit Json_file_parser(std::string path) : m_path{std::move(path)} {}

  std::string const& path() const { return m_path; }
  void set_path(std::string path) { m_path = std::move(path); }

  /// The whole file as one document; trailing text, and nesting deeper than 1024 levels,
  /// are errors. Throws std::runtime_error "Failed to open JSON file '<path>'." (also for
  /// anything but a regular file, such as a FIFO or a directory, which it never waits on) or
  /// "Failed to parse JSON file '<path>': <reason>", and std::bad_alloc; what a failed parse
  /// had built goes without taking memory. nlohmann::json's destructor takes memory as large
  /// as the largest container and ends the process when there is none: a caller that must
  /// survive exhaustion lets the document go without it, as the configuration libraries'
  /// `tear_down` does.
  nlohmann::json parse_file() const;

 private:
  std::string m_path;
};

}  // namespace ara::exec
