#pragma once
// The whole text of a found configuration, read through its rewinding stream.

#include <sstream>
#include <string>

#include "tovo/kiv/configuration/config_stream.h"

inline std::string text_of(tovo::kiv::configuration::Config_stream const& c) {
  std::ostringstream out;
  out << c.get_stream().rdbuf();
  return out.str();
}
