#pragma once
/// ara::core::Exception: the base of every exception that carries an error code. Its
/// `what` is the message that the code's domain gives for the code's value.

#include <exception>

#include "tovo/core/error_code.h"

namespace ara::core {
ORVA_FLAVOUR_NAMESPACE {
  class Exception : public std::exception {
   public:
    explicit Exception(tovo::core::Error_code error) noexcept : error_{error} {}
    ~Exception() override = default;
    Exception(Exception const&) noexcept = default;
    Exception& operator=(Exception const&) noexcept = default;

    char const* what() const noexcept override { return error_.Domain().Message(error_.Value()); }
    tovo::core::Error_code const& Error() const noexcept { return error_; }

   private:
    tovo::core::Error_code error_;
  };

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::core
