#include "ara/exec/json_file_parser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tovo/core/detail/unique_fd.h"
#include "tovo/kiv/configuration/detail/bounded_json.h"

namespace ara::exec {

namespace {

/// The whole content of the regular file at `path`, or false. Opening does not wait (a FIFO
/// would wait for a writer), and what was opened is checked on its descriptor, so nothing
/// swapped in between counts.
bool read_regular_file(std::string const& path, std::string& content) {
  int opened = -1;
  do {
    opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (opened < 0 && errno == EINTR);
  tovo::core::detail::Unique_fd const file{opened};
  struct stat status {};
  if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  char buffer[65536];
  while (true) {
    ssize_t const count = ::read(file.get(), buffer, sizeof buffer);
    if (count == 0) return true;
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace

nlohmann::json Json_file_parser::parse_file() const {
  namespace detail = tovo::kiv::configuration::detail;
  std::string content;
  if (!read_regular_file(m_path, content)) throw std::runtime_error{"Failed to open JSON file '" + m_path + "'."};
  nlohmann::json document;
  if (!detail::parse_strict(content.cbegin(), content.cend(), document)) {
    throw std::runtime_error{"Failed to parse JSON file '" + m_path +
                             "': " + detail::refusal_of(content.cbegin(), content.cend())};
  }
  return document;
}

}  // namespace ara::exec
