/*
 * Replaces the configuration loader at link time with factories that return gmock objects and a
 * Config_stream that does no rewinding. A test lets the code under test call make_config_loader,
 * then passes the resulting loader to as_mock to script it, often with a Config_stream_stub as the
 * result.
 */
#include <memory>
#include <sstream>
#include <utility>

#include "tovo/kiv/configuration/mock/config_loader_mock.h"
#include "tovo/kiv/configuration/stub/config_stream_stub.h"

namespace tovo::kiv::configuration {

Config_stream::Config_stream(Config_metadata metadata_in) : metadata{std::move(metadata_in)} {}

// The same metadata as the real library gives a caller's stream.
Config_stream::Config_stream(std::shared_ptr<std::istream> stream_in)
    : metadata{"", ":stream:", "json"}, stream{std::move(stream_in)} {}

std::istream& Config_stream::get_stream() const {
  if (stream) return *stream;
  // One per thread, so readers on different threads do not share its state flags.
  thread_local std::istream none{nullptr};  // no buffer: always in the failed state
  return none;
}

stub::Config_stream_stub::Config_stream_stub(std::string const& text) : Config_stream{Config_metadata{}} {
  // Opened without ios::ate, so writing to the stream overwrites the text from position 0.
  stream = std::make_shared<std::stringstream>(text, std::ios::in | std::ios::out);
}

ORVA_FLAVOUR_NAMESPACE {
  std::unique_ptr<Config_loader> make_config_loader(std::string const& /*name*/) {
    return std::make_unique<mock::Config_loader_mock>();
  }

  std::unique_ptr<Service_config_loader> make_config_loader(std::string const& /*name*/, int& /*argc*/,
                                                            char** /*argv*/) {
    // argc and argv stay untouched, so no option is consumed.
    return std::make_unique<mock::Service_config_loader_mock>();
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::configuration

namespace tovo::kiv::configuration::mock {
ORVA_FLAVOUR_NAMESPACE {
  Config_loader_mock& Config_loader_mock_provider::as_mock(std::unique_ptr<Config_loader> const& loader) {
    // The loader must not be null, and the reference is valid only while it owns the mock.
    return static_cast<Config_loader_mock&>(*loader);
  }
  Service_config_loader_mock& Config_loader_mock_provider::as_mock(
      std::unique_ptr<Service_config_loader> const& loader) {
    return static_cast<Service_config_loader_mock&>(*loader);
  }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::configuration::mock
