// Logs through both flavours in one process, one message of each in turn, as many as the
// first argument says; both read the configuration that the environment names.
#include <cstdint>
#include <cstdlib>

#include "flavour_part.h"

int main(int argc, char** argv) {
  auto const messages = static_cast<std::uint32_t>(argc > 1 ? std::atoi(argv[1]) : 0);
  for (std::uint32_t i = 0; i < messages; ++i) {
    log_part_19_03(i);
    log_part_20_11(i);
  }
  return 0;
}
