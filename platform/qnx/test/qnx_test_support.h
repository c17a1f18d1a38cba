#pragma once
// What the transport tests share: a temporary channel directory, a mailbox for callback
// results, and a technology over the platform's wrapper.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "orva_test/temp_dir.h"
#include "support/thread_executor.h"
#include "tovo/kiv/ipc/qnxmp/qnx_os.h"
#include "tovo/kiv/ipc/qnxmp/technology_qnxmp.h"

namespace orva_test {

/// Results that callbacks hand over; `pop` waits for the next one (a generous limit turns a
/// hang into a failure).
template <class T>
class Mailbox {
 public:
  void push(T value) {
    {
      std::lock_guard<std::mutex> lock{m_mutex};
      m_items.push_back(std::move(value));
    }
    m_ready.notify_all();
  }
  T pop() {
    std::unique_lock<std::mutex> lock{m_mutex};
    if (!m_ready.wait_for(lock, std::chrono::seconds{60}, [this] { return !m_items.empty(); })) {
      ADD_FAILURE() << "no callback came";
      std::abort();
    }
    T value = std::move(m_items.front());
    m_items.pop_front();
    return value;
  }
  std::size_t size() {
    std::lock_guard<std::mutex> lock{m_mutex};
    return m_items.size();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<T> m_items;
};

namespace ipc = tovo::kiv::ipc;
using Accepted = tovo::core::Result<ipc::Connection, ipc::Acceptor_error>;
using Established = tovo::core::Result<ipc::Connection, ipc::Initiator_error>;
using Received = tovo::core::Result<ipc::common::Buffer, ipc::Connection_error>;
using Sent = tovo::core::Result<std::size_t, ipc::Connection_error>;
using Status = std::pair<ipc::Connection_status, ipc::Connection_status>;

inline ipc::common::Buffer buffer_of(std::string const& text) {
  auto buffer = ipc::common::allocate_heap(ipc::common::Allocation_need{text.size(), 8}).Value();
  std::copy(text.begin(), text.end(), buffer.begin());
  return buffer;
}
inline std::string text_of(ipc::common::Buffer const& buffer) { return std::string(buffer.begin(), buffer.end()); }

}  // namespace orva_test
