// Logs a few messages of a small application to the console and to a DLT file in the
// folder given as the first argument.
#include <cstdint>
#include <iostream>

#include "ara/log/logging.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: log_hello <folder for DEMO.dlt>\n";
    return 2;
  }
  ara::log::InitLogging("DEMO", "logging demo", ara::log::LogLevel::kInfo,
                        ara::log::LogMode::kFile | ara::log::LogMode::kConsole, argv[1]);
  auto& engine = ara::log::CreateLogger("ENG", "engine");
  engine.LogInfo() << "engine started, rpm" << std::uint32_t{800} << "temperature" << 21.5;
  engine.LogWarn() << "oil level" << ara::log::LogHex8{0x1f} << "flags" << ara::log::LogBin8{5};
  engine.LogDebug() << "below the default level: not logged";
  for (std::int32_t gear = 1; gear <= 3; ++gear)
    engine.LogInfo() << "gear" << gear;
  return 0;
}
