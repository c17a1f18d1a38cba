/*
 * Defines the Exec error domain: the text for each code and the exception type that a code is
 * raised as. All users share the one constant domain object that GetExecErrorDomain returns by
 * reference.
 */
#include "ara/exec/exec_error_domain.h"

#include "tovo/core/throw_or_terminate.h"

namespace ara::exec {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  // Each row pairs a code with its text, here 0 to 12 without a gap. A code added to the domain
  // needs a row too; 13, for example, has none and is left to the fallback text given in Message.
  constexpr tovo::core::detail::Message_row kMessages[] = {
      {0, "Success"},
      {1, "Generic error!"},
      {2,
       "Arguments passed doesn't appear to be valid (e.g. after a software update, given functionGroup doesn't exist "
       "anymore)"},
      {3, "Socket communication error!"},
      {4, "Wrong meta model identifier passed to a function"},
      {5, "Transition to the requested Function Group state was cancelled by a newer request"},
      {6, "Requested operation could not be performed"},
      {7, "Unexpected Termination during transition in Process of previous Function Group State happened"},
      {8, "Unexpected Termination during transition in Process of target Function Group State happened"},
      {9, "Transition invalid (e.g. to Terminating when already in Terminating state)"},
      {10, "Transition to the requested Function Group state failed because it is already in requested state"},
      {11,
       "Transition to the requested Function Group state failed because transition to requested state is already in "
       "progress"},
      {12, "DeterministicClient time stamp information is not available"},
  };

  // Being constexpr, it is initialised at compile time, so code that runs during static
  // initialisation in another source can already use the reference.
  constexpr ExecErrorDomain exec_domain;
  }  // namespace

  char const* ExecErrorDomain::Name() const noexcept { return "Exec"; }

  char const* ExecErrorDomain::Message(CodeType code) const noexcept {
    return tovo::core::detail::message_of(kMessages, code, "Unknown error!");
  }

  void ExecErrorDomain::ThrowAsException(tovo::core::Error_code const& code) const noexcept(false) {
    tovo::core::throw_or_terminate<ExecException>(code);
  }

  tovo::core::ErrorDomain const& GetExecErrorDomain() noexcept { return exec_domain; }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
