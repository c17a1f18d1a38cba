/*
 * Turns JSON configuration files into checked settings. GetConfigParams reads the application's
 * file into a Config_params, while the forced-level functions read another file into a
 * Level_table. Both paths build a JsonFileParser and use its document only after ParseJson has
 * succeeded. Raw texts then pass through the DltValidate functions, which cut or replace what does
 * not fit. Parse errors and missing required values leave their text and a flag in static members
 * shared by all parsers.
 */
#include "ara/log/config.h"

#include <cstdlib>
#include <iostream>
#include <new>
#include <stdexcept>

#include "ara/log/file_open.h"
#include "ara/log/immortal.h"
#include "ara/log/json_file_parser.h"
#include "tovo/kiv/configuration/detail/bounded_json.h"

namespace ara::log {
namespace {

namespace detail = tovo::kiv::configuration::detail;

constexpr char kConfigVariable[] = "TALV_ORVA_DLT_APP_CONFIG_FILE";
constexpr char kForcedLevelsPath[] = "/etc/adaptive/ara_DLT_am_forced_log_levels.json";

struct Level_name {
  char const* text;
  LogLevel level;
};
// The empty text is a valid name and means Off, so it is not treated as an unknown level.
constexpr Level_name kLevelNames[] = {
    {"", LogLevel::kOff},      {"FATAL", LogLevel::kFatal}, {"ERROR", LogLevel::kError},     {"WARN", LogLevel::kWarn},
    {"INFO", LogLevel::kInfo}, {"DEBUG", LogLevel::kDebug}, {"VERBOSE", LogLevel::kVerbose},
};

struct Mode_name {
  char const* text;
  std::uint8_t bit;
};
// The bits match LogMode, so several words combine by OR: NETWORK and CONSOLE give 5.
constexpr Mode_name kModeNames[] = {{"NETWORK", 1}, {"FILE", 2}, {"CONSOLE", 4}};

std::string cut_or(std::string const& text, std::size_t count, char const* fallback) {
  try {
    return text.substr(0, count);
  } catch (std::out_of_range const& e) {
    std::cerr << "Out of range error: " << e.what() << '\n';
    return fallback;
  }
}

}  // namespace

std::string& JsonFileParser::ErrorMsg() noexcept {
  static Immortal<std::string> text;
  return text.get();
}
bool JsonFileParser::ErrorFlag = false;

// An enum can hold any 8-bit number after a cast, so the range is tested on the number: 0 and 6
// are refused.
bool DltValidateTraceType(TraceType const& type) noexcept {
  auto const value = static_cast<std::uint8_t>(type);
  return value >= 1 && value <= 5;
}

// The three mode bits add up to 7. A value of 0, meaning no sink chosen, or one above 7 falls back
// to the console.
LogMode DltValidateLogMode(LogMode mode) noexcept {
  auto const value = static_cast<std::uint8_t>(mode);
  return value >= 1 && value <= 7 ? mode : LogMode::kConsole;
}

// The match is exact and case-sensitive. An unknown text such as "info" returns false but still
// overwrites `level` with Warn.
bool DltValidateLogLevelString(std::string const& text, LogLevel& level) noexcept {
  for (auto const& entry : kLevelNames) {
    if (text == entry.text) {
      level = entry.level;
      return true;
    }
  }
  level = LogLevel::kWarn;
  return false;
}

// Keeps one character fewer than `limit`: a limit of 80 leaves at most 79.
std::string DltValidateString(std::string const& text, unsigned long limit) {
  if (text.empty() || limit == 0) return {};
  return cut_or(text, limit - 1, "");
}

std::string DltValidateId(std::string const& text) {
  if (text.empty()) return "XXXX";
  return cut_or(text, 4, "XXXX");
}

// Short ids are padded to four characters: "AB" becomes "AB00" and an empty text "0000". The cut
// comes first, so the subtraction cannot wrap.
std::string DltValidateEcuId(std::string const& text) {
  std::string id = cut_or(text, 4, "XXXX");
  id.append(4 - id.size(), '0');
  return id;
}

// A variable that is set but empty counts as unset, and `value` then keeps the caller's default.
bool GetEnvVariable(std::string const& name, std::string& value) {
  char const* text = std::getenv(name.c_str());
  if (text == nullptr || *text == '\0') return false;
  value = text;
  return true;
}

// Only a regular file is read, checked on the open descriptor, so that a FIFO or a device at
// the path never blocks the first logging call; anything else, and a file too large for the
// memory, counts as a missing file.
bool JsonFileParser::ParseJson() {
  std::string text;
  bool read = false;
  try {
    read = read_regular_file(path_, text);
  } catch (std::bad_alloc const&) {
    read = false;
  }
  if (!read) {
    // An unreadable file is only recorded, whereas a malformed one is also printed to standard
    // output below.
    ErrorMsg() = "logging: Invalid file location, file " + path_ + " could not be parsed ...";
    ErrorFlag = true;
    return false;
  }
  std::string reason;
  try {
    nlohmann::json parsed;
    if (detail::parse_strict(text.cbegin(), text.cend(), parsed)) {
      detail::replace(document_, std::move(parsed));
      return true;
    }
    reason = detail::refusal_of(text.cbegin(), text.cend());
  } catch (std::exception const& e) {
    reason = e.what();
  }
  ErrorMsg() = "logging: Invalid file format, file  " + path_ + " could not be parsed ... error: " + reason;
  std::cout << ErrorMsg() << std::endl;
  ErrorFlag = true;
  detail::tear_down(document_);
  return false;
}

JsonFileParser::~JsonFileParser() { detail::tear_down(document_); }

template <class T>
bool JsonFileParser::GetParamValue(std::string const& key, T& value, bool required) {
  try {
    // Indexing a missing key yields a JSON null, whose conversion throws, so absent and wrongly
    // typed values both end in the handler. `value` is assigned only after the conversion, so it
    // is unchanged on failure.
    value = document_["Application"][key].template get<T>();
    return true;
  } catch (std::exception const& e) {
    if (required) {
      ErrorMsg() = "logging: Required variable (" + key + ") not found ... error: " + e.what();
      std::cout << ErrorMsg() << std::endl;
      ErrorFlag = true;
    }
    return false;
  }
}

// The template body is in this source file, so a further value type used elsewhere needs its own
// instantiation here.
template bool JsonFileParser::GetParamValue<std::string>(std::string const&, std::string&, bool);
template bool JsonFileParser::GetParamValue<std::vector<std::string>>(std::string const&, std::vector<std::string>&,
                                                                      bool);

void JsonFileParser::GetForcedLogLevelEntries(std::string const& key,
                                              std::unordered_map<std::string, std::string>& entries) {
  auto& member = document_[key];
  if (member.is_null()) return;
  auto const levels = member.get<std::unordered_map<std::string, std::string>>();
  for (auto const& [context, level] : levels)
    entries.emplace(context, level);
}

bool GetConfigParams(Config_params& params) {
  std::string path = std::string{"ara_DLT"} + "_am" + ".json";
  GetEnvVariable(kConfigVariable, path);
  JsonFileParser parser{path};
  if (!parser.ParseJson()) return false;
  try {
    // A missing required value is reported but does not end the read. The field keeps what the
    // caller put there and is still validated, so an empty id becomes "XXXX".
    parser.GetParamValue("App_id", params.application_id, true);
    params.application_id = DltValidateId(params.application_id);
    parser.GetParamValue("App_description", params.application_description, true);
    params.application_description = DltValidateString(params.application_description, 80);
    std::string level_text;
    LogLevel level = LogLevel::kWarn;
    if (parser.GetParamValue("App_default_log_level", level_text, true)) DltValidateLogLevelString(level_text, level);
    params.default_log_level = DltValidateLogLevel(level);
    std::vector<std::string> modes;
    std::uint8_t mode = 0;
    if (parser.GetParamValue("App_log_mode", modes, true)) {
      for (auto const& word : modes) {
        for (auto const& entry : kModeNames) {
          if (word == entry.text) mode = static_cast<std::uint8_t>(mode | entry.bit);
        }
      }
    }
    // With no recognised mode word `mode` is still 0, which selects the console.
    params.log_mode = DltValidateLogMode(static_cast<LogMode>(mode));
    parser.GetParamValue("App_file_path", params.file_directory, true);
    params.file_directory = DltValidateString(params.file_directory, 255);
    if (parser.GetParamValue("Context_id", params.context_id, false)) {
      params.context_id = DltValidateId(params.context_id);
    }
    if (parser.GetParamValue("Context_description", params.context_description, false)) {
      params.context_description = DltValidateString(params.context_description, 80);
    }
    if (parser.GetParamValue("Dlt_ecu_id", params.ecu_id, false)) params.ecu_id = DltValidateEcuId(params.ecu_id);
    // This has its own handler so that a missing or non-boolean value means false without failing
    // the whole read.
    try {
      params.non_verbose_mode = parser.document()["Application"]["Non_verbose_mode"].get<bool>();
    } catch (std::exception const&) {
      params.non_verbose_mode = false;
    }
    return true;
  } catch (std::exception const&) {
    return false;
  }
}

bool GetForcedLogLevelsFrom(std::string const& path, std::string const& appId, Level_table& table) {
  try {
    JsonFileParser parser{path};
    if (!parser.ParseJson()) return false;
    std::unordered_map<std::string, std::string> entries;
    // The order sets the priority: emplace keeps an existing entry, so the application's level for
    // a context wins over the one under "LIBRARY".
    parser.GetForcedLogLevelEntries(appId, entries);
    parser.GetForcedLogLevelEntries("LIBRARY", entries);
    // Levels are collected aside first, so an exception while reading them leaves `table`
    // untouched. Entries with an unknown level text are skipped, and the others replace existing
    // ones.
    Level_table found;
    for (auto const& [context, text] : entries) {
      LogLevel level{};
      if (DltValidateLogLevelString(text, level)) found[context] = DltValidateLogLevel(level);
    }
    for (auto const& [context, level] : found)
      table[context] = level;
    return true;
  } catch (std::exception const&) {
    return false;
  }
}

bool GetForcedLogLevels(std::string const& appId, Level_table& table) {
  return GetForcedLogLevelsFrom(kForcedLevelsPath, appId, table);
}

}  // namespace ara::log
