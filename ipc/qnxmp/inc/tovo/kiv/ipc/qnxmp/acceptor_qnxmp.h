#pragma once
/// The server side of the QNX message-passing technology. `accept` attaches the public
/// channel named by the URI text and starts the listening thread "QNX:Acc:listen", which
/// takes one connection request at a time, asks the approval callback, and for an approved
/// request attaches the connection's private channel, answers the client and hands the new
/// connection to the accepted callback. Every outcome reaches the accepted callback as a job
/// on the executor.
///
/// The executor must keep running jobs while a request is being approved. A request that
/// holds no NUL byte in its first 4096 bytes is refused without asking; so is a request
/// whose approval job throws, has no callback, or is dropped by the executor. Do not
/// destroy an acceptor from inside one of its own callbacks: the destructor waits for them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "tovo/core/flavour.h"
#include "tovo/core/promise.h"
#include "tovo/kiv/ipc/common/final_action.h"
#include "tovo/kiv/ipc/handles.h"
#include "tovo/kiv/ipc/qnxmp/qnx_os_wrapper.h"
#include "tovo/kiv/ipc/qnxmp/qnxmp_uuid.h"

namespace tovo::kiv::ipc::qnxmp {

/// One received connection request.
struct Connection_request {
  std::int32_t receive_id{0};
  std::string client_channel_name;
  Status_change_callback on_status_change;
  common::POSIX_credentials credentials;
  bool well_formed{true};  ///< false when the request held no NUL byte
};

ORVA_FLAVOUR_NAMESPACE {
  class Acceptor_qnxmp final : public detail::Acceptor_base {
   public:
    Acceptor_qnxmp(common::Execution_context context, common::Uri uri, std::shared_ptr<Qnx_os_wrapper> wrapper,
                   std::shared_ptr<common::Final_action> technology_tracker, std::shared_ptr<Qnxmp_uuid> names);
    Acceptor_qnxmp(Acceptor_qnxmp const&) = delete;
    Acceptor_qnxmp& operator=(Acceptor_qnxmp const&) = delete;
    /// Waits for running callbacks of this acceptor, closes the public channel and joins the
    /// listening thread; the accepted callback hears once more of the closed channel.
    ~Acceptor_qnxmp() override;

    void accept(Acceptor_Callbacks callbacks, common::Queue_config config) override;
    common::Uri get_uri() const override { return m_uri; }

    static constexpr std::size_t request_size = 4096;

   private:
    tovo::core::Result<Connection_request, Qnx_os_wrapper_error> listen_for_connection_request();
    void handle_valid_connection_request(Connection_request request, Acceptor_Callbacks const& callbacks,
                                         std::weak_ptr<common::Final_action> const& tracker);
    Connection_request_action request_connection_approval(
        std::function<Connection_request_action(tovo::core::Result<common::POSIX_credentials, Acceptor_error>)> approve,
        common::POSIX_credentials const& credentials);
    tovo::core::Result<Connection, Qnx_os_wrapper_error> negotiate_connection(Connection_request const& request);
    void finalize_connection_request(Connection connection,
                                     std::function<void(tovo::core::Result<Connection, Acceptor_error>)> on_accepted);
    void reject_connection_request(std::function<void(tovo::core::Result<Connection, Acceptor_error>)> on_accepted,
                                   Acceptor_error error);
    void refuse(Connection_request const& request, Acceptor_Callbacks const& callbacks);
    void listen(Acceptor_Callbacks const& callbacks, std::weak_ptr<common::Final_action> const& tracker,
                std::shared_future<void> const& gate);

    common::Execution_context m_context;
    common::Uri m_uri;
    std::thread m_listening_thread;
    std::shared_ptr<Qnxmp_uuid> m_names;
    std::shared_ptr<Qnx_os_wrapper> m_wrapper;
    std::shared_ptr<common::Final_action> m_technology_tracker;
    std::optional<Qnx_os_wrapper::RX_channel> m_public_channel;
    std::string const m_refusal{"N_ACK"};
    std::string const m_thread_name{"QNX:Acc:listen"};
    std::shared_ptr<tovo::core::Promise<void>> m_children_gone;
    std::shared_ptr<common::Final_action> m_tracker;
    std::weak_ptr<common::Final_action> m_weak_tracker;
  };

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
