#pragma once
/// The relay sink: registrations and level queries are answered by the DLT relay library,
/// and every finished message is handed to it, one at a time in counter order.

#include "ara/log/output_encoder.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  class OutputMurnel : public OutputEncoder {
   public:
    OutputMurnel() = default;
    /// Tells the relay that the application ends, unless close() already did.
    ~OutputMurnel() override;

    bool register_app(std::string const& appId, std::string const& description) override;
    bool register_context(std::uint32_t contextId, std::string const& idText, std::string const& description,
                          LogLevel const& level) override;
    void unregister_context(std::uint32_t contextId) override;
    bool is_log_level_enabled(std::uint32_t const& contextId, LogLevel const& level) const override;
    void log_finish(std::uint32_t const& handle) override;
    void set_app_identifier(std::string const& appId) override;
    void init() override;
    bool init_file(std::string path) override;
    bool enable_local_print() override;
    void disable_remote() override;

    /// Unregisters the application and ends the relay, once; later calls reach it no more.
    void close();
    /// Stops using the relay without ending it, for a sink withdrawn after a failed start:
    /// the relay is one for the whole process and may serve the other flavour.
    void retire();

   private:
    std::atomic<bool> closed_{false};
  };
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
