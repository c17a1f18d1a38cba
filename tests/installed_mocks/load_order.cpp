// Usage: load_order DOUBLE REAL, each a file name such as libtovo_osal_stub.so. Exits 0
// when DOUBLE is loaded, and loaded ahead of REAL if REAL is loaded at all: the dynamic
// linker binds every name that both define to the first, for the program and for every
// library. Names no symbol of either, so only the link decides what is loaded.

#include <link.h>

#include <cstddef>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {
std::vector<std::string> loaded_files() {
  std::vector<std::string> files;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        std::string name = info->dlpi_name;
        static_cast<std::vector<std::string>*>(data)->push_back(name.substr(name.rfind('/') + 1));
        return 0;
      },
      &files);
  return files;
}

bool is(std::string const& file, char const* name) { return file.rfind(name, 0) == 0; }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  for (std::string const& file : loaded_files()) {
    if (is(file, argv[1])) return 0;
    if (is(file, argv[2])) break;
  }
  std::cerr << argv[1] << " is not loaded ahead of " << argv[2] << "; the load order:";
  for (std::string const& file : loaded_files())
    std::cerr << ' ' << file;
  std::cerr << '\n';
  return 1;
}
