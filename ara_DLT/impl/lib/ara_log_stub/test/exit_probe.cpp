// Logs from a static destructor and an exit handler; linked with the mock, it also leaves an
// expectation unmet, which must be reported when the process exits.
#include <cstdlib>

#include "ara/log/logging.h"
#if defined(WITH_MOCK)
#include "mock/dlt.h"
#endif

namespace {
struct Logs_when_destroyed {
  ~Logs_when_destroyed() { ara::log::CreateLogger("LATE", "late").LogError() << "from a static destructor"; }
};
}  // namespace

int main() {
  static Logs_when_destroyed late;
#if defined(WITH_MOCK)
  EXPECT_CALL(mock::Dlt::Instance(), newMessage(tovo::core::BasicString<char>{"never logged"}, ::testing::_));
#endif
  std::atexit([] { ara::log::LogWarn() << "from an exit handler"; });
  ara::log::CreateLogger("MAIN", "main").LogInfo() << "before exit";
  return 0;
}
