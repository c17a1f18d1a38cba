/*
 * Works out the directories to search and joins them with a name into glob patterns. Each
 * directory is either empty or ends in "/", which lets pattern_for join by plain concatenation and
 * patterns_for drop the unused ones. The configured directory is left unescaped and so may itself
 * be a pattern.
 */
#include "search_directories.h"

#include <array>

#include "tovo/kiv/configuration/glob_wrapper.h"
#include "tovo/osal/common.h"
#include "tovo/osal/posix.h"

namespace tovo::kiv::configuration::detail {

namespace {
std::string with_slash(std::string directory) {
  if (!directory.empty() && directory.back() != '/') directory.push_back('/');
  return directory;
}

std::string configured_directory() {
  char const* value = tovo::osal::posix::getenv("TALV_ORVA_GENERAL_CONFIG_PATH");
  return value == nullptr ? std::string{} : with_slash(value);
}

std::string executable_directory() {
  std::string path = tovo::osal::common::get_executable_path();
  auto slash = path.rfind('/');
  // The slash is kept: "/opt/app/run" gives "/opt/app/".
  return slash == std::string::npos ? std::string{} : escape_glob(path.substr(0, slash + 1));
}
}  // namespace

std::string working_directory() {
  std::array<char, 256> buffer{};
  // The terminating null needs a place too, so 255 characters is the longest path that fits.
  if (tovo::osal::posix::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
  return escape_glob(with_slash(buffer.data()));
}

Search_directories search_directories() {
  return {configured_directory(), working_directory(), executable_directory()};
}

std::string pattern_for(std::string const& directory, std::string const& name) {
  // "app" becomes "app*.json", which also matches "app-1.json"; "x.json.old" contains ".json" and
  // stays literal.
  return name.find(".json") == std::string::npos ? directory + name + "*.json" : directory + name;
}

std::vector<std::string> patterns_for(Search_directories const& directories, std::string const& name) {
  std::vector<std::string> patterns;
  for (auto const* directory : {&directories.configured, &directories.working, &directories.executable}) {
    if (!directory->empty()) patterns.push_back(pattern_for(*directory, name));
  }
  return patterns;
}

}  // namespace tovo::kiv::configuration::detail
