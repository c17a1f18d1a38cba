#pragma once
// The directories in which configurations are searched, each empty (not used) or ending
// in "/". The working and the executable's directory come escaped for glob: they are the
// machine's paths, not patterns.

#include <string>
#include <vector>

namespace tovo::kiv::configuration::detail {

struct Search_directories {
  std::string configured;
  std::string working;
  std::string executable;
};

Search_directories search_directories();
/// The working directory, escaped and ending in "/"; empty when it cannot be read.
std::string working_directory();

/// directory + name, followed by "*.json" unless the name contains ".json".
std::string pattern_for(std::string const& directory, std::string const& name);
/// One pattern per used directory, in search order.
std::vector<std::string> patterns_for(Search_directories const& directories, std::string const& name);

}  // namespace tovo::kiv::configuration::detail
