/*
 * Keeps the run-time state of function groups and of the application instances that their states
 * list. Entering a state stamps the old and the new one, resets per-state counters and returns
 * terminated instances to idle; the predicates then compare each instance's process state with
 * what the current state wants. Process ends arrive through handle_command_terminated, which
 * updates the instance and kills what is left of its process group. Groups own their states, while
 * the current and previous state are plain pointers into that list.
 */
#include "ara/exec/function_group.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <utility>

#include "ara/exec/em_errors.h"
#include "ara/exec/em_logger.h"

namespace ara::exec {
namespace {

using ara::log::LogLevel;

void log_line(LogLevel level, int line, std::string const& text) {
  if (em_log::EM_Logger* logger = em_logger()) logger->log_message(level, __FILE__, line, text);
}

std::chrono::steady_clock::duration since_epoch() { return std::chrono::steady_clock::now().time_since_epoch(); }

/// An instance is settled when it runs exactly while its group's current state wants it.
bool is_settled(FunctionGroup const& group, Application_instance const* instance) {
  // An instance in kStarting, kTerminating or kTerminated is never settled, whether wanted or not.
  bool const wanted = group.should_run_now(instance);
  return (instance->m_process_state == Process_state::kIdle && !wanted) ||
         (instance->m_process_state == Process_state::kRunning && wanted);
}

bool is_down(Application_instance const* instance) {
  return instance->m_process_state == Process_state::kIdle || instance->m_process_state == Process_state::kTerminated;
}

}  // namespace

// Milliseconds on the steady clock: good for differences, unaffected by changes of the wall clock,
// and not a date.
std::int64_t current_timestamp_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch()).count();
}
std::uint64_t current_timestamp_ns() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch()).count());
}

bool FunctionGroupState::check_state_timedout(long timeout_ms) const {
  // Strictly greater: a state stamped at 1000 with a time-out of 100 has not expired at 1100 but
  // has at 1101.
  return current_timestamp_ms() - m_timestamp_ms > timeout_ms;
}
bool FunctionGroupState::enter_timeout_expired() { return check_state_timedout(static_cast<long>(m_enter_timeout_ms)); }
bool FunctionGroupState::exit_timeout_expired() { return check_state_timedout(static_cast<long>(m_exit_timeout_ms)); }
bool FunctionGroupState::set_warning_bit(unsigned int bit) {
  // True is returned just the first time, which lets a caller report a condition once per entry
  // into the state. Pass a single bit: a mask that overlaps a set bit returns false and adds
  // nothing.
  if ((m_warning_bits & bit) != 0) return false;
  m_warning_bits |= bit;
  return true;
}

FunctionGroup::FunctionGroup(FunctionGroup&& other) noexcept
    : m_states{std::move(other.m_states)},
      m_current_state{std::exchange(other.m_current_state, nullptr)},
      m_previous_state{std::exchange(other.m_previous_state, nullptr)},
      m_id{std::move(other.m_id)},
      m_transition_phase{other.m_transition_phase},
      m_changed{other.m_changed} {
  // Each state points back to its group and would otherwise still refer to the moved-from object.
  for (auto const& state : m_states)
    state->m_function_group = this;
}

FunctionGroup& FunctionGroup::operator=(FunctionGroup&& other) noexcept {
  if (this != &other) {
    // Destroys the states this group held before, so pointers to them taken from find_state or
    // get_current_state dangle afterwards.
    m_states = std::move(other.m_states);
    m_current_state = std::exchange(other.m_current_state, nullptr);
    m_previous_state = std::exchange(other.m_previous_state, nullptr);
    m_id = std::move(other.m_id);
    m_transition_phase = other.m_transition_phase;
    m_changed = other.m_changed;
    for (auto const& state : m_states)
      state->m_function_group = this;
  }
  return *this;
}

void FunctionGroup::add_state(std::unique_ptr<FunctionGroupState> state) {
  state->m_function_group = this;
  m_states.push_back(std::move(state));
}

FunctionGroupState* FunctionGroup::find_state(std::string const& id) {
  auto it =
      std::find_if(m_states.begin(), m_states.end(), [&](auto const& s) { return s->meta_model_identifier() == id; });
  return it == m_states.end() ? nullptr : it->get();
}

FunctionGroupState* FunctionGroup::get_current_state() {
  // Null until set_current_state has succeeded once, and again after the group was moved from.
  if (m_current_state == nullptr) {
    throw Execution_manager_config_error{"FunctionGroup::get_current_state() failed, fg=" + m_id};
  }
  return m_current_state;
}

void FunctionGroup::set_current_state(std::string const& name) {
  // Every state of that name is entered in turn, so with two of one name the last is current.
  bool found = false;
  for (auto const& state : m_states) {
    if (state->meta_model_identifier() != name) continue;
    found = true;
    // Must precede the change of m_current_state, as update_previous_state stamps whatever
    // m_previous_state names. On the first entry that is null and nothing is stamped. Re-entering
    // the current state makes both pointers equal.
    m_previous_state = m_current_state;
    update_previous_state();
    m_current_state = state.get();
    m_current_state->m_timestamp_ms = current_timestamp_ms();
    m_current_state->m_warning_bits = 0;
    m_transition_phase = 0;
    m_changed = true;
    log_line(LogLevel::kInfo, __LINE__, "Setting FG state " + m_id + " " + name);
    // Works on the applications of m_current_state, so it has to follow the assignment above.
    set_idle_state();
  }
  if (found) return;
  // Reached with the group untouched, since changes are made for a matching name alone.
  throw Execution_manager_config_error{"FunctionGroup::set_current_state() failed, fg=" + m_id +
                                       ", requested state \"" + name + "\" not found"};
}

void FunctionGroup::update_previous_state() const {
  if (m_previous_state == nullptr) return;
  m_previous_state->m_timestamp_ms = current_timestamp_ms();
  m_previous_state->m_warning_bits = 0;
  for (Application_instance* instance : m_previous_state->m_applications)
    instance->m_mark = 0;
}

void FunctionGroup::set_idle_state() const {
  if (m_current_state == nullptr) return;
  for (Application_instance* instance : m_current_state->m_applications) {
    // Every entry into a state gives its instances a fresh count of start attempts, even those
    // already running.
    instance->m_start_attempts = 0;
    if (instance->m_process_state == Process_state::kTerminated) {
      instance->set_state(Process_state::kIdle);
      log_line(LogLevel::kInfo, __LINE__, "Setting Process state of " + instance->m_name + " to idle");
    }
  }
}

bool FunctionGroup::should_run_now(Application_instance const* instance) const {
  if (m_current_state == nullptr) return false;
  auto const& running = m_current_state->m_applications;
  return std::find(running.begin(), running.end(), instance) != running.end();
}

// Looks at all states, the current one included, so leftovers must be idle and wanted instances
// running. A terminated instance holds the transition open until it is set to idle. A group
// without states counts as done.
bool FunctionGroup::check_state_transition_done() const {
  for (auto const& state : m_states) {
    for (Application_instance const* instance : state->m_applications) {
      if (!is_settled(*this, instance)) return false;
    }
  }
  return true;
}

bool FunctionGroup::is_all_terminated() const {
  for (auto const& state : m_states) {
    if (state.get() == m_current_state) continue;
    for (Application_instance const* instance : state->m_applications) {
      // An instance listed by both an old state and the current one may go on running: it is not
      // waited for.
      if (!is_down(instance) && !should_run_now(instance)) return false;
    }
  }
  return true;
}

bool FunctionGroup::is_any_extra_application_running() const {
  for (auto const& state : m_states) {
    if (state.get() == m_current_state) continue;
    for (Application_instance const* instance : state->m_applications) {
      // A non-zero m_extra_exempt takes the instance out of the test; should_run_now is not asked
      // here.
      if (instance->m_extra_exempt == 0 && !is_down(instance)) return true;
    }
  }
  return false;
}

void Application_instance::set_state(Process_state state) {
  m_process_state = state;
  m_changed = true;
  // Bits survive kRunning, kTerminating and kTerminated, so a warning about an abnormal end stays
  // readable until the instance goes idle or starts again.
  if (state == Process_state::kIdle || state == Process_state::kStarting) m_warning_bits = 0;
  // One time is kept per state, and a later entry into the same state overwrites it.
  m_state_times_ms[state] = current_timestamp_ms();
  m_state_times_ns[state] = static_cast<std::int64_t>(current_timestamp_ns());
}

bool Application_instance::set_warning_bit(unsigned int bit) {
  if ((m_warning_bits & bit) != 0) return false;
  m_changed = true;
  m_warning_bits |= bit;
  log_line(LogLevel::kInfo, __LINE__, "Setting warning bit " + std::to_string(bit) + " to process " + m_name);
  return true;
}

void Application_instance::set_command_pid(int pid) {
  if (m_command_pid != 0) {
    log_line(LogLevel::kWarn, __LINE__,
             "Application_instance::set_command_pid():, Process: " + m_name +
                 ", PID already set, old=" + std::to_string(m_command_pid) + " new=" + std::to_string(pid));
  }
  if (m_process_state != Process_state::kStarting && m_process_state != Process_state::kTerminating) {
    log_line(LogLevel::kWarn, __LINE__,
             "Application_instance::set_command_pid():, Process: " + m_name +
                 ", Process_state is incorrect: " + std::to_string(static_cast<int>(m_process_state)));
  }
  // Stored whatever the two checks found; they log and do not refuse. Zero stands for no process.
  m_command_pid = pid;
}

void Application_instance::handle_process_status(std::string const& pid_text, int status) {
  if (WIFEXITED(status)) {
    int const code = WEXITSTATUS(status);
    // A non-zero exit code marks the end as abnormal: code 3 sets the bit, code 0 does not.
    if (code != 0) set_warning_bit(kAbnormalEndWarning);
    log_line(LogLevel::kDebug, __LINE__,
             "Process " + m_name + ", pid=" + pid_text + " exited with status " + std::to_string(code));
    return;
  }
  if (!WIFSIGNALED(status)) {
    // A stopped or continued child ends up here, because only exits and deaths by signal are
    // accepted.
    throw Execution_manager_internal_error{"waitpid() returned unexpected status value:" + std::to_string(status)};
  }
  int const signal = WTERMSIG(status);
  // SIGTERM is the ordinary request to stop and thus no abnormal end; SIGKILL or SIGSEGV sets the
  // bit.
  if (signal != SIGTERM) set_warning_bit(kAbnormalEndWarning);
  log_line(LogLevel::kDebug, __LINE__,
           "Process " + m_name + ", pid=" + pid_text + " terminated by signal " + std::to_string(signal));
}

bool Application_instance::handle_command_terminated(int pid, int status) {
  // False means that the pid is not this instance's and that nothing was changed.
  if (m_command_pid == 0 || m_command_pid != pid) return false;
  m_command_pid = 0;
  if (!m_command.empty()) {
    // Tested before set_state replaces kStarting. With a limit of 3, deaths during start raise the
    // count from 0 to 3 and clear m_mark each time; the next one leaves both alone.
    if (m_process_state == Process_state::kStarting && m_start_attempts < m_start_attempts_limit) {
      log_line(LogLevel::kInfo, __LINE__, "Process " + m_name + " was terminated unexpectedly in 'starting' state");
      m_mark = 0;
      m_start_attempts += 1;
    }
    set_state(Process_state::kTerminated);
  }
  // Comes after set_state; kTerminated does not clear warning bits, so either way the bit set here
  // lasts.
  handle_process_status(std::to_string(pid), status);
  // Signal 0 delivers nothing and just asks whether the group still has members. The pid serves as
  // group id, which presumes that the process led its own group; a group can outlive its leader.
  if (m_io == nullptr || m_io->do_killpg(pid, 0) != 0) return true;
  log_line(LogLevel::kWarn, __LINE__,
           "Process " + m_name + ", pg=" + std::to_string(pid) + " has alive children - killing");
  m_io->do_killpg(pid, SIGKILL);
  return true;
}

}  // namespace ara::exec
