#pragma once
/// The handle of the application's executor, through which every IPC callback runs.
///
/// The application implements Executor_interface: `post` queues a job for later, `dispatch`
/// may run it at once when called on the executor. The IPC libraries only ever post. The
/// executor must accept jobs from any thread; a job it destroys unrun is simply dropped
/// (the IPC libraries then report nothing for it, except where a header says otherwise).

#include <functional>
#include <memory>
#include <utility>

#include "tovo/kiv/ipc/common/move_only_function.h"

namespace tovo::kiv::ipc::common {

class Executor_interface {
 public:
  virtual void post(std::function<void()>&& job) = 0;
  virtual void dispatch(std::function<void()>&& job) = 0;
  virtual void post(Move_only_function<void()>&& job) = 0;
  virtual void dispatch(Move_only_function<void()>&& job) = 0;
  virtual ~Executor_interface() = default;
};

class Execution_context {
 public:
  explicit Execution_context(std::shared_ptr<Executor_interface> executor) noexcept : m_executor{std::move(executor)} {}

  // Each hands the job to the executor and then destroys whatever the executor left in the
  // temporary, on the calling thread.
  void post(std::function<void()> job) const { run(job, &call_post<std::function<void()>>); }
  void dispatch(std::function<void()> job) const { run(job, &call_dispatch<std::function<void()>>); }
  void post(Move_only_function<void()> job) const { run(job, &call_post<Move_only_function<void()>>); }
  void dispatch(Move_only_function<void()> job) const { run(job, &call_dispatch<Move_only_function<void()>>); }

 private:
  template <class Job>
  static void call_post(Executor_interface& e, Job&& job) {
    e.post(std::forward<Job>(job));
  }
  template <class Job>
  static void call_dispatch(Executor_interface& e, Job&& job) {
    e.dispatch(std::forward<Job>(job));
  }
  template <class Job>
  void run(Job& job, void (*call)(Executor_interface&, Job&&)) const {
    Job temporary{std::move(job)};
    call(*m_executor, std::move(temporary));
  }

  std::shared_ptr<Executor_interface> m_executor;
};

}  // namespace tovo::kiv::ipc::common
