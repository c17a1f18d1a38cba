#pragma once
// What the benchmarks share: a scratch directory and a descriptor that closes itself.
// A benchmark that cannot set itself up stops the run at once: its figures would mean
// nothing.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "orva_test/temp_dir.h"
#include "tovo/core/detail/unique_fd.h"

namespace orva_bench {

using orva_test::Temp_dir;

/// Owns a descriptor and closes it when destroyed; a negative one is none.
using Fd = tovo::core::detail::Unique_fd;

}  // namespace orva_bench
