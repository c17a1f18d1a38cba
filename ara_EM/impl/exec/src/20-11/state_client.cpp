#include "ara/exec/state_client.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <deque>
#include <functional>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>

#include "ara/exec/exchange.h"
#include "client_common.h"
#include "tovo/core/promise.h"

namespace ara::exec {
ORVA_FLAVOUR_NAMESPACE {
  namespace {

  using Error = tovo::core::Error_code;
  template <class T>
  using Promise_ptr = std::shared_ptr<tovo::core::Promise<T, Error>>;
  using Socket_ptr = detail::Connection_ptr;

  Error code(ExecErrc value) { return MakeErrorCode(value, 0); }

  /// The process-wide worker: a queue of tasks drained by one detached thread, started when
  /// a task arrives and none runs. At exit its queued tasks are dropped unrun (their promises
  /// break) and nothing waits for the one that runs; a task that posts while the process
  /// exits has its task dropped too. Requests post through post, tasks through enqueue,
  /// so that neither the thread nor a task touches a destroyed object.
  class StateClientInternal {
   public:
    static StateClientInternal& instance() {
      static StateClientInternal worker;
      return worker;
    }
    /// Makes the state and its fork handlers; see below.
    static bool make_state() { return static_cast<void>(shared()), true; }

    ~StateClientInternal() {
      State& state = shared();
      std::deque<std::function<void()>> dropped;
      std::lock_guard<std::mutex> lock{state.mutex};
      state.closed = true;
      dropped.swap(state.queue);
      state.running.reset();
    }
    StateClientInternal(StateClientInternal const&) = delete;
    StateClientInternal& operator=(StateClientInternal const&) = delete;

    /// Queues the task of a request and makes sure a worker runs. When no thread can be
    /// started, the task is taken back and std::system_error thrown; the next post tries
    /// again. The worker object is made with the first request, under the queue's lock,
    /// which a fork takes first: so no fork meets the registration of its exit-time
    /// destructor, and no child inherits the C library's lock of the exit handlers held.
    static void post(std::function<void()>&& task) { enqueue(std::move(task), /*from_request=*/true); }

    /// post for tasks, which may run while the process exits.
    static void enqueue(std::function<void()>&& task, bool from_request = false) {
      State& state = shared();
      std::lock_guard<std::mutex> lock{state.mutex};
      if (from_request) static_cast<void>(instance());
      if (state.closed) return;  // the caller destroys the task, outside the lock
      state.queue.push_back(std::move(task));
      if (state.running && state.running->load()) return;
      auto flag = std::make_shared<std::atomic<bool>>(true);
      try {
        std::thread{&StateClientInternal::run, flag}.detach();
      } catch (...) {
        state.queue.pop_back();
        throw;
      }
      state.running = std::move(flag);
    }

   private:
    struct State {
      std::mutex mutex;
      std::deque<std::function<void()>> queue;
      std::shared_ptr<std::atomic<bool>> running;
      bool closed{false};  // the process exits: nothing more is queued
      /// In a forked child, the tasks that the parent had queued: they belong to the
      /// parent's connections and promises, whose locks a parent thread may have held at the
      /// fork, so they are neither run nor destroyed.
      std::deque<std::function<void()>> left_by_parent;
    };

    StateClientInternal() { static_cast<void>(shared()); }

    /// Never destroyed: the worker thread and a running task may still use it at exit. Its
    /// lock is held across fork (it is held only for queue and flag updates, and while a
    /// worker starts), so that a child finds the queue whole and the lock free.
    static State& shared() {
      static State* const state = [] {
        auto* made = new State;
        static_cast<void>(::pthread_atfork(hold_for_fork, release_in_parent, release_in_child));
        return made;
      }();
      return *state;
    }

    static void hold_for_fork() { shared().mutex.lock(); }
    static void release_in_parent() { shared().mutex.unlock(); }
    /// The child has no worker thread: its own first request starts one.
    static void release_in_child() {
      State& state = shared();
      std::move(state.queue.begin(), state.queue.end(), std::back_inserter(state.left_by_parent));
      state.queue.clear();  // only emptied tasks: nothing of the parent's is destroyed
      state.running.reset();
      state.mutex.unlock();
    }

    /// Runs the tasks one at a time in posting order; whether it goes on is decided under
    /// the lock, so a task posted meanwhile is either found here or starts a new worker.
    static void run(std::shared_ptr<std::atomic<bool>> const& flag) {
      State& state = shared();
      while (true) {
        std::function<void()> task;
        {
          std::lock_guard<std::mutex> lock{state.mutex};
          if (!flag->load() || state.queue.empty() || state.running != flag) {
            flag->store(false);
            if (state.running == flag) state.running.reset();
            return;
          }
          task = std::move(state.queue.front());
          state.queue.pop_front();
        }
        task();  // an exception that leaves a task ends the process
      }
    }
  };

  /// The worker's state and its fork handlers stand from the library's load on: a fork runs
  /// only the handlers that stood when it began, so handlers registered with the first
  /// request would miss a fork that this request meets, and its child would find the lock
  /// held.
  [[maybe_unused]] bool const worker_state_made = StateClientInternal::make_state();

  template <class T>
  void fail(Promise_ptr<T> const& promise, ExecErrc value, std::string const& line) {
    log_error(line);
    promise->set_t_value(code(value));
  }

  template <class T>
  void fail(Promise_ptr<T> const& promise, ExecErrc value, char const* prefix, std::exception const& e) {
    fail(promise, value, prefix + std::string{e.what()});
  }

  template <class T>
  Promise_ptr<T> make_promise() {
    return std::make_shared<tovo::core::Promise<T, Error>>();
  }

  /// A failed connection answers every request at once with its error.
  template <class T>
  bool answered_at_once(Promise_ptr<T> const& promise, tovo::core::Result<void, Error> const& connection,
                        char const* line) {
    if (connection) return false;
    log_error(line);
    promise->set_t_value(Error{connection.Error()});
    return true;
  }

  void sleep_between_polls() {
    timespec remaining{0, 600L * 1000L * 1000L};
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
  }

  /// One step of a state change: the request itself (1001) or a progress poll (1007). While
  /// the manager answers "in progress" the next poll is queued behind the tasks posted so
  /// far. An already-in-state reply is kAlreadyInState only for the request itself.
  template <class Request>
  void change_state_step(Socket_ptr const& socket, std::string const& group, std::string const& state,
                         Promise_ptr<void> const& promise) {
    constexpr bool kIsFirstRequest = std::is_same_v<Request, Message_set_state_request>;
    try {
      MessageId const answer = socket->exchange([&](int fd, Connection_state& input) {
        return message_send_receive_ack(fd, Request{group, state}, kExchangeTimeoutMs, nullptr, nullptr, input);
      });
      if (answer == MessageId::kAcknowledged) {
        promise->set_void_value();
      } else if (answer == MessageId::kInProgress) {
        StateClientInternal::enqueue(
            [socket, group, state, promise] { check_set_state_update(socket, group, state, promise); });
      } else {
        fail(promise, ExecErrc::kGeneralError,
             "State Client error: Message_set_state_request_update returned " + std::to_string(to_number(answer)));
      }
    } catch (Execution_manager_invalid_arguments_error const& e) {
      fail(promise, ExecErrc::kInvalidArguments, "State Client error (kInvalidArguments): ", e);
    } catch (Execution_manager_already_in_state_error const& e) {
      if constexpr (kIsFirstRequest) {
        fail(promise, ExecErrc::kAlreadyInState, "State Client error (kAlreadyInState): ", e);
      } else {
        fail(promise, ExecErrc::kGeneralError, "State Client error: ", e);
      }
    } catch (Execution_manager_cancelled_error const& e) {
      fail(promise, ExecErrc::kCancelled, "State Client error (kCancelled): ", e);
    } catch (Execution_manager_failed_error const& e) {
      fail(promise, ExecErrc::kFailed, "State Client error (kFailed): ", e);
    } catch (std::exception const& e) {
      fail(promise, ExecErrc::kGeneralError, "State Client error: ", e);
    }
  }

  }  // namespace

  // The shared pointers are taken by value as the declaration in state_client.h gives them.
  void check_set_state_update(
      Socket_ptr socket,  // NOLINT(performance-unnecessary-value-param): the task keeps its own share
      std::string const& group, std::string const& state,
      Promise_ptr<void> promise) {  // NOLINT(performance-unnecessary-value-param): as the socket
    sleep_between_polls();
    change_state_step<Message_set_state_request_update>(socket, group, state, promise);
  }

  namespace {
  /// The failure of the connection as `errc`, logged when there is memory for the line.
  tovo::core::Result<void, Error> connection_failed(ExecErrc errc, std::exception const& e) noexcept {
    try {
      log_error(std::string{"State Client error: "} + e.what());
    } catch (...) {  // NOLINT(bugprone-empty-catch): the error code still tells the failure
    }
    return tovo::core::Result<void, Error>::FromError(code(errc));
  }
  }  // namespace

  StateClient::StateClient() : m_connection{try_connect()} {}

  StateClient::~StateClient() = default;

  tovo::core::Result<void, Error> StateClient::try_connect() noexcept {
    try {
      old_socket_dir_var_check();
      m_socket = std::make_shared<detail::Client_connection>("state_client.0.sock", std::string{},
                                                             detail::Client_connection::After_loss::reconnect);
      return {};
    } catch (std::system_error const& e) {
      return connection_failed(ExecErrc::kCommunicationError, e);
    } catch (std::exception const& e) {
      return connection_failed(ExecErrc::kGeneralError, e);
    }
  }

  Exec_future<FunctionGroupStateResult> StateClient::GetState(FunctionGroup const& group) const {
    auto promise = make_promise<FunctionGroupStateResult>();
    auto future = promise->get_future();
    std::string const& id = group.meta_model_identifier();
    if (id.empty() || !is_one_word(id)) {
      fail(promise, ExecErrc::kInvalidArguments, "State Client error: GetState has incorrect args");
    } else if (!answered_at_once(promise, m_connection, "State Client error: connection error")) {
      StateClientInternal::post([socket = m_socket, id, promise] {
        try {
          auto const reply = socket->exchange([&id](int fd, Connection_state& input) {
            return message_send_receive<Message_get_phase_response>(fd, Message_get_phase_request{id},
                                                                    kExchangeTimeoutMs, input);
          });
          promise->set_t_value(FunctionGroupStateResult{id, reply.state, reply.transition});
        } catch (Execution_manager_invalid_arguments_error const& e) {
          fail(promise, ExecErrc::kInvalidArguments, "State Client error (kInvalidArguments): ", e);
        } catch (std::exception const& e) {
          fail(promise, ExecErrc::kGeneralError, "State Client error: ", e);
        }
      });
    }
    return future;
  }

  Exec_future<void> StateClient::SetState(FunctionGroupState const& state) const {
    auto promise = make_promise<void>();
    auto future = promise->get_future();
    std::string const& id = state.meta_model_identifier();
    FunctionGroup const* group = state.get_function_group();
    if (group == nullptr || id.empty() || group->meta_model_identifier().empty() || !is_one_word(id) ||
        !is_one_word(group->meta_model_identifier())) {
      fail(promise, ExecErrc::kInvalidArguments, "State Client error: SetState has incorrect args");
    } else if (!answered_at_once(promise, m_connection, "State Client error: connection error")) {
      StateClientInternal::post([socket = m_socket, group_id = group->meta_model_identifier(), id, promise] {
        change_state_step<Message_set_state_request>(socket, group_id, id, promise);
      });
    }
    return future;
  }

  bool StateClient::suspend_system() {
    try {
      // A failed connection has no socket: the exchange then fails in the transport on -1.
      detail::Client_connection none;
      return (m_socket ? *m_socket : none).exchange([](int fd, Connection_state& input) {
        return message_send_receive<Message_get_suspend_system_response>(fd, Message_get_suspend_system_request{},
                                                                         kExchangeTimeoutMs, input)
            .result;
      });
    } catch (std::exception const& e) {
      log_error(std::string{"State Client: "} + e.what());
      return false;
    }
  }

  Exec_future<std::vector<std::string>> StateClient::GetFunctionGroups() const {
    auto promise = make_promise<std::vector<std::string>>();
    auto future = promise->get_future();
    if (!answered_at_once(promise, m_connection, "State Client error: connection error")) {
      StateClientInternal::post([socket = m_socket, promise] {
        try {
          auto reply = socket->exchange([](int fd, Connection_state& input) {
            return message_send_receive<Message_get_fg_info_response>(fd, Message_get_fg_info_request{},
                                                                      kExchangeTimeoutMs, input);
          });
          promise->set_t_value(std::move(reply.function_groups));
        } catch (std::exception const& e) {
          fail(promise, ExecErrc::kGeneralError, "State Client error: ", e);
        }
      });
    }
    return future;
  }

  Exec_future<std::vector<std::string>> StateClient::GetFunctionGroupStates(std::string const& group) const {
    auto promise = make_promise<std::vector<std::string>>();
    auto future = promise->get_future();
    if (!is_one_word(group)) {
      fail(promise, ExecErrc::kInvalidArguments, "State Client error: GetFunctionGroupStates has incorrect args");
    } else if (!answered_at_once(promise, m_connection, "State Client error: connection error")) {
      StateClientInternal::post([socket = m_socket, group, promise] {
        try {
          Message_get_fg_states_request request;
          request.function_group = group;
          auto reply = socket->exchange([&request](int fd, Connection_state& input) {
            return message_send_receive<Message_get_fg_states_response>(fd, request, kExchangeTimeoutMs, input);
          });
          promise->set_t_value(std::move(reply.states));
        } catch (std::exception const& e) {
          fail(promise, ExecErrc::kGeneralError, "State Client error: ", e);
        }
      });
    }
    return future;
  }

  Exec_future<void> StateClient::GetInitialMachineStateTransitionResult() const {
    auto promise = make_promise<void>();
    auto future = promise->get_future();
    if (!answered_at_once(promise, m_connection, "State Client error: connection error ")) {
      StateClientInternal::post([socket = m_socket, promise] {
        try {
          socket->exchange([](int fd, Connection_state& input) {
            return message_send_receive_ack(fd, Message_get_initial_machine_state_transition_result_request{},
                                            kExchangeTimeoutMs, nullptr, nullptr, input);
          });
          promise->set_void_value();
        } catch (Execution_manager_failed_error const& e) {
          fail(promise, ExecErrc::kFailed, "State Client error: ", e);
        } catch (std::exception const& e) {
          fail(promise, ExecErrc::kGeneralError, "State Client error: ", e);
        }
      });
    }
    return future;
  }

  Exec_future<ExecutionErrorEvent> StateClient::GetExecutionError(FunctionGroup const& group) const {
    auto promise = make_promise<ExecutionErrorEvent>();
    auto future = promise->get_future();
    std::string const& id = group.meta_model_identifier();
    if (!is_one_word(id)) {
      fail(promise, ExecErrc::kInvalidArguments, "StateClient::GetExecutionError error: incorrect args");
    } else if (!m_connection) {
      fail(promise, ExecErrc::kCommunicationError,
           "StateClient::GetExecutionError error: connection error " + std::to_string(m_connection.Error().Value()));
    } else {
      StateClientInternal::post([socket = m_socket, id, promise] {
        try {
          auto const reply = socket->exchange([&id](int fd, Connection_state& input) {
            return message_send_receive<Message_get_execution_error_response>(
                fd, Message_get_execution_error_request{id}, kExchangeTimeoutMs, input);
          });
          ExecutionErrorEvent event{reply.execution_error, FunctionGroup{id}};
          event.function_group.set_state_transition_phase(1);
          promise->set_t_value(std::move(event));
        } catch (Execution_manager_failed_error const& e) {
          fail(promise, ExecErrc::kFailed, "StateClient::GetExecutionError error (kFailed): ", e);
        } catch (std::exception const& e) {
          fail(promise, ExecErrc::kCommunicationError, "StateClient::GetExecutionError error: ", e);
        }
      });
    }
    return future;
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
