#include "ara/exec/exec_error_domain.h"

#include <array>

#include "tovo/core/throw_or_terminate.h"

namespace ara::exec {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  constexpr std::array<char const*, 13> kMessages{
      "Success",
      "Generic error!",
      "Arguments passed doesn't appear to be valid (e.g. after a software update, given functionGroup doesn't exist "
      "anymore)",
      "Socket communication error!",
      "Wrong meta model identifier passed to a function",
      "Transition to the requested Function Group state was cancelled by a newer request",
      "Requested operation could not be performed",
      "Unexpected Termination during transition in Process of previous Function Group State happened",
      "Unexpected Termination during transition in Process of target Function Group State happened",
      "Transition invalid (e.g. to Terminating when already in Terminating state)",
      "Transition to the requested Function Group state failed because it is already in requested state",
      "Transition to the requested Function Group state failed because transition to requested state is already in "
      "progress",
      "DeterministicClient time stamp information is not available",
  };

  constexpr ExecErrorDomain exec_domain;
  }  // namespace

  char const* ExecErrorDomain::Name() const noexcept { return "Exec"; }

  char const* ExecErrorDomain::Message(CodeType code) const noexcept {
    if (code < 0 || static_cast<std::size_t>(code) >= kMessages.size()) return "Unknown error!";
    return kMessages[static_cast<std::size_t>(code)];
  }

  void ExecErrorDomain::ThrowAsException(tovo::core::Error_code const& code) const noexcept(false) {
    tovo::core::throw_or_terminate<ExecException>(code);
  }

  tovo::core::ErrorDomain const& GetExecErrorDomain() noexcept { return exec_domain; }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
