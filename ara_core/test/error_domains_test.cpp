/*
 * Checks the error-code tables and the error domains that go with them, from number to text to
 * exception. The table tests call the look-up functions through plain pointers and compare whole
 * texts. The domain tests let an error throw, catch the domain's own exception type and read the
 * text back from it. Numbers and texts are written out here as literals, so a changed value or
 * wording shows up as a failure. ORVA_TEST_FLAVOUR selects between the core domain on one side and
 * the POSIX and instance specifier domains on the other; the future domain is tested regardless.
 */
#include <gtest/gtest.h>

#include <future>
#include <iterator>
#include <string>

#include "ara/core/core_error_domain.h"
#include "ara/core/future_error_domain.h"
#include "ara/core/instance_specifier_error_domain.h"
#include "ara/core/posix_errc.h"
#include "tovo/core/errc_util.h"

namespace {

// One expected answer of a code-to-text function. The function is stored beside the number because
// the domains' numbers overlap: 103 is promise_already_satisfied in the future table and
// connection_aborted in the POSIX one.
struct Lookup {
  // From C++17 on, noexcept is part of the pointer's type, so a look-up function that lost its
  // noexcept would no longer compile here.
  char const* (*lookup)(std::int32_t const&) noexcept;
  std::int32_t value;
  char const* text;
};

// Takes samples from each table, and for each one also asks for a number that has no row, which
// must give the fallback text instead of null or a neighbour's text.
TEST(ErrcTables, GiveEachTextExactlyAndAFallbackForUnknownCodes) {
  using namespace tovo::core;
  // The number 100 lies just below the first row, 101. The text for 103 has no future_errc::
  // prefix, unlike the other rows, and is expected that way.
  std::vector<Lookup> cases{
      {future_errc_util::errc_to_string, 101, "future_errc::broken_promise"},
      {future_errc_util::errc_to_string, 103, "promise_already_satisfied"},
      {future_errc_util::errc_to_string, 104, "future_errc::no_state"},
      {future_errc_util::errc_to_string, 100, "Unknown error code type"},
  };
#if ORVA_TEST_FLAVOUR == 1903
  // The text for 91 ends in a space. The comparison is exact, so trimming the table entry would
  // fail this case.
  cases.insert(cases.end(),
               {
                   {posix_errc_util::errc_to_string, 91, "PosixErrc::wrong_protocol_type "},
                   {posix_errc_util::errc_to_string, 201, "PosixErrc::operation_would_block"},
                   {posix_errc_util::errc_to_string, 202, "PosixErrc::not_supported"},
                   {posix_errc_util::errc_to_string, 2, "PosixErrc::no_such_file_or_directory"},
                   {posix_errc_util::errc_to_string, 0, "Unknown error code type"},
                   {instance_specifier_errc_util::errc_to_string, 1, "InstanceSpecifierErrc::invalid_specifier"},
                   {instance_specifier_errc_util::errc_to_string, 2, "Unknown error code type"},
               });
#else
  // The core texts describe the error in words, where the other domains mostly give the
  // enumerator's name. The number 1 has no row here.
  cases.insert(cases.end(),
               {
                   {core_errc_util::errc_to_string, 22, "an invalid argument was passed to a function"},
                   {core_errc_util::errc_to_string, 137, "given string is not a valid model element shortname"},
                   {core_errc_util::errc_to_string, 138, "missing or invalid path to model element"},
                   {core_errc_util::errc_to_string, 1, "Unknown error code type"},
               });
#endif
  // The number is added to the failure message, since the line alone would not tell which case
  // failed. EXPECT lets the remaining cases run after a failure.
  for (Lookup const& c : cases)
    EXPECT_STREQ(c.lookup(c.value), c.text) << c.value;
}

// Follows one code through the whole path: the enumerator becomes an error code, the code throws
// through its domain, and the exception gives back both the text and the code.
TEST(FutureErrorDomain, NamesItselfAndThrowsItsException) {
  auto const& domain = ara::core::GetFutureErrorDomain();
  EXPECT_STREQ(domain.Name(), "Future");
  // The top bit is set, so the value does not fit a signed 64-bit integer.
  EXPECT_EQ(domain.Id(), 0x8000000000000013ULL);
  auto const code = ara::core::MakeErrorCode(ara::core::FutureErrc::kPromiseAlreadySatisfied, 0);
  try {
    code.ThrowAsException();
    // Without this line the test would pass if ThrowAsException simply returned, because the
    // checks in the handler would never run.
    FAIL() << "ThrowAsException returned";
  } catch (ara::core::FutureException const& e) {
    EXPECT_STREQ(e.what(), "promise_already_satisfied");
    // The exception must carry the very code that threw it, so that a handler can still compare
    // codes.
    EXPECT_EQ(e.Error(), code);
  }
}

// The translation is not one to one: the standard broken_promise and no_state both become 104, the
// number of no_state. The domain's own broken_promise, 101, is not what a broken standard promise
// yields.
TEST(FutureErrorDomain, MapsStandardFutureErrors) {
  using std::future_errc;
  std::pair<future_errc, std::int32_t> const cases[] = {{future_errc::promise_already_satisfied, 103},
                                                        {future_errc::future_already_retrieved, 102},
                                                        {future_errc::broken_promise, 104},
                                                        {future_errc::no_state, 104}};
  // The standard exception is built directly from its code, so no real promise has to be broken to
  // reach each case.
  for (auto [errc, value] : cases) {
    EXPECT_EQ(ara::core::future_errc_from_std_error(std::future_error{errc}).Value(), value);
  }
}

#if ORVA_TEST_FLAVOUR == 2011
// Unlike the future domain's test, this one checks the text through the base class Exception and
// the thrown type separately.
TEST(CoreErrorDomain, NamesItselfAndItsCodesAndThrowsCoreException) {
  auto const& domain = ara::core::GetCoreErrorDomain();
  EXPECT_STREQ(domain.Name(), "Core");
  EXPECT_EQ(domain.Id(), 0x8000000000000014ULL);
  tovo::core::Error_code const code{ara::core::CoreErrc::kInvalidArgument};
  // The base class gives the same text through the domain as the subclass through its table.
  ara::core::Exception const plain{code};
  EXPECT_STREQ(plain.what(), "an invalid argument was passed to a function");
  EXPECT_THROW(code.ThrowAsException(), ara::core::CoreException);
}
#else
// Goes through the whole enumeration, where the table test above only takes samples. Each row ties
// an enumerator to its number and to its text, so swapping two numbers or two texts is caught.
TEST(PosixErrc, NamesEachConditionWithItsNumberAndItsText) {
  using ara::core::PosixErrc;
  struct Row {
    PosixErrc errc;
    std::int32_t value;
    char const* text;
  };
  // Most numbers are the Linux errno values. Two are not: Linux gives EWOULDBLOCK the value of
  // EAGAIN, 11, and ENOTSUP that of EOPNOTSUPP, 95. Here operation_would_block has 201 and
  // not_supported has 202, so they stay distinct from the rows for 11 and 95 and can have texts of
  // their own.
  Row const rows[] = {
      {PosixErrc::address_family_not_supported, 97, "PosixErrc::address_family_not_supported"},
      {PosixErrc::address_in_use, 98, "PosixErrc::address_in_use"},
      {PosixErrc::address_not_available, 99, "PosixErrc::address_not_available"},
      {PosixErrc::already_connected, 106, "PosixErrc::already_connected"},
      {PosixErrc::argument_list_too_long, 7, "PosixErrc::argument_list_too_long"},
      {PosixErrc::argument_out_of_domain, 33, "PosixErrc::argument_out_of_domain"},
      {PosixErrc::bad_address, 14, "PosixErrc::bad_address"},
      {PosixErrc::bad_file_descriptor, 9, "PosixErrc::bad_file_descriptor"},
      {PosixErrc::bad_message, 74, "PosixErrc::bad_message"},
      {PosixErrc::broken_pipe, 32, "PosixErrc::broken_pipe"},
      {PosixErrc::connection_aborted, 103, "PosixErrc::connection_aborted"},
      {PosixErrc::connection_already_in_progress, 114, "PosixErrc::connection_already_in_progress"},
      {PosixErrc::connection_refused, 111, "PosixErrc::connection_refused"},
      {PosixErrc::connection_reset, 104, "PosixErrc::connection_reset"},
      {PosixErrc::cross_device_link, 18, "PosixErrc::cross_device_link"},
      {PosixErrc::destination_address_required, 89, "PosixErrc::destination_address_required"},
      {PosixErrc::device_or_resource_busy, 16, "PosixErrc::device_or_resource_busy"},
      {PosixErrc::directory_not_empty, 39, "PosixErrc::directory_not_empty"},
      {PosixErrc::executable_format_error, 8, "PosixErrc::executable_format_error"},
      {PosixErrc::file_exists, 17, "PosixErrc::file_exists"},
      {PosixErrc::file_too_large, 27, "PosixErrc::file_too_large"},
      {PosixErrc::filename_too_long, 36, "PosixErrc::filename_too_long"},
      {PosixErrc::function_not_supported, 38, "PosixErrc::function_not_supported"},
      {PosixErrc::host_unreachable, 113, "PosixErrc::host_unreachable"},
      {PosixErrc::identifier_removed, 43, "PosixErrc::identifier_removed"},
      {PosixErrc::illegal_byte_sequence, 84, "PosixErrc::illegal_byte_sequence"},
      {PosixErrc::inappropriate_io_control_operation, 25, "PosixErrc::inappropriate_io_control_operation"},
      {PosixErrc::interrupted, 4, "PosixErrc::interrupted"},
      {PosixErrc::invalid_argument, 22, "PosixErrc::invalid_argument"},
      {PosixErrc::invalid_seek, 29, "PosixErrc::invalid_seek"},
      {PosixErrc::io_error, 5, "PosixErrc::io_error"},
      {PosixErrc::is_a_directory, 21, "PosixErrc::is_a_directory"},
      {PosixErrc::message_size, 90, "PosixErrc::message_size"},
      {PosixErrc::network_down, 100, "PosixErrc::network_down"},
      {PosixErrc::network_reset, 102, "PosixErrc::network_reset"},
      {PosixErrc::network_unreachable, 101, "PosixErrc::network_unreachable"},
      {PosixErrc::no_buffer_space, 105, "PosixErrc::no_buffer_space"},
      {PosixErrc::no_child_process, 10, "PosixErrc::no_child_process"},
      {PosixErrc::no_link, 67, "PosixErrc::no_link"},
      {PosixErrc::no_lock_available, 37, "PosixErrc::no_lock_available"},
      {PosixErrc::no_message_available, 61, "PosixErrc::no_message_available"},
      {PosixErrc::no_message, 42, "PosixErrc::no_message"},
      {PosixErrc::no_protocol_option, 92, "PosixErrc::no_protocol_option"},
      {PosixErrc::no_space_on_device, 28, "PosixErrc::no_space_on_device"},
      {PosixErrc::no_stream_resources, 63, "PosixErrc::no_stream_resources"},
      {PosixErrc::no_such_device_or_address, 6, "PosixErrc::no_such_device_or_address"},
      {PosixErrc::no_such_device, 19, "PosixErrc::no_such_device"},
      {PosixErrc::no_such_file_or_directory, 2, "PosixErrc::no_such_file_or_directory"},
      {PosixErrc::no_such_process, 3, "PosixErrc::no_such_process"},
      {PosixErrc::not_a_directory, 20, "PosixErrc::not_a_directory"},
      {PosixErrc::not_a_socket, 88, "PosixErrc::not_a_socket"},
      {PosixErrc::not_a_stream, 60, "PosixErrc::not_a_stream"},
      {PosixErrc::not_connected, 107, "PosixErrc::not_connected"},
      {PosixErrc::not_enough_memory, 12, "PosixErrc::not_enough_memory"},
      {PosixErrc::not_supported, 202, "PosixErrc::not_supported"},
      {PosixErrc::operation_canceled, 125, "PosixErrc::operation_canceled"},
      {PosixErrc::operation_in_progress, 115, "PosixErrc::operation_in_progress"},
      {PosixErrc::operation_not_permitted, 1, "PosixErrc::operation_not_permitted"},
      {PosixErrc::operation_not_supported, 95, "PosixErrc::operation_not_supported"},
      {PosixErrc::operation_would_block, 201, "PosixErrc::operation_would_block"},
      {PosixErrc::owner_dead, 130, "PosixErrc::owner_dead"},
      {PosixErrc::permission_denied, 13, "PosixErrc::permission_denied"},
      {PosixErrc::protocol_error, 71, "PosixErrc::protocol_error"},
      {PosixErrc::protocol_not_supported, 93, "PosixErrc::protocol_not_supported"},
      {PosixErrc::read_only_file_system, 30, "PosixErrc::read_only_file_system"},
      {PosixErrc::resource_deadlock_would_occur, 35, "PosixErrc::resource_deadlock_would_occur"},
      {PosixErrc::resource_unavailable_try_again, 11, "PosixErrc::resource_unavailable_try_again"},
      {PosixErrc::result_out_of_range, 34, "PosixErrc::result_out_of_range"},
      {PosixErrc::state_not_recoverable, 131, "PosixErrc::state_not_recoverable"},
      {PosixErrc::stream_timeout, 62, "PosixErrc::stream_timeout"},
      {PosixErrc::text_file_busy, 26, "PosixErrc::text_file_busy"},
      {PosixErrc::timed_out, 110, "PosixErrc::timed_out"},
      {PosixErrc::too_many_files_open_in_system, 23, "PosixErrc::too_many_files_open_in_system"},
      {PosixErrc::too_many_files_open, 24, "PosixErrc::too_many_files_open"},
      {PosixErrc::too_many_links, 31, "PosixErrc::too_many_links"},
      {PosixErrc::too_many_symbolic_link_levels, 40, "PosixErrc::too_many_symbolic_link_levels"},
      {PosixErrc::value_too_large, 75, "PosixErrc::value_too_large"},
      {PosixErrc::wrong_protocol_type, 91, "PosixErrc::wrong_protocol_type "},
  };
  // Stops the build if a row is dropped or added without changing the count. It counts the rows of
  // this test, not the enumerators, so a new enumerator still needs a row added by hand.
  static_assert(std::size(rows) == 78);
  for (Row const& row : rows) {
    // The text is printed on failure because it names the row, which the number alone does not.
    EXPECT_EQ(static_cast<std::int32_t>(row.errc), row.value) << row.text;
    // The look-up gets the enumerator's real value, not the row's literal, so this checks the
    // enumeration and the table against each other.
    EXPECT_STREQ(tovo::core::posix_errc_util::errc_to_string(static_cast<std::int32_t>(row.errc)), row.text);
  }
}

// Here the domain object itself is asked to throw, where the future test goes through the error
// code.
TEST(InstanceSpecifierErrorDomain, NamesItselfAndThrowsItsException) {
  auto const& domain = ara::core::GetInstanceSpecifierErrorDomain();
  EXPECT_STREQ(domain.Name(), "InstanceSpecifier");
  EXPECT_EQ(domain.Id(), 0xC00000007A000123ULL);
  try {
    // The error code is built from the enumerator alone, with no support data given.
    domain.ThrowAsException(tovo::core::Error_code{ara::core::InstanceSpecifierErrc::kInvalidSpecifier});
    FAIL() << "ThrowAsException returned";
  } catch (ara::core::InstanceSpecifierException const& e) {
    EXPECT_STREQ(e.what(), "InstanceSpecifierErrc::invalid_specifier");
  }
}
#endif

}  // namespace
