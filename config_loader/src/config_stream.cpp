#include "tovo/kiv/configuration/config_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>
#include <ios>
#include <utility>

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

/// An input stream on the regular file at `path`, whose descriptor it owns. Without such
/// a file it has no buffer and stays failed: a reader gets no text from it.
class File_stream final : public std::istream {
 public:
  explicit File_stream(std::string const& path) : File_stream{open_regular_file(path)} {}

 private:
  explicit File_stream(int fd) : std::istream{nullptr}, file_{fd, std::ios::in} {
    if (file_.is_open()) {
      rdbuf(&file_);
    } else {
      if (fd >= 0) ::close(fd);
      setstate(std::ios::failbit);
    }
  }

  __gnu_cxx::stdio_filebuf<char> file_;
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
