#pragma once
// The dynamic section of a 64-bit ELF shared object, as the dynamic loader sees it: the
// SONAME and the DT_NEEDED entries, in file order. Read with <elf.h> alone, so that the
// test needs no tool and reads a cross-built library as well as a native one.

#include <string>
#include <vector>

namespace orva::tests {

struct Elf_dynamic {
  std::string soname;               // empty when the object has none
  std::vector<std::string> needed;  // in the order of the dynamic section
};

/// Reads `path`. On failure returns false and leaves the reason in `error`.
bool read_elf_dynamic(std::string const& path, Elf_dynamic& out, std::string& error);

}  // namespace orva::tests
