#pragma once
// Helpers for the tests of both mock libraries.

#include <gmock/gmock.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

/// The text of the std::logic_error that `construct` throws, or "no error".
inline std::string registration_error(std::function<void()> const& construct) {
  try {
    construct();
  } catch (std::logic_error const& error) {
    return error.what();
  }
  return "no error";
}

/// Constructs two objects of `Mock` with the same arguments, the second while the first lives.
template <class Mock, class... Flag>
std::function<void()> twice(Flag... flag) {
  return [=] {
    Mock first(flag...);
    Mock second(flag...);
  };
}

/// Three threads keep making calls, each checked by `call_is_right`, while 300 objects of
/// `Mock` with real defaults come and go one after another; gives the number of wrong
/// answers. A call must land on the real function or on a complete object, never on an
/// empty or half-built hook.
template <class Mock>
int wrong_answers_while_mocks_come_and_go(std::function<bool()> const& call_is_right) {
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  callers.reserve(3);
  for (int i = 0; i < 3; ++i) {
    callers.emplace_back([&] {
      while (!stop.load()) {
        if (!call_is_right()) ++wrong;
      }
    });
  }
  for (int round = 0; round < 300; ++round) {
    testing::NiceMock<Mock> mock(true);
  }
  stop = true;
  for (std::thread& caller : callers)
    caller.join();
  return wrong.load();
}
