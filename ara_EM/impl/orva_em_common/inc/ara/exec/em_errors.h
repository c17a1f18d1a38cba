#pragma once
/// The exceptions of the execution-management libraries. Inside the libraries failures
/// travel as these (and as std::system_error for failed system calls); the client classes
/// turn them into error codes or status values at their public boundary.

#include <stdexcept>
#include <string>

namespace ara::exec {

/// The configuration is wrong: socket directory, environment, socket name.
class Execution_manager_config_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Nothing arrived within the time-out.
class Execution_manager_timeout_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The exchange or the descriptor is unusable, or the execution manager answered with an
/// error reply.
class Execution_manager_internal_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The execution manager closed the connection without answering a request that awaits an
/// answer. Only where a closing manager is a normal outcome does a caller treat it as done.
class Execution_manager_closed_error : public Execution_manager_internal_error {
 public:
  using Execution_manager_internal_error::Execution_manager_internal_error;
};

/// Error reply 2: the request's arguments were rejected.
class Execution_manager_invalid_arguments_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Error reply 5: a newer request cancelled this one.
class Execution_manager_cancelled_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Error reply 6: the request could not be performed.
class Execution_manager_failed_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Error reply 10: the function group already is in the requested state.
class Execution_manager_already_in_state_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ara::exec
