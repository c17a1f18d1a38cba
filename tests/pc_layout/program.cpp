// Links the plain library and the double through pkg-config; exits 0 when both are loaded.
#include <dlfcn.h>

#include <cstdio>

#include "layout_plain.h"

int main() {
  auto const* loaded = static_cast<int const*>(::dlsym(RTLD_DEFAULT, "layout_double_loaded"));
  bool const ok = layout_plain_answer() == 42 && loaded != nullptr && *loaded == 1;
  std::printf("pc layout: %s\n", ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}
