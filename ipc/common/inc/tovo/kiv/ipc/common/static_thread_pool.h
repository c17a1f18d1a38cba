#pragma once
/// A fixed set of named threads running posted jobs from one queue.
///
/// `post`, `stop`, `wait` and `sub_outstanding_work` may be called from any thread, the
/// pool's own included. A one-thread pool runs its jobs strictly in posting order. After
/// `stop` no job is taken any more and posted jobs are dropped unrun; `wait` lets every
/// queued and newly posted job run, then stops the pool (and joins it, unless called on a
/// pool thread). Destroying the pool stops it and joins its threads; jobs still queued are
/// destroyed unrun. Destroy it on a thread that is not its own. A job must not throw.
/// `post` throws what queuing the job throws (memory); that job is then not queued, and
/// `wait` does not wait for it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tovo::kiv::ipc::common {

class static_thread_pool {
 public:
  using Thread_factory = std::function<std::thread(void (static_thread_pool::*)(), static_thread_pool*)>;

  /// Starts one thread per name, each named with it; an empty factory selects std::thread.
  explicit static_thread_pool(std::vector<std::string> const& names, Thread_factory const& factory = nullptr);
  static_thread_pool(static_thread_pool const&) = delete;
  static_thread_pool& operator=(static_thread_pool const&) = delete;
  ~static_thread_pool() = default;

  template <class Job>
  void post(Job&& job) {
    if (m_run_state.load() == stopped) return;
    m_outstanding_work.fetch_add(1);
    try {
      std::lock_guard<std::mutex> lock{m_mutex};
      m_queue.emplace_back(std::forward<Job>(job));
    } catch (...) {
      sub_outstanding_work();  // a job that was not queued is no work to wait for
      throw;
    }
    m_condition.notify_one();
  }

  void stop();
  void wait();
  void join();
  std::size_t num_threads() const noexcept { return m_threads.size(); }
  bool running_in_this_thread() const noexcept;
  void sub_outstanding_work();
  void loop();

 private:
  static constexpr std::uint8_t running = 0;
  static constexpr std::uint8_t finishing = 1;
  static constexpr std::uint8_t stopped = 2;

  class Cleanup_guard {
   public:
    explicit Cleanup_guard(static_thread_pool& pool) noexcept : m_pool{pool} {}
    Cleanup_guard(Cleanup_guard const&) = delete;
    Cleanup_guard& operator=(Cleanup_guard const&) = delete;
    ~Cleanup_guard() {
      m_pool.stop();
      m_pool.wait();
    }

   private:
    static_thread_pool& m_pool;
  };

  std::once_flag m_join_once;
  std::vector<std::thread> m_threads;
  std::vector<std::thread::id> m_thread_ids;
  std::atomic<std::int64_t> m_outstanding_work{0};
  std::atomic<std::uint8_t> m_run_state{running};
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_queue;
  bool m_stop{false};
  std::condition_variable m_condition;
  Cleanup_guard m_cleanup{*this};
};

}  // namespace tovo::kiv::ipc::common
