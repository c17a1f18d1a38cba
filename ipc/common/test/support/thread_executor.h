/*
 * Worker threads share one queue behind one mutex: post and dispatch both end in push, which wakes
 * a worker, and run takes the front job out and calls it unlocked. A count of running jobs, read
 * together with the queue, tells drain when nothing is left. Destruction drains first, then raises
 * the stop flag and joins, so jobs already queued still run.
 */
#pragma once
// An executor for the IPC tests: a fixed number of threads running posted jobs, in posting
// order when there is one thread. `drain` waits until every job posted so far has run.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tovo/kiv/ipc/common/execution_context.h"

namespace orva_test {

class Thread_executor final : public tovo::kiv::ipc::common::Executor_interface {
 public:
  explicit Thread_executor(std::size_t threads = 1) {
    for (std::size_t i = 0; i < threads; ++i)
      m_threads.emplace_back([this] { run(); });
  }
  Thread_executor(Thread_executor const&) = delete;
  Thread_executor& operator=(Thread_executor const&) = delete;
  ~Thread_executor() override {
    drain();
    {
      std::lock_guard<std::mutex> lock{m_mutex};
      m_stop = true;
    }
    m_wake.notify_all();
    for (auto& t : m_threads)
      t.join();
  }

  void post(std::function<void()>&& job) override { push(std::move(job)); }
  // Queues like post, even when called on a worker thread, so a job never runs inside the call
  // that hands it over.
  void dispatch(std::function<void()>&& job) override { push(std::move(job)); }
  void post(tovo::kiv::ipc::common::Move_only_function<void()>&& job) override { push(std::move(job)); }
  void dispatch(tovo::kiv::ipc::common::Move_only_function<void()>&& job) override { push(std::move(job)); }

  std::size_t failed_jobs() {
    std::lock_guard<std::mutex> lock{m_mutex};
    return m_failed_jobs;
  }

  // Must not be called from a job: that job counts in m_busy, so the wait could not end.
  void drain() {
    std::unique_lock<std::mutex> lock{m_mutex};
    m_idle.wait(lock, [this] { return m_queue.empty() && m_busy == 0; });
  }

 private:
  using Job = tovo::kiv::ipc::common::Move_only_function<void()>;

  template <class F>
  void push(F&& job) {
    {
      std::lock_guard<std::mutex> lock{m_mutex};
      m_queue.emplace_back(std::forward<F>(job));
    }
    m_wake.notify_one();
  }

  void run() {
    std::unique_lock<std::mutex> lock{m_mutex};
    for (;;) {
      m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
      if (m_queue.empty()) return;
      Job job = std::move(m_queue.front());
      m_queue.pop_front();
      ++m_busy;
      lock.unlock();
      bool failed = false;
      try {
        job();
      } catch (...) {  // a job's exception ends that job only, as an application's executor would see to
        failed = true;
      }
      // Destroys the captures while unlocked, so their destructors may post, and before m_busy
      // falls, so they are gone when drain returns.
      job = nullptr;
      lock.lock();
      // Counted under the same lock hold that lowers m_busy, so failed_jobs read after drain
      // includes it.
      if (failed) ++m_failed_jobs;
      --m_busy;
      if (m_queue.empty() && m_busy == 0) m_idle.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::deque<Job> m_queue;
  std::size_t m_busy{0};
  std::size_t m_failed_jobs{0};
  bool m_stop{false};
  std::vector<std::thread> m_threads;
};

inline tovo::kiv::ipc::common::Execution_context make_context(std::shared_ptr<Thread_executor> const& executor) {
  return tovo::kiv::ipc::common::Execution_context{executor};
}

}  // namespace orva_test
