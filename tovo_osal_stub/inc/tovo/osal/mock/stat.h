#pragma once
/// Mocks of the stat family, of getrusage and of the executable path, for code that calls
/// tovo::osal::posix and tovo::osal::common. Stat and MockResources have no call-real flag:
/// while one lives, every call of its group returns the script's result or 0, with the
/// caller's buffer untouched. The stat and lstat methods see the path and the buffer only.

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>

namespace tovo::osal::mock {

class Stat {
 public:
  Stat();
  ~Stat();
  Stat(Stat const&) = delete;
  Stat& operator=(Stat const&) = delete;

  MOCK_METHOD(int, stat, (char const*, struct ::stat*));
  MOCK_METHOD(int, lstat, (char const*, struct ::stat*));
  MOCK_METHOD(int, mkdir, (char const*, unsigned int));
  MOCK_METHOD(int, chmod, (char const*, unsigned int));
  MOCK_METHOD(int, fchmod, (int, unsigned int));

  /// The targets of the stat and lstat hooks: they drop the structure version.
  int stat_wrapper(int version, char const* path, struct ::stat* buffer);
  int lstat_wrapper(int version, char const* path, struct ::stat* buffer);
};

class MockResources {
 public:
  MockResources();
  ~MockResources();
  MockResources(MockResources const&) = delete;
  MockResources& operator=(MockResources const&) = delete;

  MOCK_METHOD(int, getrusage, (int, rusage*));
};

/// While a Process lives, tovo::osal::common::get_executable_path() answers from the one
/// constructed last; with none alive, or once any Process has been destroyed, it returns
/// an empty string. Construct and destroy it only while no other thread may be asking.
class Process {
 public:
  Process();
  ~Process();
  Process(Process const&) = delete;
  Process& operator=(Process const&) = delete;

  MOCK_METHOD(std::string, get_executable_path, ());
};

/// The Process that answers, or null.
extern Process* process_mock;

}  // namespace tovo::osal::mock
