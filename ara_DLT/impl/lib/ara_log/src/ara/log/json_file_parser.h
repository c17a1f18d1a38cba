#pragma once
/// A thin reader of one JSON file. Errors are recorded in the class-wide text and flag,
/// which the log manager reports on its internal context; callers serialise their use.

#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>

namespace ara::log {

class JsonFileParser {
 public:
  explicit JsonFileParser(std::string path) : path_{std::move(path)} {}
  /// Lets the document go without taking memory: the JSON library's own destructor takes
  /// memory as large as the largest container, and ends the process when there is none.
  ~JsonFileParser();
  JsonFileParser(JsonFileParser const&) = delete;
  JsonFileParser& operator=(JsonFileParser const&) = delete;

  /// Reads and parses the whole file. The document that it replaces, and what a parse that
  /// fails part-way had built, go without taking memory.
  bool ParseJson();

  /// The member `key` of the document's "Application" object, converted to T.
  template <class T>
  bool GetParamValue(std::string const& key, T& value, bool required);

  /// Adds the pairs of the document's member `key` whose context id `entries` lacks.
  void GetForcedLogLevelEntries(std::string const& key, std::unordered_map<std::string, std::string>& entries);

  nlohmann::json& document() noexcept { return document_; }

  /// The text of the last error that any parser found. It lives until the very end of the
  /// process, so that a start on another thread while the process exits still finds it.
  static std::string& ErrorMsg() noexcept;
  /// Set by every error that any parser finds; never cleared.
  static bool ErrorFlag;

 private:
  std::string path_;
  nlohmann::json document_;
};

}  // namespace ara::log
