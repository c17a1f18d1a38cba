#pragma once
/// Scenes that the logging probes share: console output through a small pipe under signals,
/// and children forked while threads log. Each takes the logging to do as a function.

#include <fcntl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace ara::log::test {

inline void on_alarm(int /*signal*/) {}

/// Calls `log_line(i)` for `lines` console lines into a small pipe that a slower thread
/// drains (a little at a time, with pauses, so that the pipe keeps filling up) into the first
/// standard output: "nonblocking" makes the pipe refuse writes while it is full, "signals"
/// interrupts the writes with an alarm every 200 microseconds, without SA_RESTART.
template <class Log_line>
void console_through_pipe(std::string const& how, int lines, Log_line&& log_line) {
  int const out = ::dup(STDOUT_FILENO);
  int ends[2];
  if (out < 0 || ::pipe(ends) != 0) std::exit(3);
  std::cout.flush();
  ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
  if (how == "nonblocking") ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
  ::dup2(ends[1], STDOUT_FILENO);
  ::close(ends[1]);
  sigset_t alarm{};
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
  std::thread drain{[reader = ends[0], out] {
    char chunk[64];
    for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) > 0; ::usleep(20)) {
      for (ssize_t done = 0; done < n;) {
        ssize_t const w = ::write(out, chunk + done, static_cast<std::size_t>(n - done));
        if (w <= 0) std::exit(4);
        done += w;
      }
    }
  }};
  pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
  if (how == "signals") {
    struct sigaction action {};
    action.sa_handler = on_alarm;
    ::sigaction(SIGALRM, &action, nullptr);
    itimerval every{{0, 200}, {0, 200}};
    ::setitimer(ITIMER_REAL, &every, nullptr);
  }
  for (int i = 0; i < lines; ++i)
    log_line(i);
  itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  std::cout.flush();
  ::dup2(out, STDOUT_FILENO);  // closes the pipe's last writer, so the drain ends
  drain.join();
}

/// Waits for the child, at most ten seconds; false when it had to be killed.
inline bool ended(pid_t child) {
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds{10};
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      std::cerr << "child " << child << " hung" << std::endl;
      return false;
    }
    ::usleep(1000);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  std::cerr << "child " << child << " ended with status " << status << std::endl;
  return false;
}

/// Forks `children` times while four threads call `log(n)` with a running count; every other
/// child calls `log_in_child()`, the rest try to run a program that is not there; all of
/// them exit. Answers how many children did not end well; `logged` counts the parent's
/// messages.
template <class Log, class Log_in_child>
int fork_while_logging(int children, std::atomic<std::uint32_t>& logged, Log&& log, Log_in_child&& log_in_child) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  workers.reserve(4);
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      while (!stop.load()) {
        log(logged.fetch_add(1));
      }
    });
  }
  int failed = 0;
  for (int k = 0; k < children; ++k) {
    pid_t const child = ::fork();
    if (child == 0) {
      if (k % 2 == 0) {
        log_in_child();
      } else {
        ::execl("/nonexistent/program", "program", static_cast<char*>(nullptr));
      }
      std::exit(0);
    }
    if (child < 0 || !ended(child)) ++failed;
  }
  stop.store(true);
  for (auto& w : workers)
    w.join();
  return failed;
}

}  // namespace ara::log::test
