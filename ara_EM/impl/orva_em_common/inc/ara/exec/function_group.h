#pragma once
/// The execution manager's model of what runs: function groups, each owning its states;
/// the application instances (processes) that each state runs. Applications name a group
/// and a state with these classes when they ask the state client for a change.
///
/// The model has no locks: its users serialise access to a group and its instances. It
/// logs through the installed execution-management logger (em_logger.h). Instances are
/// owned outside the model and must outlive the groups that refer to them.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ara/exec/exec_types.h"
#include "ara/exec/io/io_wrapper_interface.h"

namespace ara::exec {

/// Steady-clock time in whole milliseconds and in nanoseconds.
std::int64_t current_timestamp_ms();
std::uint64_t current_timestamp_ns();

enum class Process_state : std::int32_t {
  kIdle = 0,
  kStarting = 1,
  kRunning = 2,
  kTerminating = 3,
  kTerminated = 4,
};

/// Warning bit set on an abnormal end of a process.
constexpr unsigned int kAbnormalEndWarning = 4;

class FunctionGroup;
class Application_instance;

/// A dependency on another instance reaching a process state: a 16-byte value that the
/// model stores and copies without reading it.
struct Execution_dependency {
  Application_instance const* instance{nullptr};
  Process_state state{Process_state::kIdle};
};
static_assert(sizeof(void*) != 8 || sizeof(Execution_dependency) == 16);

class FunctionGroupState {
 public:
  /// A state `id` of `group` (which may be null for a state not yet added).
  FunctionGroupState(std::string id, FunctionGroup* group) : m_id{std::move(id)}, m_function_group{group} {}

  void add_application(Application_instance* const& instance) { m_applications.push_back(instance); }
  std::vector<Application_instance*> const& applications() const { return m_applications; }

  bool check_state_timedout(long timeout_ms) const;
  bool enter_timeout_expired();
  bool exit_timeout_expired();
  /// False when any of the bits is already set; else sets them.
  bool set_warning_bit(unsigned int bit);

  std::string const& meta_model_identifier() const { return m_id; }
  FunctionGroup* get_function_group() const { return m_function_group; }
  bool operator==(FunctionGroupState const& other) const { return m_id == other.m_id; }

  std::vector<Application_instance*> m_applications;
  float m_enter_timeout_ms{0};
  float m_exit_timeout_ms{0};
  std::uint32_t m_warning_bits{0};
  std::int64_t m_timestamp_ms{0};

 private:
  friend class FunctionGroup;
  std::string m_id;
  FunctionGroup* m_function_group;
};

class FunctionGroup {
 public:
  explicit FunctionGroup(std::string id) : m_id{std::move(id)} {}
  /// A moved group takes its states along; they then name the new group.
  FunctionGroup(FunctionGroup&& other) noexcept;
  FunctionGroup& operator=(FunctionGroup&& other) noexcept;
  FunctionGroup(FunctionGroup const&) = delete;
  FunctionGroup& operator=(FunctionGroup const&) = delete;
  ~FunctionGroup() = default;

  /// Takes ownership; the state then belongs to this group.
  void add_state(std::unique_ptr<FunctionGroupState> state);
  /// The first state named `id`, or nullptr.
  FunctionGroupState* find_state(std::string const& id);
  std::vector<std::unique_ptr<FunctionGroupState>> const& states() const { return m_states; }

  FunctionGroupState const* get_current_state() const { return m_current_state; }
  /// Throws Execution_manager_config_error when there is no current state.
  FunctionGroupState* get_current_state();
  /// Switches to the state named `name`; throws Execution_manager_config_error (the group
  /// unchanged) when it has none of that name.
  void set_current_state(std::string const& name);
  void update_previous_state() const;
  void set_idle_state() const;

  bool should_run_now(Application_instance const* instance) const;
  bool check_state_transition_done() const;
  bool is_all_terminated() const;
  bool is_any_extra_application_running() const;

  std::string const& meta_model_identifier() const { return m_id; }
  bool operator==(FunctionGroup const& other) const { return m_id == other.m_id; }
  void set_changed(bool changed) { m_changed = changed; }
  bool is_changed() const { return m_changed; }
  void set_state_transition_phase(Function_group_state_transition const& phase) { m_transition_phase = phase; }
  Function_group_state_transition get_state_transition_phase() const { return m_transition_phase; }

 private:
  std::vector<std::unique_ptr<FunctionGroupState>> m_states;
  FunctionGroupState* m_current_state{nullptr};
  FunctionGroupState* m_previous_state{nullptr};
  std::string m_id;
  Function_group_state_transition m_transition_phase{0};
  bool m_changed{false};
};

/// One process that function-group states run. The execution manager fills the members.
class Application_instance {
 public:
  explicit Application_instance(std::string name) : m_name{std::move(name)} {}

  void add_state(FunctionGroupState* const& state) { m_states.push_back(state); }
  void add_dependency(Execution_dependency dependency) { m_dependencies.push_back(dependency); }
  void add_blocks(Execution_dependency dependency) { m_blocks.push_back(dependency); }
  void set_state(Process_state state);
  bool set_warning_bit(unsigned int bit);
  void set_command_pid(int pid);
  /// Interprets a waitpid status; a stopped or continued status throws
  /// Execution_manager_internal_error.
  void handle_process_status(std::string const& pid_text, int status);
  /// False when `pid` is not this instance's command process.
  bool handle_command_terminated(int pid, int status);

  std::vector<std::string> m_command;
  std::string m_name;
  int m_command_pid{0};
  std::vector<FunctionGroupState*> m_states;
  std::map<Process_state, std::int64_t> m_state_times_ms;
  std::map<Process_state, std::int64_t> m_state_times_ns;
  std::vector<Execution_dependency> m_dependencies;
  std::vector<Execution_dependency> m_blocks;
  Process_state m_process_state{Process_state::kIdle};
  bool m_changed{false};
  std::uint8_t m_mark{0};
  std::uint32_t m_warning_bits{0};
  std::int32_t m_extra_exempt{0};
  io::Io_wrapper_interface* m_io{nullptr};
  std::int32_t m_start_attempts_limit{0};
  std::int32_t m_start_attempts{0};
};

}  // namespace ara::exec
