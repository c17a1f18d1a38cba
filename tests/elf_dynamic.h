#pragma once
// What the dynamic loader sees of a 64-bit ELF shared object: the SONAME, the DT_NEEDED
// entries in file order, and the symbols that it defines with their versions. Read with
// <elf.h> alone, so that the test needs no tool and reads a cross-built library as well
// as a native one.

#include <string>
#include <vector>

namespace orva::tests {

struct Elf_dynamic {
  std::string soname;               // empty when the object has none
  std::vector<std::string> needed;  // in the order of the dynamic section
};

/// Reads `path`. On failure returns false and leaves the reason in `error`.
bool read_elf_dynamic(std::string const& path, Elf_dynamic& out, std::string& error);

/// A symbol that the object defines for the dynamic loader, with the version node that a
/// reference must name to bind to it (empty when the definition has none).
struct Elf_definition {
  std::string name;
  std::string version;
  bool strong;  // global binding: neither weak nor unique
};

/// The definitions in the dynamic symbol table of `path`, in table order. On failure
/// returns false and leaves the reason in `error`.
bool read_elf_definitions(std::string const& path, std::vector<Elf_definition>& out, std::string& error);

}  // namespace orva::tests
