#pragma once
/// ara::exec::StateClient: asks the execution manager about function groups and for state
/// changes, over its own connection to "state_client.0.sock".
///
/// 20-11: every request except suspend_system returns a Future at once; the exchange runs
/// later on the library's one worker thread, which runs the requests of all clients of the
/// process one at a time, in posting order. Requests may be made from any thread;
/// suspend_system runs on the caller's thread but waits until the exchange of a posted
/// request on the same connection is done. A request that outlives its client still finds
/// the connection, which closes with its last user. A failed connection (also one that the
/// manager does not take within 10 s) is logged once and then answered by every request
/// with its error. A continuation of a returned Future runs on that worker, so one that
/// waits on the Future of another StateClient request deadlocks the worker for good: post
/// from a continuation, never wait in one. A child forked while requests run starts with
/// none of the parent's queued requests (it neither runs nor destroys them) and may exit at
/// any moment; the parent's client objects stay the parent's, and a child uses clients of
/// its own.
///
/// Both: each request takes only the answer that came after it was sent. A request whose
/// answer cannot be paired with it any more (a time-out, a cut request, a reply that answers
/// nothing asked) ends the connection, and the next request connects again. A request that
/// finds the connection closed by the manager before it took the request (a restart)
/// connects again and is sent once more on the new connection.
/// A name that holds white space between other characters would be read by the manager as
/// other fields: such a request sends nothing and fails with kInvalidArguments.
///
/// 19-03: every request runs on the caller's thread, blocks for up to 10 s, fills the
/// caller's out-parameters and returns kSuccess or kGeneralError. Calls on one object run
/// one at a time, whichever thread makes them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ara/exec/exec_types.h"
#include "ara/exec/function_group.h"
#include "tovo/core/flavour.h"
#if ORVA_FLAVOUR_20_11
#include "ara/exec/exec_error_domain.h"
#include "tovo/core/future.h"
#include "tovo/core/result.h"
#endif

namespace ara::exec {

#if ORVA_FLAVOUR_20_11
struct FunctionGroupStateResult {
  std::string function_group;
  std::string state;
  Function_group_state_transition transition{0};
};

struct ExecutionErrorEvent {
  std::uint32_t execution_error{0};
  FunctionGroup function_group{""};
};
#else
enum class StateReturnType : std::uint8_t {
  kSuccess = 0,
  kGeneralError = 2,
};
#endif

namespace detail {
class Client_connection;
}

ORVA_FLAVOUR_NAMESPACE {
#if ORVA_FLAVOUR_20_11
  template <class T>
  using Exec_future = tovo::core::Future<T, tovo::core::Error_code>;
#endif

  class State_client_interface {
   public:
    virtual ~State_client_interface() = default;
#if ORVA_FLAVOUR_20_11
    virtual Exec_future<FunctionGroupStateResult> GetState(FunctionGroup const& group) const = 0;
    virtual Exec_future<void> SetState(FunctionGroupState const& state) const = 0;
    virtual bool suspend_system() = 0;
    virtual Exec_future<std::vector<std::string>> GetFunctionGroups() const = 0;
    virtual Exec_future<std::vector<std::string>> GetFunctionGroupStates(std::string const& group) const = 0;
    virtual Exec_future<void> GetInitialMachineStateTransitionResult() const = 0;
    virtual Exec_future<ExecutionErrorEvent> GetExecutionError(FunctionGroup const& group) const = 0;
#else
    virtual StateReturnType GetState(std::string const& group, std::string& state) = 0;
    virtual StateReturnType SetState(std::string const& group, std::string const& state) = 0;
    virtual StateReturnType GetState(std::string const& group, std::string& state,
                                     Function_group_state_transition& transition) = 0;
    virtual bool suspend_system() = 0;
    virtual StateReturnType GetFunctionGroups(std::vector<std::string>& groups) = 0;
    virtual StateReturnType GetFunctionGroupStates(std::string const& group, std::vector<std::string>& states) = 0;
#endif

   protected:
    State_client_interface() = default;
    State_client_interface(State_client_interface const&) = default;
    State_client_interface& operator=(State_client_interface const&) = default;
  };

  class StateClient : public State_client_interface {
   public:
    /// 20-11: connects and keeps the outcome; never throws. 19-03: connects; a failed
    /// connection throws (std::system_error is logged first).
    StateClient();
    ~StateClient() override;
    StateClient(StateClient const&) = delete;
    StateClient& operator=(StateClient const&) = delete;

    /// Synchronous: the manager's answer to a suspend request; false on any failure.
    bool suspend_system() override;

#if ORVA_FLAVOUR_20_11
    /// Current state and transition phase of `group`.
    Exec_future<FunctionGroupStateResult> GetState(FunctionGroup const& group) const override;
    /// Asks for `state` in its function group; ready when the manager reports the change
    /// done (while it reports it in progress, the client asks again every 600 ms).
    Exec_future<void> SetState(FunctionGroupState const& state) const override;
    Exec_future<std::vector<std::string>> GetFunctionGroups() const override;
    Exec_future<std::vector<std::string>> GetFunctionGroupStates(std::string const& group) const override;
    Exec_future<void> GetInitialMachineStateTransitionResult() const override;
    Exec_future<ExecutionErrorEvent> GetExecutionError(FunctionGroup const& group) const override;

    /// The connection step of the constructor; the error code of a failed connection. An
    /// exception that is no std::exception ends the process.
    tovo::core::Result<void, tovo::core::Error_code> try_connect() noexcept;

   private:
    std::shared_ptr<detail::Client_connection> m_socket;
    tovo::core::Result<void, tovo::core::Error_code> m_connection;
#else
    /// Empties `state`, then fills it with the current state of `group`.
    StateReturnType GetState(std::string const& group, std::string& state) override;
    /// An answer "in progress" counts as success; nothing more is sent.
    StateReturnType SetState(std::string const& group, std::string const& state) override;
    /// Leaves its out-parameters unchanged on failure.
    StateReturnType GetState(std::string const& group, std::string& state,
                             Function_group_state_transition& transition) override;
    StateReturnType GetFunctionGroups(std::vector<std::string>& groups) override;
    StateReturnType GetFunctionGroupStates(std::string const& group, std::vector<std::string>& states) override;

   private:
    std::int32_t m_fd{-1};  // the connection's descriptor
    std::shared_ptr<detail::Client_connection> m_connection;
#endif
  };

#if ORVA_FLAVOUR_20_11
  /// One progress poll of a state change that the manager reported in progress.
  void check_set_state_update(std::shared_ptr<detail::Client_connection> socket, std::string const& group,
                              std::string const& state,
                              std::shared_ptr<tovo::core::Promise<void, tovo::core::Error_code>> promise);
#endif
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
