// Any bytes as the logging configuration file and as the forced-level file: reading them
// never throws or crashes, and a result is always a usable set of parameters.
#include <unistd.h>
#include <cstdlib>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ara/log/config.h"

namespace {

std::string const& file_path() {
  static std::string const path = [] {
    char pattern[] = "/tmp/orva_log_config_fuzz.XXXXXX";
    int const fd = ::mkstemp(pattern);
    if (fd >= 0) ::close(fd);
    ::setenv("TALV_ORVA_DLT_APP_CONFIG_FILE", pattern, 1);
    return std::string{pattern};
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string const& path = file_path();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  ara::log::Config_params params{"", "", ara::log::LogLevel::kWarn, ara::log::LogMode::kConsole, ""};
  if (ara::log::GetConfigParams(params)) {
    if (params.application_id.size() > 4 || params.application_description.size() > 79 ||
        params.file_directory.size() > 254 || static_cast<unsigned>(params.default_log_level) > 6 ||
        static_cast<unsigned>(params.log_mode) < 1 || static_cast<unsigned>(params.log_mode) > 7 ||
        (!params.ecu_id.empty() && params.ecu_id.size() != 4)) {
      __builtin_trap();
    }
  }
  ara::log::Level_table table;
  ara::log::GetForcedLogLevelsFrom(path, "APP1", table);
  for (auto const& entry : table) {
    if (static_cast<unsigned>(entry.second) > 6) __builtin_trap();
  }
  return 0;
}
