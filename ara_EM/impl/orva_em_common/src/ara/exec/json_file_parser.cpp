#include "ara/exec/json_file_parser.h"

#include <fstream>
#include <stdexcept>

namespace ara::exec {

nlohmann::json Json_file_parser::parse_file() const {
  std::ifstream in{m_path};
  if (!in) throw std::runtime_error{"Failed to open JSON file '" + m_path + "'."};
  try {
    return nlohmann::json::parse(in);
  } catch (nlohmann::json::parse_error const& e) {
    throw std::runtime_error{"Failed to parse JSON file '" + m_path + "': " + e.what()};
  }
}

}  // namespace ara::exec
