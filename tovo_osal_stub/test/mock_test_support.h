#pragma once
// Helpers for the tests of both mock libraries.

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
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

/// A thread that waits until its owner lets it go, so that whether it was detached can be
/// read while it still runs. The owner joins it unless it was detached.
class Parked_thread {
 public:
  Parked_thread() {
    auto* share = new std::shared_ptr<Gate>(gate_);
    if (::pthread_create(&id_, nullptr, park, share) != 0) {
      delete share;
      throw std::runtime_error("pthread_create failed");
    }
  }
  ~Parked_thread() {
    bool const joinable = !detached();
    {
      std::lock_guard<std::mutex> lock(gate_->mutex);
      gate_->open = true;
    }
    gate_->opened.notify_all();
    if (joinable) ::pthread_join(id_, nullptr);
  }
  Parked_thread(Parked_thread const&) = delete;
  Parked_thread& operator=(Parked_thread const&) = delete;

  pthread_t id() const { return id_; }
  bool detached() const {
    pthread_attr_t attributes;
    if (pthread_getattr_np(id_, &attributes) != 0) throw std::runtime_error("pthread_getattr_np failed");
    int state = PTHREAD_CREATE_JOINABLE;
    pthread_attr_getdetachstate(&attributes, &state);
    pthread_attr_destroy(&attributes);
    return state == PTHREAD_CREATE_DETACHED;
  }

 private:
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  static void* park(void* share) {
    std::shared_ptr<Gate> const gate = std::move(*static_cast<std::shared_ptr<Gate>*>(share));
    delete static_cast<std::shared_ptr<Gate>*>(share);
    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->opened.wait(lock, [&] { return gate->open; });
    return nullptr;
  }

  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
  pthread_t id_{};
};

/// Another thread keeps detaching new threads with `detach` while `wait` runs the library's
/// wait_for_thread_detach with an empty action `rounds` times, so that every wait ends on
/// one of those detaches and some arrive while the wait sets itself up. Gives the number
/// of detaches that answered 0 and left their thread joinable. googletest's reports of the
/// detaches beyond the awaited one are expected and checked here.
template <class Wait, class Detach>
int swallowed_detaches_while_waiting(Wait const& wait, Detach const& detach, int rounds) {
  std::atomic<bool> stop{false};
  std::atomic<int> swallowed{0};
  testing::TestPartResultArray reports;
  {
    testing::ScopedFakeTestPartResultReporter const reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &reports);
    std::thread detacher([&] {
      while (!stop.load()) {
        Parked_thread const thread;
        if (detach(thread.id()) == 0 && !thread.detached()) ++swallowed;
      }
    });
    for (int round = 0; round < rounds; ++round)
      wait([] {});
    stop = true;
    detacher.join();
  }
  for (int i = 0; i < reports.size(); ++i) {
    EXPECT_THAT(reports.GetTestPartResult(i).message(), testing::HasSubstr("called more times than expected"));
  }
  return swallowed.load();
}

/// With `mock` (an Unistd with real defaults) alive, one thread's read of an empty pipe
/// blocks inside the mock call; gives whether another thread's `read` of a pipe that holds
/// data then waited for it (10 s at most: then the first pipe gets its byte). The read
/// that blocks is made by the system call itself, below every hook.
template <class Unistd, class Read>
bool read_waits_behind_a_blocked_read(Unistd& mock, Read const& read) {
  int empty[2];
  int full[2];
  if (::pipe(empty) != 0 || ::pipe(full) != 0) throw std::runtime_error("pipe failed");
  ::syscall(SYS_write, full[1], "x", 1);
  std::promise<void> entered;
  ON_CALL(mock, read(empty[0], testing::_, testing::_)).WillByDefault([&](int fd, void* buffer, unsigned long size) {
    entered.set_value();
    return static_cast<long>(::syscall(SYS_read, fd, buffer, size));
  });
  std::thread blocked([&] {
    char byte = 0;
    read(empty[0], &byte, 1);
  });
  entered.get_future().wait();
  auto other = std::async(std::launch::async, [&] {
    char byte = 0;
    return read(full[0], &byte, 1);
  });
  bool const waited = other.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
  ::syscall(SYS_write, empty[1], "y", 1);
  blocked.join();
  other.get();
  for (int fd : {empty[0], empty[1], full[0], full[1]})
    ::syscall(SYS_close, fd);
  return waited;
}
