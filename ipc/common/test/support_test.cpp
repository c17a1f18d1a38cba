/*
 * Checks the common helpers of the IPC code, from URI splitting and thread naming to the thread
 * pool, callable wrappers and the packed identity. The two pthread functions defined here stand in
 * front of the C library's and pass calls on, unless without_proc is set, which lets one test see
 * naming fail. Jobs hand results over through promises, or write plain locals that are checked
 * after a wait or the pool's destruction.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "support/thread_executor.h"
#include "tovo/kiv/ipc/common/final_action.h"
#include "tovo/kiv/ipc/common/posix_credentials.h"
#include "tovo/kiv/ipc/common/static_thread_pool.h"
#include "tovo/kiv/ipc/common/thread_name.h"
#include "tovo/kiv/ipc/common/uri.h"
#include "tovo/kiv/ipc/common/utils.h"

namespace {
using namespace tovo::kiv::ipc::common;

// While set, naming threads fails as it does in a process without /proc.
std::atomic<bool> without_proc{false};
}  // namespace

// A definition in the test program is found before the C library's, so the code under test calls
// this one. RTLD_NEXT finds the following definition; calling the name itself would recurse.
extern "C" int pthread_setname_np(pthread_t thread, char const* name) {
  if (without_proc) return ENOENT;
  using Real = int (*)(pthread_t, char const*);
  static auto const real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "pthread_setname_np"));
  return real(thread, name);
}
extern "C" int pthread_getname_np(pthread_t thread, char* name, std::size_t size) {
  if (without_proc) return ENOENT;
  using Real = int (*)(pthread_t, char*, std::size_t);
  static auto const real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "pthread_getname_np"));
  return real(thread, name, size);
}

namespace {

TEST(IpcUri, SplitsAtTheFirstColon) {
  struct Case {
    char const* text;
    char const* scheme;
    char const* remainder;
  };
  // Without a colon the whole text is both scheme and remainder. With several, the first one
  // splits: a:b:c gives a and b:c.
  for (Case c : {Case{"qnxmp:/svc/a", "qnxmp", "/svc/a"}, Case{"plain", "plain", "plain"}, Case{"uds:", "uds", ""},
                 Case{"a:b:c", "a", "b:c"}, Case{":x", "", "x"}}) {
    Uri const uri{c.text};
    EXPECT_EQ(uri.scheme(), c.scheme) << c.text;
    EXPECT_EQ(uri.remainder(), c.remainder) << c.text;
    EXPECT_EQ(uri.string(), c.text);
  }
  EXPECT_LT(Uri{"ab"}, Uri{"abc"});
  EXPECT_LT(Uri{"abc"}, Uri{"abd"});
  EXPECT_EQ(Uri{"x:y"}, Uri{"x:y"});
}

TEST(IpcThreadNames, NumbersTheBaseAndNamesThreads) {
  EXPECT_EQ(create_thread_names("abc", 3), (std::vector<std::string>{"abc0", "abc1", "abc2"}));
  // Base and digit would make 15 characters, which with the NUL fit the 16 bytes Linux allows a
  // thread name, but the check is on the base, and 14 is already too long.
  EXPECT_DEATH(create_thread_names("fourteen_chars", 1), "base.size");
  static_thread_pool pool{{"QNX:Con:receive"}};
  std::promise<std::string> name;
  pool.post([&name] {
    char text[16] = {};
    pthread_getname_np(pthread_self(), text, sizeof text);
    name.set_value(text);
  });
  EXPECT_EQ(name.get_future().get(), "QNX:Con:receive");
}

TEST(IpcThreadNames, ThreadsThatCannotBeNamedRunUnnamed) {
  // Set before the pool starts its thread and cleared after the pool is gone, so no naming call of
  // that thread meets the real functions.
  without_proc = true;
  {
    static_thread_pool pool{{"QNX:Initiator"}};
    std::promise<void> ran;
    pool.post([&ran] { ran.set_value(); });
    ran.get_future().wait();
    std::thread other{[] {}};
    set_thread_name(other, "unnamed");
    EXPECT_EQ(get_thread_name(other), "");
    other.join();
  }
  without_proc = false;
}

TEST(IpcThreadPool, OneThreadRunsJobsInOrderAndWaitLetsThemFinish) {
  std::vector<int> order;
  static_thread_pool pool{{"t"}};
  EXPECT_EQ(pool.num_threads(), 1U);
  EXPECT_FALSE(pool.running_in_this_thread());
  for (int i = 0; i < 3; ++i)
    pool.post([&order, i] { order.push_back(i); });
  pool.wait();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  bool late = false;
  // stop could come too late to keep this job from running, so the check relies on the first wait
  // having ended the pool's thread.
  pool.post([&late] { late = true; });
  pool.stop();
  pool.wait();
  EXPECT_FALSE(late);
}

TEST(IpcThreadPool, DestructionDropsQueuedJobs) {
  std::promise<void> started;
  std::promise<void> release;
  auto released = release.get_future().share();
  bool ran_queued = false;
  {
    static_thread_pool pool{{"t"}};
    pool.post([&started, released] {
      started.set_value();
      released.wait();
    });
    pool.post([&ran_queued] { ran_queued = true; });
    // Makes sure the first job holds the only thread; with stop before release, that thread finds
    // the pool stopped once it is free again.
    started.get_future().wait();
    pool.stop();  // the running job finishes, the queued one never runs
    release.set_value();
  }
  EXPECT_FALSE(ran_queued);
}

TEST(IpcThreadPool, WaitFromAPoolThreadDoesNotJoinItself) {
  static_thread_pool pool{create_thread_names("w", 2)};
  std::promise<bool> inside;
  pool.post([&] {
    inside.set_value(pool.running_in_this_thread());
    pool.wait();
  });
  EXPECT_TRUE(inside.get_future().get());
  // Returns only if the wait inside the job did. It also keeps the promise, which is destroyed
  // before the pool, alive until the job is done with it.
  pool.join();
}

TEST(IpcThreadPool, AJobThatCannotBeQueuedLeavesNoWorkToWaitFor) {
  // Queuing a job takes memory; a job that cannot be queued (here its copy throws, as an
  // allocation would) is not counted as work that `wait` must see done.
  struct Cannot_be_queued {
    Cannot_be_queued() = default;
    Cannot_be_queued(Cannot_be_queued const&) { throw std::bad_alloc{}; }
    void operator()() const {}
  };
  static_thread_pool pool{{"t"}};
  Cannot_be_queued const job;
  EXPECT_THROW(pool.post(job), std::bad_alloc);
  std::promise<void> waited;
  auto done = waited.get_future();
  // Waiting on a thread of its own turns a wait that never ends into a failed check after five
  // seconds.
  std::thread waiter{[&] {
    pool.wait();
    waited.set_value();
  }};
  bool const returned = done.wait_for(std::chrono::seconds{5}) == std::future_status::ready;
  if (!returned) pool.stop();  // lets the waiter go, so that the test ends either way
  waiter.join();
  EXPECT_TRUE(returned) << "wait waited for a job that was never queued";
}

TEST(IpcFinalAction, RunsOnceAfterMovesAndSwallowsExceptions) {
  int calls = 0;
  {
    Final_action a{[&calls] { ++calls; }};
    Final_action b{std::move(a)};
  }
  EXPECT_EQ(calls, 1);
  // An exception that left the destructor, noexcept by default, would end the process rather than
  // reach this macro.
  EXPECT_NO_THROW({ Final_action thrower{[] { throw 1; }}; });
}

TEST(IpcMoveOnlyFunction, OwnsAMoveOnlyCallable) {
  auto owned = std::make_unique<int>(41);
  Move_only_function<int()> f{[p = std::move(owned)] { return *p + 1; }};
  Move_only_function<int()> g{std::move(f)};
  EXPECT_EQ(g(), 42);
  EXPECT_FALSE(f);  // NOLINT(bugprone-use-after-move): a moved-from function is empty
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.Move): calling a moved-from function is the case under test
  EXPECT_THROW(f(), std::bad_function_call);
}

TEST(IpcExecutionContext, PostsBothKindsOfJob) {
  auto executor = std::make_shared<orva_test::Thread_executor>(2);
  Execution_context const context{executor};
  std::promise<int> a;
  std::promise<int> b;
  context.post(std::function<void()>{[&a] { a.set_value(1); }});
  context.post(Move_only_function<void()>{[&b, p = std::make_unique<int>(2)] { b.set_value(*p); }});
  EXPECT_EQ(a.get_future().get(), 1);
  EXPECT_EQ(b.get_future().get(), 2);
}

TEST(IpcIdentity, PacksProcessAndUserIds) {
  // The user id is in the high 32 bits, the process id in the low: user 1000 and process 42 give
  // 1000 * 2^32 + 42 = 4294967296042.
  auto const identity = utils::current_posix_identity();
  EXPECT_EQ(identity & 0xFFFFFFFFU, static_cast<std::uint32_t>(getpid()));
  EXPECT_EQ(identity >> 32U, static_cast<std::uint32_t>(getuid()));
}

}  // namespace
