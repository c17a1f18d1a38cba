#include "tovo/kiv/configuration/config_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <ios>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "tovo/core/detail/unique_fd.h"
#include "tovo/core/expects.h"

namespace tovo::kiv::configuration {

namespace {
/// A descriptor for reading the regular file at `path`, or -1. Opening never blocks: a
/// FIFO, a device or a directory is refused once it is open, so nothing can swap the
/// file between the check and the open.
int open_regular_file(std::string const& path) {
  int const fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat status {};
  int const flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

/// The whole text of the regular file at `path`, or nothing when there is no such file,
/// reading it fails or its text does not fit in the memory there is.
std::optional<std::string> read_regular_file(std::string const& path) {
  tovo::core::detail::Unique_fd const fd{open_regular_file(path)};
  if (!fd) return std::nullopt;
  try {
    std::string text;
    struct stat status {};
    if (::fstat(fd.get(), &status) == 0 && status.st_size > 0) text.reserve(static_cast<std::size_t>(status.st_size));
    char chunk[16384];
    for (;;) {
      ssize_t const n = ::read(fd.get(), chunk, sizeof chunk);
      if (n > 0) {
        text.append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0) {
        return text;
      } else if (errno != EINTR) {
        return std::nullopt;
      }
    }
  } catch (std::bad_alloc const&) {  // too large to hold: one configuration fails, not the search
    return std::nullopt;
  } catch (std::length_error const&) {
    return std::nullopt;
  }
}

/// An input stream on the text of the regular file at `path`, read when it is made, so
/// that no descriptor stays open however many configurations are held. Without such a
/// file it has no buffer and stays failed: a reader gets no text from it.
class File_stream final : public std::istream {
 public:
  explicit File_stream(std::string const& path) : std::istream{nullptr} {
    auto text = read_regular_file(path);
    try {
      if (text) {
        text_.str(*text);  // a copy: a string buffer takes no string by move before C++20
        rdbuf(&text_);
        return;
      }
    } catch (std::bad_alloc const&) {  // no room for the copy: this configuration fails alone
    }
    setstate(std::ios::failbit);
  }

 private:
  std::stringbuf text_{std::ios::in};
};

bool can_seek(std::istream& in) {
  auto* buffer = in.rdbuf();
  return buffer != nullptr && buffer->pubseekoff(0, std::ios::cur, std::ios::in) != std::streampos(-1);
}
}  // namespace

Config_stream::Config_stream(Config_metadata metadata_in)
    : metadata{std::move(metadata_in)},
      stream{std::make_shared<File_stream>(metadata.directory + "/" + metadata.base_name + "." + metadata.extension)} {}

Config_stream::Config_stream(std::shared_ptr<std::istream> stream_in)
    : metadata{"", ":stream:", "json"}, stream{std::move(stream_in)} {}

std::istream& Config_stream::get_stream() const {
  ORVA_EXPECTS(stream != nullptr);
  auto const mask = stream->exceptions();
  stream->exceptions(std::ios::goodbit);
  stream->clear();
  if (can_seek(*stream)) stream->seekg(0);
  try {
    stream->exceptions(mask);                // sets the mask, then throws when the state meets it
  } catch (std::ios_base::failure const&) {  // NOLINT(bugprone-empty-catch): the reader sees the state
  }
  return *stream;
}

}  // namespace tovo::kiv::configuration
