// Validates instance specifiers given on the command line and reports each result.
#include <cstdio>

#include "ara/core/initialization.h"
#include "ara/core/instance_specifier.h"

int main(int argc, char** argv) {
  if (!ara::core::Initialize()) return 1;
  int invalid = 0;
  for (int i = 1; i < argc; ++i) {
    auto const specifier = ara::core::InstanceSpecifier::Create(argv[i]);
    if (specifier) {
      std::printf("%-24s valid\n", argv[i]);
    } else {
      std::printf("%-24s %s\n", argv[i], specifier.Error().Message().data());
      ++invalid;
    }
  }
  static_cast<void>(ara::core::Deinitialize());
  return invalid == 0 ? 0 : 2;
}
