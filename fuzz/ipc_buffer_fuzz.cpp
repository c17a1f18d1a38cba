// Splits the input into chunks whose sizes the input chooses (empty ones included) and
// checks that indexing, stepping and random access all see the bytes of the flat input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tovo/kiv/ipc/common/buffer.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  using tovo::kiv::ipc::common::Buffer;
  if (size < 1) return 0;
  std::size_t const cuts = data[0] % 16;
  if (size < 1 + cuts) return 0;
  std::vector<unsigned char> bytes(data + 1 + cuts, data + size);
  Buffer::Chunks chunks;
  std::size_t at = 0;
  for (std::size_t i = 0; i < cuts; ++i) {
    std::size_t const length = bytes.empty() ? 0 : std::min<std::size_t>(data[1 + i] % 8, bytes.size() - at);
    chunks.push_back(Buffer::Chunk{bytes.data() + at, static_cast<Buffer::Chunk::size_type>(length)});
    at += length;
  }
  chunks.push_back(Buffer::Chunk{bytes.data() + at, static_cast<Buffer::Chunk::size_type>(bytes.size() - at)});
  Buffer const buffer{std::move(chunks), nullptr};
  if (buffer.size_bytes() != bytes.size()) std::abort();
  std::size_t i = 0;
  for (auto it = buffer.begin(); it != buffer.end(); ++it, ++i) {
    if (*it != bytes[i] || buffer[i] != bytes[i]) std::abort();
    if (&*(buffer.begin() + static_cast<std::int64_t>(i)) != &*it) std::abort();
  }
  if (i != bytes.size() || buffer.end() - buffer.begin() != static_cast<std::int64_t>(bytes.size())) std::abort();
  return 0;
}
