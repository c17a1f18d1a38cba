// The first program of the README: checks two instance specifiers and logs the results.
#include "ara/core/initialization.h"
#include "ara/core/instance_specifier.h"
#include "ara/log/logging.h"

int main() {
  if (!ara::core::Initialize()) return 1;
  ara::log::InitLogging("HELO", "first program", ara::log::LogLevel::kInfo, ara::log::LogMode::kConsole, "");
  ara::log::Logger& logger = ara::log::CreateLogger("MAIN", "main context");
  for (char const* path : {"Machine/Radar/Port", "Machine//Port"}) {
    auto const specifier = ara::core::InstanceSpecifier::Create(path);
    if (specifier) {
      logger.LogInfo() << path << "is valid";
    } else {
      logger.LogWarn() << path << "is rejected:" << specifier.Error().Message();
    }
  }
  return ara::core::Deinitialize() ? 0 : 1;
}
