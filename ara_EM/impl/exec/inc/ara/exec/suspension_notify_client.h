#pragma once
/// The supervision hand-shake around a suspend, over "handshake_client.0.sock". A failed
/// connection (also one that the manager does not take within 10 s) is logged, not thrown;
/// the operations of such a client then fail, log and return false. Calls on one object run
/// one at a time and take only the answer that came after their request; one whose answer
/// cannot be paired with it any more ends the connection, and the next call connects again.
/// A call that finds the connection closed before the manager took it (a restart) connects
/// again and sends once more itself.

#include <cstdint>
#include <memory>

#include "ara/exec/exec_types.h"
#include "tovo/core/flavour.h"

namespace ara::exec {
namespace detail {
class Client_connection;
}

ORVA_FLAVOUR_NAMESPACE {
  class Suspension_notify_interface {
   public:
    virtual ~Suspension_notify_interface() = default;
    virtual bool supervision_deactivation() = 0;
    virtual bool confirm_supervision_deactivation(Deactivation_status status) = 0;

   protected:
    Suspension_notify_interface() = default;
    Suspension_notify_interface(Suspension_notify_interface const&) = default;
    Suspension_notify_interface& operator=(Suspension_notify_interface const&) = default;
  };

  class Suspension_notify_client : public Suspension_notify_interface {
   public:
    Suspension_notify_client();
    ~Suspension_notify_client() override;
    Suspension_notify_client(Suspension_notify_client const&) = delete;
    Suspension_notify_client& operator=(Suspension_notify_client const&) = delete;

    /// Whether the manager allows supervision to be deactivated; false on any failure.
    bool supervision_deactivation() override;
    /// True when the manager acknowledged `status`; false on any failure.
    bool confirm_supervision_deactivation(Deactivation_status status) override;

   private:
    std::int32_t m_fd{-1};  // the connection's descriptor; -1 while there is none
    std::shared_ptr<detail::Client_connection> m_connection;
  };
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
