// A program built as many users of the core types build theirs: without exceptions. Run
// without arguments, it uses each type on its paths that do not throw and exits 0. Given
// the name of a misuse, it commits it, and the process must end where the misuse would
// otherwise throw.

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ara/core/future_error_domain.h"
#include "ara/core/optional.h"
#include "ara/core/promise.h"
#include "ara/core/span.h"
#include "ara/core/variant.h"
#include "tovo/core/result.h"

#if defined(__cpp_exceptions)
#error "this program is built without exceptions"
#endif

namespace {

int failures = 0;

void check(bool passed, char const* what) {
  if (!passed) {
    std::fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

void use_every_type() {
  ara::core::Variant<std::string, int> v{"text"};
  v = 3;
  check(ara::core::get<int>(v) == 3, "a variant changes its alternative");
  v.destroy_value();
  check(v.valueless_by_exception(), "a variant becomes valueless");

  tovo::core::Result<std::string> r{std::string{"value"}};
  r.EmplaceError(ara::core::MakeErrorCode(ara::core::FutureErrc::kBrokenPromise, 0));
  check(!r.HasValue() && r.ValueOr("fallback") == "fallback", "a result holds an error");

  ara::core::Optional<int> o;
  check(o.value_or(5) == 5, "an empty optional gives its fallback");

  std::vector<int> values{1, 2, 3};
  check(ara::core::Span<int>{values}.size_bytes() == 3 * sizeof(int), "a span counts its bytes");

  tovo::core::Promise<int> promise;
  auto future = promise.get_future();
  promise.set_t_value(4);
  check(future.GetResult().Value() == 4, "a future gives the promised value");
}

/// Each misuse, named as the caller names it.
void misuse(char const* name) {
  if (std::strcmp(name, "wrong-alternative") == 0) {
    ara::core::Variant<int, std::string> v{1};
    static_cast<void>(ara::core::get<1>(v));
  } else if (std::strcmp(name, "second-value") == 0) {
    tovo::core::Promise<int> promise;
    promise.set_t_value(1);
    promise.set_t_value(2);
  } else if (std::strcmp(name, "second-future") == 0) {
    tovo::core::Promise<int> promise;
    auto first = promise.get_future();
    auto second = promise.get_future();
  } else if (std::strcmp(name, "value-of-empty-optional") == 0) {
    ara::core::Optional<int> const empty;
    static_cast<void>(empty.value());
  } else {
    std::fprintf(stderr, "unknown misuse: %s\n", name);
    std::exit(2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    rlimit const no_core{0, 0};  // the end that follows is expected: leave no core file behind
    setrlimit(RLIMIT_CORE, &no_core);
    misuse(argv[1]);
    std::fprintf(stderr, "the misuse %s went on\n", argv[1]);
    return 3;
  }
  use_every_type();
  return failures == 0 ? 0 : 1;
}
