/*
 * Provides a power connector whose answers come from replaceable callbacks in one shared context,
 * so that a test can script it and drive its notifications. Loading the library stores its entry
 * points in pointers, and the create function builds each stub on that context. Construction
 * resets the context, binds its notifiers to the new stub and then runs a pending handler, so
 * scripting has to happen in that handler or after construction.
 */
#include "tovo/s2r/power_connector_stub.h"

#include <utility>

namespace tovo::s2r {

namespace {
std::function<void()>& new_instance_handler() {
  static std::function<void()> handler;
  return handler;
}

// Installs the plug-in's entry points when the library is loaded.
struct Installer {
  // The nullptr initializers of the two pointers below are constant initialization, which precedes
  // this constructor although they stand later in the file, so they do not wipe what is stored
  // here.
  Installer() noexcept {
    get_power_connector_context_ptr = &::get_power_connector_context;
    set_new_power_connector_instance_handler_ptr = &::set_new_power_connector_instance_handler;
    orva_s2r_power_create_ptr = &::orva_s2r_power_create;
  }
} const installer;
}  // namespace

Get_power_connector_context_function* get_power_connector_context_ptr = nullptr;
Set_new_power_connector_instance_handler_function* set_new_power_connector_instance_handler_ptr = nullptr;
bool g_set_ptrs = false;

// The recorded fields are separate from the callbacks: after a reset is_connected() answers true
// while `connected` is false. The notifiers are left alone here.
void PowerConnectorContext::reset() {
  cb_start = [] { return true; };
  cb_stop = [] {};
  cb_request_power_state = [](PowerState) { return true; };
  cb_confirm_power_state = [](PowerState) { return true; };
  cb_deny_power_state = [](PowerState) { return true; };
  cb_get_power_state = [] { return PowerState{1}; };
  cb_is_connected = [] { return true; };
  cb_get_version = [] { return std::uint16_t{256}; };
  power_state = PowerState{1};
  connected = false;
}

PowerConnectorStub::PowerConnectorStub(std::shared_ptr<PowerConnectorContext> context_in,
                                       std::function<void(PowerState)> on_power_state,
                                       std::function<void(bool)> on_connection)
    : context{std::move(context_in)},
      callbacks_{std::make_shared<Callbacks>(Callbacks{std::move(on_power_state), std::move(on_connection)})} {
  context->reset();
  PowerConnectorContext* shared = context.get();  // process-wide: outlives every notifier
  std::weak_ptr<Callbacks> const reach = callbacks_;
  // Holds the context by raw pointer, since a shared_ptr stored inside the context would keep it
  // alive forever, and the callbacks weakly, so that a destroyed stub is no longer called. The
  // state is recorded first, so the callback can already read it from the context.
  context->power_state_notifier = [shared, reach](PowerState state) {
    shared->power_state = state;
    if (auto callbacks = reach.lock()) callbacks->on_power_state(state);
  };
  context->connection_notifier = [shared, reach](bool connected) {
    shared->connected = connected;
    if (auto callbacks = reach.lock()) callbacks->on_connection(connected);
  };
  if (auto& handler = new_instance_handler()) {
    // Emptying the slot before the call makes the handler one-shot and lets it install a successor
    // for the next stub.
    auto run = std::exchange(handler, nullptr);
    run();
  }
}

// An empty callback makes these forwarding calls throw std::bad_function_call.
bool PowerConnectorStub::start() { return context->cb_start(); }
void PowerConnectorStub::stop() { context->cb_stop(); }
bool PowerConnectorStub::request_power_state(PowerState state) { return context->cb_request_power_state(state); }
bool PowerConnectorStub::confirm_power_state(PowerState state) { return context->cb_confirm_power_state(state); }
bool PowerConnectorStub::deny_power_state(PowerState state) { return context->cb_deny_power_state(state); }
PowerConnectorStub::PowerState PowerConnectorStub::get_power_state() const { return context->cb_get_power_state(); }
bool PowerConnectorStub::is_connected() const { return context->cb_is_connected(); }
std::uint16_t PowerConnectorStub::get_version() const { return context->cb_get_version(); }

}  // namespace tovo::s2r

std::shared_ptr<tovo::s2r::PowerConnectorContext> get_power_connector_context() {
  static auto const context = std::make_shared<tovo::s2r::PowerConnectorContext>();
  return context;
}

void set_new_power_connector_instance_handler(std::function<void()> handler) {
  // If neither static exists yet, this completes the context first, so at exit it is destroyed
  // after the handler slot.
  static_cast<void>(get_power_connector_context());
  tovo::s2r::new_instance_handler() = std::move(handler);
}

// NOLINTBEGIN(performance-unnecessary-value-param): the plug-in contract takes its arguments by value
std::unique_ptr<tovo::s2r::PowerConnectorInterface> orva_s2r_power_create(
    std::string /*plugin_argument*/, std::function<void(tovo::s2r::PowerConnectorInterface::PowerState)> on_power_state,
    std::function<void(bool)> on_connection) {
  // NOLINTEND(performance-unnecessary-value-param)
  return std::make_unique<tovo::s2r::PowerConnectorStub>(get_power_connector_context(), std::move(on_power_state),
                                                         std::move(on_connection));
}
