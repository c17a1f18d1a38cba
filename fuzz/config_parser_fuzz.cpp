// Any text through the configuration parser, then typed queries with arbitrary keys:
// nothing may throw and an invalid parser finds nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "tovo/kiv/configuration/config_parser.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  FuzzedDataProvider input{data, size};
  std::istringstream text{input.ConsumeRandomLengthString(4096)};
  tovo::kiv::configuration::Config_parser const parser{text};
  while (input.remaining_bytes() > 0) {
    std::string const key = input.ConsumeRandomLengthString(32);
    bool const found = parser.key_exists(key);
    if (!parser.is_valid() && found) __builtin_trap();
    static_cast<void>(parser.get_string_value(key));
    static_cast<void>(parser.get_int32_value(key));
    static_cast<void>(parser.get_uint64_value(key));
    static_cast<void>(parser.get_float_value(key));
    static_cast<void>(parser.get_bool_value(key));
  }
  static_cast<void>(parser.get_config_version());
  static_cast<void>(parser.get_json());
  return 0;
}
