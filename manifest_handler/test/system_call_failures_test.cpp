// A manifest handler whose search fails inside a system call, scripted through the
// OS-call mocks.
#include <glob.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "tovo/kiv/config_manifest/manifest_handler.h"
#include "tovo/osal/mock/file.h"

namespace {

using testing::_;

// Makes the search itself fail: the glob mock answers its one expected call by throwing
// std::bad_alloc, and the constructor must absorb that. The handler then counts as invalid and its
// optional getters find nothing, while get_json() throws std::runtime_error because it returns no
// optional.
TEST(ManifestHandler, AFailedSearchLeavesAnEmptyHandlerInsteadOfThrowing) {
  tovo::osal::mock::Glob glob;
  EXPECT_CALL(glob, glob(_, _, _, _)).WillOnce([](char const*, int, auto, glob_t*) -> int { throw std::bad_alloc{}; });
  tovo::kiv::config_manifest::Manifest_handler const handler{"/etc/app"};
  EXPECT_FALSE(handler.is_valid());
  EXPECT_FALSE(handler.get_string("/name").has_value());
  EXPECT_FALSE(handler.get_config_file_path().has_value());
  EXPECT_FALSE(handler.get_platform_version().has_value());
  EXPECT_THROW(static_cast<void>(handler.get_json()), std::runtime_error);
}

}  // namespace
