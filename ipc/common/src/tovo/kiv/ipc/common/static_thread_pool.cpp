/*
 * Runs queued jobs on a fixed set of named threads. stop() ends the pool and leaves jobs that are
 * still queued unrun, while wait() lets the outstanding work fall to zero first; both lead to the
 * stopped state that loop() tests.
 */
#include "tovo/kiv/ipc/common/static_thread_pool.h"

#include <algorithm>

#include "tovo/kiv/ipc/common/thread_name.h"

namespace tovo::kiv::ipc::common {

static_thread_pool::static_thread_pool(std::vector<std::string> const& names, Thread_factory const& factory) {
  m_threads.reserve(names.size());
  m_thread_ids.reserve(names.size());
  for (std::string const& name : names) {
    std::thread thread =
        factory ? factory(&static_thread_pool::loop, this) : std::thread{&static_thread_pool::loop, this};
    if (thread.joinable()) set_thread_name(thread, name);
    m_thread_ids.push_back(thread.get_id());
    m_threads.push_back(std::move(thread));
  }
}

void static_thread_pool::stop() {
  if (m_run_state.exchange(stopped) == stopped) return;
  {
    // Without the lock, a worker that has just found m_stop false but is not yet asleep would miss
    // the notification and sleep on.
    std::lock_guard<std::mutex> lock{m_mutex};
    m_stop = true;
  }
  m_condition.notify_all();
}

void static_thread_pool::wait() {
  // The extra count lets an idle pool stop: 0 goes to 1 and back to 0, which
  // sub_outstanding_work() sees while finishing. With two jobs outstanding, the last to finish
  // calls stop().
  m_outstanding_work.fetch_add(1);
  std::uint8_t expected = running;
  m_run_state.compare_exchange_strong(expected, finishing);
  sub_outstanding_work();
  // A pool thread cannot join itself, so there the call returns without joining.
  if (!running_in_this_thread()) join();
}

void static_thread_pool::join() {
  std::call_once(m_join_once, [this] {
    for (std::thread& thread : m_threads) {
      if (thread.joinable()) thread.join();
    }
  });
}

bool static_thread_pool::running_in_this_thread() const noexcept {
  return std::find(m_thread_ids.begin(), m_thread_ids.end(), std::this_thread::get_id()) != m_thread_ids.end();
}

void static_thread_pool::sub_outstanding_work() {
  if (m_outstanding_work.fetch_sub(1) == 1 && m_run_state.load() == finishing) stop();
}

void static_thread_pool::loop() {
  while (m_run_state.load() != stopped) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock{m_mutex};
      m_condition.wait(lock, [this] { return !m_queue.empty() || m_stop; });
      if (m_stop) continue;
      job = std::move(m_queue.front());
      m_queue.pop_front();
    }
    job();
    job = nullptr;  // what the job holds dies before the work is counted as done
    sub_outstanding_work();
  }
}

}  // namespace tovo::kiv::ipc::common
