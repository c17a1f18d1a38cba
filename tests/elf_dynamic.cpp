/*
 * Reads an ELF file whole into memory and extracts either the names in its dynamic section or its
 * defined dynamic symbols with their versions. Both readers load the file and check its header
 * first, then walk the section headers and follow sh_link to the string table that belongs to a
 * section. Structures and strings are fetched through read_at and read_string, which refuse
 * offsets outside the file, so a truncated file ends in an error message.
 */
#include "elf_dynamic.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <map>
#include <vector>

namespace orva::tests {
namespace {

/// A copy of the object of type T at `offset`, if the file holds it whole.
template <class T>
bool read_at(std::vector<char> const& file, std::size_t offset, T& out) {
  // Comparing with the remaining bytes avoids an offset + size sum that could wrap. With 100 bytes
  // and offset 90, a 64-byte section header is refused because only 10 remain. Copying avoids a
  // misaligned access.
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, file.data() + offset, sizeof(T));
  return true;
}

/// The NUL-terminated text at `offset` of the string table [table, table + size).
bool read_string(std::vector<char> const& file, std::size_t table, std::size_t size, std::size_t offset,
                 std::string& out) {
  // The table must lie within the file before it is indexed, and the search for the NUL stops at
  // the table's end, so text that runs past the table is refused.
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
  // The section walks step by sizeof(Elf64_Shdr), so another entry size would make them read the
  // wrong bytes.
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
  // sh_link is the index of the string table's section header: with e_shoff 1000 and sh_link 3,
  // that header is at 1000 + 3 * 64 = 1192.
  if (!read_at(file, header.e_shoff + section.sh_link * sizeof(Elf64_Shdr), strings)) {
    error = path + ": the dynamic section's string table lies outside the file";
    return false;
  }
  // A partial entry at the end is ignored: with 16-byte entries, a size of 40 yields the entries
  // at 0 and 16.
  for (std::size_t at = 0; at + sizeof(Elf64_Dyn) <= section.sh_size; at += sizeof(Elf64_Dyn)) {
    Elf64_Dyn entry{};
    if (!read_at(file, section.sh_offset + at, entry)) {
      error = path + ": the dynamic section lies outside the file";
      return false;
    }
    if (entry.d_tag == DT_NULL) break;
    // For many other tags d_val is an address or a size, not an offset into the string table.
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

/// The whole file at `path` and its ELF header.
bool read_elf_file(std::string const& path, std::vector<char>& file, Elf64_Ehdr& header, std::string& error) {
  std::ifstream stream{path, std::ios::binary};
  if (!stream) {
    error = "cannot open " + path;
    return false;
  }
  // The last, short block makes read() fail but still has a gcount, so it is kept: 100000 bytes
  // arrive as 65536 and 34464, then a gcount of 0 ends the loop.
  for (char block[1 << 16]; stream.read(block, sizeof block) || stream.gcount() > 0;) {
    file.insert(file.end(), block, block + stream.gcount());
  }
  return read_header(file, path, header, error);
}

/// The section header `index` of the file.
bool read_section(std::vector<char> const& file, Elf64_Ehdr const& header, std::size_t index, Elf64_Shdr& out) {
  return index < header.e_shnum && read_at(file, header.e_shoff + index * sizeof(Elf64_Shdr), out);
}

/// The names of the version definitions of section `verdef`, by their index.
bool read_version_names(std::vector<char> const& file, Elf64_Ehdr const& header, Elf64_Shdr const& verdef,
                        std::map<std::uint16_t, std::string>& names) {
  Elf64_Shdr strings{};
  if (!read_section(file, header, verdef.sh_link, strings)) return false;
  std::size_t at = verdef.sh_offset;
  // sh_info counts the definitions; a vd_next of 0 ends the chain earlier.
  for (std::size_t i = 0; i < verdef.sh_info; ++i) {
    Elf64_Verdef entry{};
    Elf64_Verdaux first{};
    // vd_aux and vd_next are byte distances from the current entry. The first auxiliary entry
    // holds the definition's own name; later ones name its parents and are not read.
    if (!read_at(file, at, entry) || !read_at(file, at + entry.vd_aux, first) ||
        !read_string(file, strings.sh_offset, strings.sh_size, first.vda_name, names[entry.vd_ndx]))
      return false;
    if (entry.vd_next == 0) break;
    at += entry.vd_next;
  }
  return true;
}

}  // namespace

// Finds the symbol, version and version-name sections in a first pass, because their order in the
// file is not fixed, and joins them per symbol in a second.
bool read_elf_definitions(std::string const& path, std::vector<Elf_definition>& out, std::string& error) {
  std::vector<char> file;
  Elf64_Ehdr header{};
  if (!read_elf_file(path, file, header, error)) return false;
  Elf64_Shdr symbols{};
  Elf64_Shdr versions{};
  std::map<std::uint16_t, std::string> version_names;
  bool found = false;
  bool versioned = false;
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section{};
    if (!read_section(file, header, i, section)) {
      error = path + ": section header " + std::to_string(i) + " lies outside the file";
      return false;
    }
    if (section.sh_type == SHT_DYNSYM) {
      symbols = section;
      found = true;
    } else if (section.sh_type == SHT_GNU_versym) {
      versions = section;
      versioned = true;
    } else if (section.sh_type == SHT_GNU_verdef && !read_version_names(file, header, section, version_names)) {
      error = path + ": a version definition lies outside the file";
      return false;
    }
  }
  Elf64_Shdr strings{};
  if (!found || !read_section(file, header, symbols.sh_link, strings)) {
    error = path + " has no dynamic symbol table";
    return false;
  }
  // An error before this point leaves `out` as it was; a later one leaves the definitions read so
  // far.
  out.clear();
  // Entry 0 is the reserved null symbol.
  for (std::size_t i = 1; i < symbols.sh_size / sizeof(Elf64_Sym); ++i) {
    Elf64_Sym symbol{};
    std::uint16_t version = VER_NDX_GLOBAL;
    Elf_definition definition;
    // The version table runs parallel to the symbol table, two bytes per symbol. Without one,
    // `version` keeps VER_NDX_GLOBAL and the definition stays unversioned.
    if (!read_at(file, symbols.sh_offset + i * sizeof(Elf64_Sym), symbol) ||
        (versioned && !read_at(file, versions.sh_offset + i * sizeof version, version)) ||
        !read_string(file, strings.sh_offset, strings.sh_size, symbol.st_name, definition.name)) {
      error = path + ": dynamic symbol " + std::to_string(i) + " lies outside the file";
      return false;
    }
    // Undefined entries are references; absolute ones name the version nodes themselves.
    if (symbol.st_shndx == SHN_UNDEF || symbol.st_shndx == SHN_ABS) continue;
    // Bit 15 marks a hidden, non-default version and the rest is the index: 0x8002 gives 2.
    std::uint16_t const index = version & 0x7fff;
    // The base definition (the SONAME) asks nothing of a reference.
    if (index > VER_NDX_GLOBAL && version_names.count(index) != 0) definition.version = version_names[index];
    definition.strong = ELF64_ST_BIND(symbol.st_info) == STB_GLOBAL;
    out.push_back(std::move(definition));
  }
  return true;
}

bool read_elf_dynamic(std::string const& path, Elf_dynamic& out, std::string& error) {
  std::vector<char> file;
  Elf64_Ehdr header{};
  if (!read_elf_file(path, file, header, error)) return false;

  // Needed entries are appended below, so a reused `out` would otherwise keep old names.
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
