// Prints what get_executable_path gives for this program.
#include <cstdio>

#include "tovo/osal/common.h"

int main() {
  std::fputs(tovo::osal::common::get_executable_path().c_str(), stdout);
  return 0;
}
