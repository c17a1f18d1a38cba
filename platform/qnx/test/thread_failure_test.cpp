// Threads that cannot be started: every failure reaches its callback once, and the process
// goes on. The program's own pthread_create fails on demand, as it would with EAGAIN at the
// system's limit of threads.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

#include "qnx_test_support.h"

namespace {
std::atomic<bool> threads_fail{false};
}  // namespace

extern "C" int pthread_create(pthread_t* thread, pthread_attr_t const* attributes, void* (*start)(void*),
                              void* argument) noexcept {
  using Real = int (*)(pthread_t*, pthread_attr_t const*, void* (*)(void*), void*);
  static Real const real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "pthread_create"));
  if (threads_fail.load()) return EAGAIN;
  return real(thread, attributes, start, argument);
}

namespace {
using namespace orva_test;
using namespace tovo::kiv::ipc;

struct QnxWithoutThreads : ::testing::Test {
  std::shared_ptr<Mailbox<Accepted>> accepted = std::make_shared<Mailbox<Accepted>>();
  std::shared_ptr<Mailbox<Established>> established = std::make_shared<Mailbox<Established>>();
  Temp_dir dir;
  std::shared_ptr<Thread_executor> executor = std::make_shared<Thread_executor>(1);
  common::Execution_context context{executor};
  std::optional<Technology> technology{
      qnxmp::make_ipc_technology_qnxmp(qnxmp::make_qnx_os_wrapper(dir.path())).Value()};
  common::Uri uri{"qnxmp:/threads/" + std::to_string(getpid())};

  Acceptor_Callbacks acceptor_callbacks() {
    return {[](auto) { return Connection_request_action::accept; },
            [box = accepted](Accepted r) { box->push(std::move(r)); }, [](Connection_status, Connection_status) {}};
  }
  Initiator_callbacks initiator_callbacks() {
    return {[box = established](Established r) { box->push(std::move(r)); },
            [](Connection_status, Connection_status) {}};
  }
  ~QnxWithoutThreads() override { threads_fail.store(false); }
};

TEST_F(QnxWithoutThreads, MakingAnInitiatorOrAcceptingReportsOutOfResources) {
  Acceptor acceptor = technology->make_ipc_acceptor(context, uri, 0).Value();
  threads_fail.store(true);
  auto const initiator = technology->make_ipc_initiator(context, uri);
  ASSERT_FALSE(initiator.HasValue());
  EXPECT_EQ(initiator.Error(), Initiator_error::out_of_resources);
  acceptor.accept(acceptor_callbacks());
  auto const refused = accepted->pop();
  ASSERT_FALSE(refused.HasValue());
  EXPECT_EQ(refused.Error(), Acceptor_error::out_of_resources);
  threads_fail.store(false);
  acceptor.accept(acceptor_callbacks());  // the public channel was let go: it is attached afresh
  Initiator client = technology->make_ipc_initiator(context, uri).Value();
  client.connect(initiator_callbacks());
  auto const made = established->pop();
  auto const taken = accepted->pop();
  EXPECT_TRUE(made.HasValue()) << static_cast<int>(made.Error());
  EXPECT_TRUE(taken.HasValue()) << static_cast<int>(taken.Error());
}

TEST_F(QnxWithoutThreads, AConnectionWhoseThreadsCannotStartFailsOnBothSidesOnce) {
  Acceptor acceptor = technology->make_ipc_acceptor(context, uri, 0).Value();
  acceptor.accept(acceptor_callbacks());
  Initiator initiator = technology->make_ipc_initiator(context, uri).Value();
  threads_fail.store(true);
  initiator.connect(initiator_callbacks());
  auto const server = accepted->pop();
  auto const client = established->pop();
  // Which side fails first decides what the other meets: its own threads, or a peer gone.
  EXPECT_FALSE(server.HasValue());
  EXPECT_FALSE(client.HasValue());
  threads_fail.store(false);
  // The acceptor listens on, and the initiator tries again (busy until its last attempt's job is gone).
  Established again{Initiator_error::busy};
  for (int attempt = 0; attempt < 1000 && !again && again.Error() == Initiator_error::busy; ++attempt) {
    initiator.connect(initiator_callbacks());
    again = established->pop();
  }
  EXPECT_TRUE(again.HasValue()) << static_cast<int>(again.Error());
  EXPECT_TRUE(accepted->pop().HasValue());
  EXPECT_EQ(accepted->size(), 0U);
  EXPECT_EQ(established->size(), 0U);
}

}  // namespace
