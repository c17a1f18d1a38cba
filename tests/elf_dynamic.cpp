#include "elf_dynamic.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace orva::tests {
namespace {

/// A copy of the object of type T at `offset`, if the file holds it whole.
template <class T>
bool read_at(std::vector<char> const& file, std::size_t offset, T& out) {
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, file.data() + offset, sizeof(T));
  return true;
}

/// The NUL-terminated text at `offset` of the string table [table, table + size).
bool read_string(std::vector<char> const& file, std::size_t table, std::size_t size, std::size_t offset,
                 std::string& out) {
  if (table > file.size() || size > file.size() - table || offset >= size) return false;
  char const* begin = file.data() + table + offset;
  void const* nul = std::memchr(begin, '\0', size - offset);
  if (nul == nullptr) return false;
  out.assign(begin, static_cast<char const*>(nul));
  return true;
}

bool host_is_little_endian() {
  std::uint16_t const one = 1;
  unsigned char first = 0;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

/// The file header, if `file` is a 64-bit ELF file of this machine's byte order whose
/// section headers have the size this program knows.
bool read_header(std::vector<char> const& file, std::string const& path, Elf64_Ehdr& header, std::string& error) {
  if (!read_at(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    error = path + " is not an ELF file";
    return false;
  }
  if (header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != (host_is_little_endian() ? ELFDATA2LSB : ELFDATA2MSB)) {
    error = path + " is not a 64-bit ELF file of this machine's byte order";
    return false;
  }
  if (header.e_shentsize != sizeof(Elf64_Shdr)) {
    error = path + " has section headers of an unexpected size";
    return false;
  }
  return true;
}

/// Adds the SONAME and NEEDED entries of the dynamic section `section` to `out`.
bool read_dynamic_section(std::vector<char> const& file, std::string const& path, Elf64_Ehdr const& header,
                          Elf64_Shdr const& section, Elf_dynamic& out, std::string& error) {
  Elf64_Shdr strings{};
  if (!read_at(file, header.e_shoff + section.sh_link * sizeof(Elf64_Shdr), strings)) {
    error = path + ": the dynamic section's string table lies outside the file";
    return false;
  }
  for (std::size_t at = 0; at + sizeof(Elf64_Dyn) <= section.sh_size; at += sizeof(Elf64_Dyn)) {
    Elf64_Dyn entry{};
    if (!read_at(file, section.sh_offset + at, entry)) {
      error = path + ": the dynamic section lies outside the file";
      return false;
    }
    if (entry.d_tag == DT_NULL) break;
    if (entry.d_tag != DT_NEEDED && entry.d_tag != DT_SONAME) continue;
    std::string text;
    if (!read_string(file, strings.sh_offset, strings.sh_size, entry.d_un.d_val, text)) {
      error = path + ": a dynamic entry names text outside its string table";
      return false;
    }
    if (entry.d_tag == DT_SONAME) {
      out.soname = text;
    } else {
      out.needed.push_back(text);
    }
  }
  return true;
}

}  // namespace

bool read_elf_dynamic(std::string const& path, Elf_dynamic& out, std::string& error) {
  std::ifstream stream{path, std::ios::binary};
  if (!stream) {
    error = "cannot open " + path;
    return false;
  }
  std::vector<char> file;
  for (char block[1 << 16]; stream.read(block, sizeof block) || stream.gcount() > 0;) {
    file.insert(file.end(), block, block + stream.gcount());
  }
  Elf64_Ehdr header{};
  if (!read_header(file, path, header, error)) return false;

  out = {};
  bool found = false;
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section{};
    if (!read_at(file, header.e_shoff + i * sizeof(Elf64_Shdr), section)) {
      error = path + ": section header " + std::to_string(i) + " lies outside the file";
      return false;
    }
    if (section.sh_type != SHT_DYNAMIC) continue;
    found = true;
    if (!read_dynamic_section(file, path, header, section, out, error)) return false;
  }
  if (!found) {
    error = path + " has no dynamic section";
    return false;
  }
  return true;
}

}  // namespace orva::tests
