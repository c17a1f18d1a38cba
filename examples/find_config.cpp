// A 20-11 application finds its configuration with the configuration loader and packs the
// text into an IPC message buffer, ready for a transport.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "tovo/kiv/configuration/config_loader.h"
#include "tovo/kiv/ipc/common/buffer.h"

namespace configuration = tovo::kiv::configuration;
namespace common = tovo::kiv::ipc::common;

int main(int argc, char** argv) {
  std::string const name = argc > 1 ? argv[1] : "power_demo";
  auto const loader = configuration::make_config_loader(name);
  auto const found = loader->get_configuration();
  if (!found) {
    std::fprintf(stderr, "find_config: %s: %s\n", name.c_str(), found.Error().Message().data());
    return 1;
  }
  // A reference into found, which therefore has to live until the last printf that uses it.
  auto const& where = found.Value().get_metadata();
  // The buffer iterators take every byte, blanks and line ends included, where reading with >>
  // would stop at the first blank. This uses the stream up, so later steps work on text.
  std::string const text{std::istreambuf_iterator<char>{found.Value().get_stream()}, std::istreambuf_iterator<char>{}};
  std::printf("find_config: found %s/%s.%s, %zu bytes\n", where.directory.c_str(), where.base_name.c_str(),
              where.extension.c_str(), text.size());

  auto buffer = common::allocate_heap(common::Allocation_need{text.size(), 8});
  if (!buffer) return 1;
  std::copy(text.begin(), text.end(), buffer.Value().begin());
  std::printf("find_config: packed into a message buffer of %zu bytes in %zu chunk(s)\n",
              static_cast<std::size_t>(buffer.Value().size_bytes()), buffer.Value().chunks().size());
  // A buffer larger than the text would carry bytes that are not configuration, so the sizes have
  // to be equal: 120 bytes of text need exactly 120 here.
  return buffer.Value().size_bytes() == text.size() ? 0 : 1;
}
