#pragma once
/// A found configuration: where it came from and an open input stream on its text.

#include <istream>
#include <memory>
#include <string>

namespace tovo::kiv::configuration {

/// The parts of a configuration file's path: directory + "/" + base_name + "." + extension.
struct Config_metadata {
  std::string directory;  ///< without a trailing "/"; "/" for the root directory
  std::string extension;  ///< after the last "."
  std::string base_name;  ///< between the last "/" and the last "."
};

/// Copies share one stream: reading through one moves the position seen by all, and the
/// stream lives as long as the last copy. The stream is not synchronised; readers on
/// several threads serialise their reads.
class Config_stream {
 public:
  /// Reads the text of the file that `metadata` describes, at once, and keeps no
  /// descriptor open. A file that cannot be opened or read gives a stream in the failed
  /// state, from which a reader gets no text; nothing is reported here. A path that names
  /// no regular file (a FIFO, a device, a directory) counts as one that cannot be opened,
  /// and opening never blocks.
  explicit Config_stream(Config_metadata metadata);
  /// Takes over the caller's stream, which must not be empty. The metadata is fixed:
  /// an empty directory, extension ":stream:" and base name "json".
  explicit Config_stream(std::shared_ptr<std::istream> stream);

  /// The stream with its state cleared and rewound to the start, so every reader sees the
  /// whole text. A caller's stream that cannot seek (a pipe) is handed out where it
  /// stands, its state cleared.
  std::istream& get_stream() const;
  Config_metadata const& get_metadata() const noexcept { return metadata; }

 protected:
  Config_metadata metadata;
  std::shared_ptr<std::istream> stream;
};

}  // namespace tovo::kiv::configuration
