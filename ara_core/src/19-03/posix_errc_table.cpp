/*
 * Maps the numeric values of PosixErrc codes to fixed texts. Each row pairs an enumerator's value
 * with its qualified name as a string literal, and errc_to_string hands the table and the wanted
 * number to the shared lookup. The table is constexpr, so it needs no set-up at run time and no
 * lock for concurrent readers. Rows stand roughly in the order of the names, not of the numbers,
 * which come from the enum's declaration. Nothing here checks the table against the enum for
 * completeness: a new enumerator that should have a text needs its own row.
 */
#include "ara/core/posix_errc.h"
#include "tovo/core/errc_table.h"
#include "tovo/core/errc_util.h"

namespace tovo::core::posix_errc_util {
namespace {
using ara::core::PosixErrc;

// The enumerator is passed typed, so a name that the enum doesn't have fails to compile. The text
// is a plain literal that nothing compares with the enumerator, so renaming one means editing both
// halves of its row. The function must stay constexpr, because the constexpr table below calls it
// in its initialiser. For example, the row for timed_out holds the number behind
// PosixErrc::timed_out and the text "PosixErrc::timed_out".
constexpr detail::Message_row row(PosixErrc value, char const* text) noexcept {
  // Braced initialisation rejects narrowing, so the conversion to a number is spelled out. It
  // gives the stored code the same signed 32-bit type as the value that errc_to_string receives.
  return {static_cast<std::int32_t>(value), text};
}

// The text of wrong_protocol_type ends in a blank, as stored texts expect.
constexpr detail::Message_row rows[] = {
    row(PosixErrc::address_family_not_supported, "PosixErrc::address_family_not_supported"),
    row(PosixErrc::address_in_use, "PosixErrc::address_in_use"),
    row(PosixErrc::address_not_available, "PosixErrc::address_not_available"),
    row(PosixErrc::already_connected, "PosixErrc::already_connected"),
    row(PosixErrc::argument_list_too_long, "PosixErrc::argument_list_too_long"),
    row(PosixErrc::argument_out_of_domain, "PosixErrc::argument_out_of_domain"),
    row(PosixErrc::bad_address, "PosixErrc::bad_address"),
    row(PosixErrc::bad_file_descriptor, "PosixErrc::bad_file_descriptor"),
    row(PosixErrc::bad_message, "PosixErrc::bad_message"),
    row(PosixErrc::broken_pipe, "PosixErrc::broken_pipe"),
    row(PosixErrc::connection_aborted, "PosixErrc::connection_aborted"),
    row(PosixErrc::connection_already_in_progress, "PosixErrc::connection_already_in_progress"),
    row(PosixErrc::connection_refused, "PosixErrc::connection_refused"),
    row(PosixErrc::connection_reset, "PosixErrc::connection_reset"),
    row(PosixErrc::cross_device_link, "PosixErrc::cross_device_link"),
    row(PosixErrc::destination_address_required, "PosixErrc::destination_address_required"),
    row(PosixErrc::device_or_resource_busy, "PosixErrc::device_or_resource_busy"),
    row(PosixErrc::directory_not_empty, "PosixErrc::directory_not_empty"),
    row(PosixErrc::executable_format_error, "PosixErrc::executable_format_error"),
    row(PosixErrc::file_exists, "PosixErrc::file_exists"),
    row(PosixErrc::file_too_large, "PosixErrc::file_too_large"),
    row(PosixErrc::filename_too_long, "PosixErrc::filename_too_long"),
    row(PosixErrc::function_not_supported, "PosixErrc::function_not_supported"),
    row(PosixErrc::host_unreachable, "PosixErrc::host_unreachable"),
    row(PosixErrc::identifier_removed, "PosixErrc::identifier_removed"),
    row(PosixErrc::illegal_byte_sequence, "PosixErrc::illegal_byte_sequence"),
    row(PosixErrc::inappropriate_io_control_operation, "PosixErrc::inappropriate_io_control_operation"),
    row(PosixErrc::interrupted, "PosixErrc::interrupted"),
    row(PosixErrc::invalid_argument, "PosixErrc::invalid_argument"),
    row(PosixErrc::invalid_seek, "PosixErrc::invalid_seek"),
    row(PosixErrc::io_error, "PosixErrc::io_error"),
    row(PosixErrc::is_a_directory, "PosixErrc::is_a_directory"),
    row(PosixErrc::message_size, "PosixErrc::message_size"),
    row(PosixErrc::network_down, "PosixErrc::network_down"),
    row(PosixErrc::network_reset, "PosixErrc::network_reset"),
    row(PosixErrc::network_unreachable, "PosixErrc::network_unreachable"),
    row(PosixErrc::no_buffer_space, "PosixErrc::no_buffer_space"),
    row(PosixErrc::no_child_process, "PosixErrc::no_child_process"),
    row(PosixErrc::no_link, "PosixErrc::no_link"),
    row(PosixErrc::no_lock_available, "PosixErrc::no_lock_available"),
    row(PosixErrc::no_message_available, "PosixErrc::no_message_available"),
    row(PosixErrc::no_message, "PosixErrc::no_message"),
    row(PosixErrc::no_protocol_option, "PosixErrc::no_protocol_option"),
    row(PosixErrc::no_space_on_device, "PosixErrc::no_space_on_device"),
    row(PosixErrc::no_stream_resources, "PosixErrc::no_stream_resources"),
    row(PosixErrc::no_such_device_or_address, "PosixErrc::no_such_device_or_address"),
    row(PosixErrc::no_such_device, "PosixErrc::no_such_device"),
    row(PosixErrc::no_such_file_or_directory, "PosixErrc::no_such_file_or_directory"),
    row(PosixErrc::no_such_process, "PosixErrc::no_such_process"),
    row(PosixErrc::not_a_directory, "PosixErrc::not_a_directory"),
    row(PosixErrc::not_a_socket, "PosixErrc::not_a_socket"),
    row(PosixErrc::not_a_stream, "PosixErrc::not_a_stream"),
    row(PosixErrc::not_connected, "PosixErrc::not_connected"),
    row(PosixErrc::not_enough_memory, "PosixErrc::not_enough_memory"),
    row(PosixErrc::not_supported, "PosixErrc::not_supported"),
    row(PosixErrc::operation_canceled, "PosixErrc::operation_canceled"),
    row(PosixErrc::operation_in_progress, "PosixErrc::operation_in_progress"),
    row(PosixErrc::operation_not_permitted, "PosixErrc::operation_not_permitted"),
    row(PosixErrc::operation_not_supported, "PosixErrc::operation_not_supported"),
    row(PosixErrc::operation_would_block, "PosixErrc::operation_would_block"),
    row(PosixErrc::owner_dead, "PosixErrc::owner_dead"),
    row(PosixErrc::permission_denied, "PosixErrc::permission_denied"),
    row(PosixErrc::protocol_error, "PosixErrc::protocol_error"),
    row(PosixErrc::protocol_not_supported, "PosixErrc::protocol_not_supported"),
    row(PosixErrc::read_only_file_system, "PosixErrc::read_only_file_system"),
    row(PosixErrc::resource_deadlock_would_occur, "PosixErrc::resource_deadlock_would_occur"),
    row(PosixErrc::resource_unavailable_try_again, "PosixErrc::resource_unavailable_try_again"),
    row(PosixErrc::result_out_of_range, "PosixErrc::result_out_of_range"),
    row(PosixErrc::state_not_recoverable, "PosixErrc::state_not_recoverable"),
    row(PosixErrc::stream_timeout, "PosixErrc::stream_timeout"),
    row(PosixErrc::text_file_busy, "PosixErrc::text_file_busy"),
    row(PosixErrc::timed_out, "PosixErrc::timed_out"),
    row(PosixErrc::too_many_files_open_in_system, "PosixErrc::too_many_files_open_in_system"),
    row(PosixErrc::too_many_files_open, "PosixErrc::too_many_files_open"),
    row(PosixErrc::too_many_links, "PosixErrc::too_many_links"),
    row(PosixErrc::too_many_symbolic_link_levels, "PosixErrc::too_many_symbolic_link_levels"),
    row(PosixErrc::value_too_large, "PosixErrc::value_too_large"),
    row(PosixErrc::wrong_protocol_type, "PosixErrc::wrong_protocol_type "),
};
}  // namespace

// Takes the bare number, so a caller that holds only an error code's value needs no PosixErrc. The
// number is all that the lookup gets besides the rows: enumerators that shared one value could not
// be told apart by it. Code that compares the returned texts exactly must allow for the trailing
// blank in the last row.
char const* errc_to_string(std::int32_t const& value) noexcept { return detail::errc_lookup(rows, value); }
}  // namespace tovo::core::posix_errc_util
