#pragma once
/// The application's logging configuration, the system's forced levels, and the validators
/// that every part of the logging library applies to ids, texts, levels and modes.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ara/log/common.h"

namespace ara::log {

/// The start parameters of logging.
struct Config_params {
  Config_params(std::string appId, std::string appDescription, LogLevel const& defaultLevel, LogMode const& mode,
                std::string directory)
      : application_id{std::move(appId)},
        application_description{std::move(appDescription)},
        default_log_level{defaultLevel},
        log_mode{mode},
        file_directory{std::move(directory)} {}

  std::string application_id;
  std::string application_description;
  LogLevel default_log_level;
  LogMode log_mode;
  std::string file_directory;
  std::string context_id;
  std::string context_description;
  std::string ecu_id;
  bool non_verbose_mode{false};
};

/// Levels that replace the requested level of named contexts.
using Level_table = std::unordered_map<std::string, LogLevel>;

/// Levels up to Verbose unchanged, anything above Verbose.
inline LogLevel DltValidateLogLevel(LogLevel level) noexcept {
  return static_cast<std::uint8_t>(level) <= static_cast<std::uint8_t>(LogLevel::kVerbose) ? level : LogLevel::kVerbose;
}
bool DltValidateTraceType(TraceType const& type) noexcept;
LogMode DltValidateLogMode(LogMode mode) noexcept;
/// "" gives Off, "FATAL" to "VERBOSE" their levels (true); anything else stores Warn (false).
bool DltValidateLogLevelString(std::string const& text, LogLevel& level) noexcept;
/// The first `limit - 1` characters.
std::string DltValidateString(std::string const& text, unsigned long limit);
/// "XXXX" for an empty text, else its first four characters.
std::string DltValidateId(std::string const& text);
/// The first four characters, padded with '0' to exactly four.
std::string DltValidateEcuId(std::string const& text);

/// Stores a set, non-empty variable's value and answers true.
bool GetEnvVariable(std::string const& name, std::string& value);

/// Fills `params` from the configuration file; false when it cannot be read or parsed.
bool GetConfigParams(Config_params& params);
/// Adds the forced levels of the system's fixed file for `appId` and "LIBRARY".
bool GetForcedLogLevels(std::string const& appId, Level_table& table);
/// The same, from the file at `path`.
bool GetForcedLogLevelsFrom(std::string const& path, std::string const& appId, Level_table& table);

}  // namespace ara::log
