// A one-thread executor for the IPC examples: jobs run in posting order on a thread of
// their own until the executor is destroyed.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "tovo/kiv/ipc/common/execution_context.h"

class Example_executor final : public tovo::kiv::ipc::common::Executor_interface {
 public:
  using Job = tovo::kiv::ipc::common::Move_only_function<void()>;

  // The thread starts here, so m_thread has to stay the last member: run uses the others, which
  // must exist by then.
  Example_executor() : m_thread{[this] { run(); }} {}
  Example_executor(Example_executor const&) = delete;
  Example_executor& operator=(Example_executor const&) = delete;
  // Jobs still queued are run before join returns. A job must not drop the last owner, since a
  // thread cannot join itself.
  ~Example_executor() override {
    {
      std::lock_guard<std::mutex> lock{m_mutex};
      m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
  }

  void post(std::function<void()>&& job) override { push(Job{std::move(job)}); }
  // Queued like post and not run in the caller, so a job that dispatches another finishes first.
  void dispatch(std::function<void()>&& job) override { push(Job{std::move(job)}); }
  void post(Job&& job) override { push(std::move(job)); }
  void dispatch(Job&& job) override { push(std::move(job)); }

 private:
  void push(Job&& job) {
    {
      std::lock_guard<std::mutex> lock{m_mutex};
      m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
  }
  void run() {
    std::unique_lock<std::mutex> lock{m_mutex};
    for (;;) {
      m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
      // Reached with an empty queue only when stopping, so the queue is drained first.
      if (m_jobs.empty()) return;
      Job job = std::move(m_jobs.front());
      m_jobs.pop_front();
      // The lock is released so that the job can post more jobs; clearing the job before locking
      // again lets destructors of its captures do the same.
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Job> m_jobs;
  bool m_stop{false};
  std::thread m_thread;
};
