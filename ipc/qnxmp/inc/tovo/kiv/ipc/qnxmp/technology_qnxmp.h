#pragma once
/// The QNX message-passing technology: register it with the runtime under the scheme it
/// shall serve (say "qnxmp"). It shares the application's OS wrapper with every acceptor,
/// initiator and connection it makes, and its destructor waits, without time limit, until
/// all of them are destroyed. Acceptors take the size 0 only and no credentials.

#include <memory>

#include "tovo/core/flavour.h"
#include "tovo/core/promise.h"
#include "tovo/kiv/ipc/common/final_action.h"
#include "tovo/kiv/ipc/handles.h"
#include "tovo/kiv/ipc/qnxmp/qnx_os_wrapper.h"
#include "tovo/kiv/ipc/qnxmp/qnxmp_uuid.h"

namespace tovo::kiv::ipc::qnxmp {
ORVA_FLAVOUR_NAMESPACE {
  /// Always a technology; the wrapper is taken as it is.
  tovo::core::Result<Technology, Runtime_error> make_ipc_technology_qnxmp(std::shared_ptr<Qnx_os_wrapper> wrapper);

  class Technology_qnxmp final : public detail::Technology_base {
   public:
    explicit Technology_qnxmp(std::shared_ptr<Qnx_os_wrapper> wrapper);
    Technology_qnxmp(Technology_qnxmp const&) = delete;
    Technology_qnxmp& operator=(Technology_qnxmp const&) = delete;

    /// Acceptor_error::credentials_not_supported for size 0, size_not_supported otherwise.
    tovo::core::Result<Acceptor, Acceptor_error> make_ipc_acceptor(common::Execution_context context, common::Uri uri,
                                                                   common::POSIX_credentials credentials,
                                                                   std::size_t size) override;
    /// Acceptor_error::size_not_supported for a size other than 0.
    tovo::core::Result<Acceptor, Acceptor_error> make_ipc_acceptor(common::Execution_context context, common::Uri uri,
                                                                   std::size_t size) override;
    tovo::core::Result<Initiator, Initiator_error> make_ipc_initiator(common::Execution_context context,
                                                                      common::Uri uri) override;
    /// Waits until every acceptor, initiator and connection made through it is destroyed.
    ~Technology_qnxmp() override;

   private:
    std::shared_ptr<Qnx_os_wrapper> m_wrapper;
    std::shared_ptr<tovo::core::Promise<void>> m_children_gone;
    std::shared_ptr<common::Final_action> m_children;
    std::size_t const m_supported_size{0};
    std::shared_ptr<Qnxmp_uuid> m_names;
  };

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
