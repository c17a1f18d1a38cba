#pragma once
/// A configuration over an in-memory text, for tests that link the loader mock.
///
/// Unlike the real library's, this library's Config_stream hands out its stream as it
/// stands: get_stream() neither clears nor rewinds, so a second reader starts where the
/// first stopped. One made from metadata alone has no stream, and get_stream() gives an
/// empty stream in the failed state. One made from a caller's stream takes it over, with
/// the real library's metadata: an empty directory, extension ":stream:" and base name
/// "json".

#include <string>

#include "tovo/kiv/configuration/config_stream.h"

namespace tovo::kiv::configuration::stub {

class Config_stream_stub : public Config_stream {
 public:
  /// Empty metadata and a new string stream holding a copy of `text`.
  explicit Config_stream_stub(std::string const& text);
};

}  // namespace tovo::kiv::configuration::stub
