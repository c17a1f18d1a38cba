/*
 * Makes acceptors and initiators that share one wrapper, one name source and one tracker. The
 * factories check their arguments first and turn an exception from construction into an error
 * result, so callers see out_of_resources instead of a throw. Each object made is handed
 * `m_children`, and the destructor drops the technology's own copy and blocks until all others are
 * gone. A technology therefore can't finish its destruction while an object still holds a copy.
 */
#include "tovo/kiv/ipc/qnxmp/technology_qnxmp.h"

#include <exception>
#include <string>

#include "tovo/kiv/ipc/qnxmp/acceptor_qnxmp.h"
#include "tovo/kiv/ipc/qnxmp/initiator_qnxmp.h"
#include "tovo/kiv/ipc/qnxmp/tracker.h"

namespace tovo::kiv::ipc::qnxmp {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  // A URI whose private names a handshake can carry whole: no NUL (the names travel as
  // NUL-ended text) and room, within a handshake's 4096 bytes, for the longest private name
  // made from it (its separators, a pid and a counter) and its NUL.
  bool carriable(common::Uri const& uri) {
    // Three separators, an 11-character pid, a 10-digit count, a three-letter kind and the NUL
    // need 28 bytes, so 64 leaves room to spare. With a request of 4096 bytes, a URI of 4032
    // characters passes and one of 4033 is refused.
    constexpr std::size_t private_suffix = 64;
    std::string const text = uri.string();
    return text.find('\0') == std::string::npos && text.size() + private_suffix <= Acceptor_qnxmp::request_size;
  }
  }  // namespace

  tovo::core::Result<Technology, Runtime_error> make_ipc_technology_qnxmp(std::shared_ptr<Qnx_os_wrapper> wrapper) {
    return Technology{std::make_unique<Technology_qnxmp>(std::move(wrapper))};
  }

  Technology_qnxmp::Technology_qnxmp(std::shared_ptr<Qnx_os_wrapper> wrapper)
      : m_wrapper{std::move(wrapper)},
        m_children_gone{std::make_shared<tovo::core::Promise<void>>()},
        m_children{make_tracker(m_children_gone)},
        m_names{std::make_shared<Qnxmp_uuid>()} {}

  Technology_qnxmp::~Technology_qnxmp() { release_and_wait(m_children, *m_children_gone); }

  tovo::core::Result<Acceptor, Acceptor_error> Technology_qnxmp::make_ipc_acceptor(
      common::Execution_context, common::Uri, common::POSIX_credentials, std::size_t size) {
    // This overload refuses whatever it is given. The size is tested first, so a wrong size is
    // what gets reported even though credentials were given too.
    return tovo::core::Result<Acceptor, Acceptor_error>{
        size == m_supported_size ? Acceptor_error::credentials_not_supported : Acceptor_error::size_not_supported};
  }

  tovo::core::Result<Acceptor, Acceptor_error> Technology_qnxmp::make_ipc_acceptor(common::Execution_context context,
                                                                                   common::Uri uri, std::size_t size) {
    if (size != m_supported_size)
      return tovo::core::Result<Acceptor, Acceptor_error>{Acceptor_error::size_not_supported};
    if (!carriable(uri)) return tovo::core::Result<Acceptor, Acceptor_error>{Acceptor_error::invalid_address};
    // Any std::exception from the constructor ends below, whatever its cause, and is reported as
    // out_of_resources.
    try {
      return Acceptor{
          std::make_unique<Acceptor_qnxmp>(std::move(context), std::move(uri), m_wrapper, m_children, m_names)};
    } catch (std::exception const&) {
      return tovo::core::Result<Acceptor, Acceptor_error>{Acceptor_error::out_of_resources};
    }
  }

  tovo::core::Result<Initiator, Initiator_error> Technology_qnxmp::make_ipc_initiator(common::Execution_context context,
                                                                                      common::Uri uri) {
    if (!carriable(uri)) return tovo::core::Result<Initiator, Initiator_error>{Initiator_error::invalid_address};
    try {  // its worker thread could not start, or memory ran out
      return Initiator{
          std::make_unique<Initiator_qnxmp>(std::move(context), std::move(uri), m_wrapper, m_children, m_names)};
    } catch (std::exception const&) {
      return tovo::core::Result<Initiator, Initiator_error>{Initiator_error::out_of_resources};
    }
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
