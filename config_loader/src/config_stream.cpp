#include "tovo/kiv/configuration/config_stream.h"

#include <fstream>
#include <utility>

#include "tovo/core/expects.h"

namespace tovo::kiv::configuration {

Config_stream::Config_stream(Config_metadata metadata_in) : metadata{std::move(metadata_in)} {
  auto file = std::make_shared<std::ifstream>();
  file->open(metadata.directory + "/" + metadata.base_name + "." + metadata.extension, std::ios::in);
  if (!file->is_open()) file->setstate(std::ios::failbit);
  stream = std::move(file);
}

Config_stream::Config_stream(std::shared_ptr<std::istream> stream_in)
    : metadata{"", ":stream:", "json"}, stream{std::move(stream_in)} {}

std::istream& Config_stream::get_stream() const {
  ORVA_EXPECTS(stream != nullptr);
  stream->clear();
  stream->seekg(0);
  return *stream;
}

}  // namespace tovo::kiv::configuration
