// Holds every built library against tests/link_graph.txt, the links that the delivery
// promises: its SONAME is lib<name>.so.<version> (the version from tests/soversions.txt,
// else 2), and the libraries of this tree and googletest that it needs are exactly those
// of its row. Also holds the flavour builds of a library apart in their symbols.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "elf_dynamic.h"

namespace {

using orva::tests::Elf_definition;
using orva::tests::Elf_dynamic;
using orva::tests::read_elf_definitions;
using orva::tests::read_elf_dynamic;

struct Built_library {
  std::string name;
  std::string component;
  std::string path;
};

/// The lines of a table file without comments and blank lines, split at blanks.
std::vector<std::vector<std::string>> read_table(char const* path) {
  std::ifstream in{path};
  EXPECT_TRUE(in) << "cannot read " << path;
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    std::istringstream words{line};
    std::vector<std::string> row{std::istream_iterator<std::string>{words}, std::istream_iterator<std::string>{}};
    if (!row.empty()) rows.push_back(std::move(row));
  }
  return rows;
}

/// The build's list of libraries: a name and a component, then the built file, which is the
/// rest of the line (the build folder may hold blanks and '#').
std::vector<Built_library> built_libraries() {
  std::ifstream in{ORVA_BUILT_LIBRARIES};
  EXPECT_TRUE(in) << "cannot read " << ORVA_BUILT_LIBRARIES;
  std::vector<Built_library> libraries;
  for (std::string line; std::getline(in, line);) {
    std::size_t const first = line.find(' ');
    std::size_t const second = first == std::string::npos ? first : line.find(' ', first + 1);
    EXPECT_NE(second, std::string::npos) << "malformed line in " << ORVA_BUILT_LIBRARIES << ": " << line;
    if (second == std::string::npos) continue;
    libraries.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1)});
  }
  return libraries;
}

/// "libtovo_core-19-03.so.2" -> "tovo_core-19-03"; "libz.so.1" -> "z".
std::string stem(std::string const& file) {
  std::string name = file.rfind("lib", 0) == 0 ? file.substr(3) : file;
  return name.substr(0, name.find(".so"));
}

/// The name under which tests/link_graph.txt knows a needed file.
std::string link_name(std::string const& file) {
  std::string name = stem(file);
  for (char const* part : {"gtest", "gmock", "gtest_main", "gmock_main"}) {
    if (name == part) return "googletest";
  }
  return name;
}

std::string joined(std::set<std::string> const& names) {
  std::string text;
  for (auto const& n : names)
    text += (text.empty() ? "" : " ") + n;
  return text.empty() ? "(nothing)" : text;
}

class LinkGraph : public testing::Test {
 protected:
  void SetUp() override {
    libraries_ = built_libraries();
    ASSERT_FALSE(libraries_.empty()) << ORVA_BUILT_LIBRARIES << " lists no library";
    for (auto const& l : libraries_)
      ours_.insert(l.name);
    for (auto const& row : read_table(ORVA_LINK_GRAPH)) {
      EXPECT_TRUE(rows_.emplace(row[0], std::set<std::string>(row.begin() + 1, row.end())).second)
          << "tests/link_graph.txt has two rows for " << row[0];
    }
    for (auto const& row : read_table(ORVA_SOVERSIONS)) {
      ASSERT_EQ(row.size(), 2U) << "malformed line in tests/soversions.txt";
      soversions_[row[0]] = row[1];
    }
  }

  std::vector<Built_library> libraries_;
  std::set<std::string> ours_;
  std::map<std::string, std::set<std::string>> rows_;
  std::map<std::string, std::string> soversions_;
};

TEST_F(LinkGraph, EveryLibraryHasItsSonameAndTheLinksOfItsRow) {
  for (auto const& library : libraries_) {
    auto const row = rows_.find(library.name);
    // The platform stand-ins (components "platform" and "platform-<name>") are not
    // deliverables: they need a row only to have one checked.
    if (row == rows_.end()) {
      if (library.component.rfind("platform", 0) != 0)
        ADD_FAILURE() << "tests/link_graph.txt has no row for " << library.name;
      continue;
    }
    Elf_dynamic dynamic;
    std::string error;
    if (!read_elf_dynamic(library.path, dynamic, error)) {
      ADD_FAILURE() << error;
      continue;
    }
    auto const version = soversions_.count(library.name) != 0 ? soversions_.at(library.name) : "2";
    EXPECT_EQ(dynamic.soname, "lib" + library.name + ".so." + version) << "SONAME of " << library.path;

    // What it needs among our libraries and googletest, and whatever else its row names.
    std::set<std::string> needed;
    for (auto const& file : dynamic.needed) {
      std::string const name = link_name(file);
      if (ours_.count(name) != 0 || name == "googletest" || row->second.count(name) != 0) needed.insert(name);
    }
    if (needed != row->second) {
      ADD_FAILURE() << "the row \"" << library.name << " " << joined(row->second)
                    << "\" of tests/link_graph.txt differs from the library, which needs: " << joined(needed);
    }
  }
}

TEST_F(LinkGraph, EveryRowNamesABuiltLibrary) {
  for (auto const& [name, needs] : rows_) {
    EXPECT_EQ(ours_.count(name), 1U) << "tests/link_graph.txt has a row for " << name
                                     << ", which the build does not make";
  }
}

/// "name@version", or the name alone for an unversioned definition.
std::string versioned_name(Elf_definition const& d) { return d.version.empty() ? d.name : d.name + "@" + d.version; }

/// The definitions of `path` that a reference can bind to, strong or not.
std::map<std::string, bool> bindable_definitions(std::string const& path) {
  std::vector<Elf_definition> definitions;
  std::string error;
  EXPECT_TRUE(read_elf_definitions(path, definitions, error)) << error;
  std::map<std::string, bool> strong_by_name;
  for (auto const& d : definitions)
    strong_by_name[versioned_name(d)] = d.strong;
  return strong_by_name;
}

// In a process with both flavours, a reference binds to the first definition of its name
// and version in load order. Every library built in both flavours keeps each flavour's
// callers, its own included, on its own build: every strong definition carries the
// flavour's version, so none of one flavour can take a reference meant for the other.
// What they export keeps its name. The doubles must stay unversioned to take any reference
// when loaded first, so the names that their two flavours both define bind to whichever
// flavour came first; each is listed below with why that is harmless.
TEST_F(LinkGraph, NoTwoFlavourBuildsOfALibraryShareAStrongDefinition) {
  std::string const stub_constructor = "_ZN4tovo3kiv13configuration4stub18Config_stream_stub";
  std::string const string_argument = "ERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE";
  std::map<std::string, std::set<std::string>> const allowed{
      // Crossed on purpose: the stub plug-in is built once and, as it loads, stores its
      // factory in the loader's create pointer, which must be the one of whichever flavour
      // of the loader the application links. The plug-in cache and the error texts lie
      // outside the flavour namespace, so either build of them does the same.
      {"orva-s2r-plugin-loader",
       {"_ZN4tovo3s2r25orva_s2r_power_create_ptrB5cxx11E",
        "_ZN4tovo3s2r20get_shared_lib_proxyERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
        "_ZN4tovo3s2r20error_code_to_stringENS0_20Power_connector_errcE"}},
      // One source for both flavours over types outside the flavour namespace: either build
      // gives the same text, one stream counter for both still hands out ids that no two
      // streams share, and the whole-write helpers take only a descriptor and bytes.
      {"orva-log-stub",
       {"_Z16LogLevelToStringB5cxx11N3ara3log8LogLevelE", "_Z17TraceTypeToStringB5cxx11N3ara3log9TraceTypeE",
        "_ZN3ara3log4stub14next_stream_idEv", "_ZN3ara3log12write_all_atEiPKvml", "_ZN3ara3log9write_allEiPKvm"}},
      // One source for both flavours over a stream type outside the flavour namespace, so of
      // one layout in both: either build does the same on the caller's object.
      {"orva-kiv-config-loader-stub",
       {"_ZN4tovo3kiv13configuration13Config_streamC1ENS1_15Config_metadataE",
        "_ZN4tovo3kiv13configuration13Config_streamC2ENS1_15Config_metadataE",
        "_ZN4tovo3kiv13configuration13Config_streamC1ESt10shared_ptrISiE",
        "_ZN4tovo3kiv13configuration13Config_streamC2ESt10shared_ptrISiE",
        "_ZNK4tovo3kiv13configuration13Config_stream10get_streamEv", stub_constructor + "C1" + string_argument,
        stub_constructor + "C2" + string_argument}},
  };

  // The library names, without flavour, of every pair of flavour builds.
  std::map<std::string, std::map<std::string, std::string>> paths;
  for (auto const& l : libraries_) {
    for (std::string const flavour : {"19-03", "20-11"}) {
      std::string const suffix = "-" + flavour;
      if (l.name.size() > suffix.size() && l.name.compare(l.name.size() - suffix.size(), suffix.size(), suffix) == 0)
        paths[l.name.substr(0, l.name.size() - suffix.size())][flavour] = l.path;
    }
  }
  for (char const* expected : {"orva-log", "orva_em_common", "tovo_core", "orva-kiv-ipc-common", "orva-log-stub"}) {
    ASSERT_EQ(paths[expected].size(), 2U) << "the build makes no pair of flavours of " << expected;
  }

  std::set<std::string> checked;
  for (auto const& [library, by_flavour] : paths) {
    if (by_flavour.size() != 2) continue;
    checked.insert(library);
    auto older = bindable_definitions(by_flavour.at("19-03"));
    auto newer = bindable_definitions(by_flavour.at("20-11"));
    std::set<std::string> shared;
    for (auto const& [name, strong] : older) {
      // AddressSanitizer marks each global with a symbol of its own, which follows the global.
      if (name.rfind("__odr_asan.", 0) == 0) continue;
      auto const other = newer.find(name);
      if (other != newer.end() && (strong || other->second)) shared.insert(name);
    }
    auto const allowance = allowed.find(library);
    std::set<std::string> const permitted = allowance == allowed.end() ? std::set<std::string>{} : allowance->second;
    std::set<std::string> unexpected;
    std::set_difference(shared.begin(), shared.end(), permitted.begin(), permitted.end(),
                        std::inserter(unexpected, unexpected.end()));
    std::set<std::string> stale;
    std::set_difference(permitted.begin(), permitted.end(), shared.begin(), shared.end(),
                        std::inserter(stale, stale.end()));
    EXPECT_TRUE(unexpected.empty()) << "both flavours of " << library << " define: " << joined(unexpected);
    EXPECT_TRUE(stale.empty()) << "the flavours of " << library
                               << " no longer share these allowed names; drop them from the list: " << joined(stale);
  }
  for (auto const& [library, names] : allowed) {
    EXPECT_EQ(checked.count(library), 1U)
        << "the list allows shared names of " << library << ", which the build does not make in both flavours";
  }

  // The exports keep their names, under the version of their flavour.
  for (auto const& [library, object, node] : {std::tuple{"orva-log", "_ZN3ara3log3sysE", "ORVA_LOG_"},
                                              std::tuple{"orva_em_common", "_ZN3ara4exec8g_loggerE", "ORVA_EM_COMMON_"},
                                              std::tuple{"tovo_core", "SCrc_CalculateCRC16", "TOVO_CORE_"}}) {
    EXPECT_EQ(bindable_definitions(paths[library]["19-03"]).count(std::string{object} + "@" + node + "19_03"), 1U)
        << library << "-19-03 does not export " << object << " under its flavour's version";
    EXPECT_EQ(bindable_definitions(paths[library]["20-11"]).count(std::string{object} + "@" + node + "20_11"), 1U)
        << library << "-20-11 does not export " << object << " under its flavour's version";
  }
}

TEST(ElfDynamic, ReadsTheNeededLibrariesOfThisProgram) {
  Elf_dynamic dynamic;
  std::string error;
  ASSERT_TRUE(read_elf_dynamic("/proc/self/exe", dynamic, error)) << error;
  EXPECT_TRUE(dynamic.soname.empty());
  EXPECT_TRUE(std::any_of(dynamic.needed.begin(), dynamic.needed.end(), [](std::string const& n) {
    return n.rfind("libgtest.so", 0) == 0;
  })) << "this program links googletest";
}

TEST(ElfDynamic, RefusesWhatIsNotAnElfObject) {
  Elf_dynamic dynamic;
  std::string error;
  EXPECT_FALSE(read_elf_dynamic(ORVA_LINK_GRAPH, dynamic, error));
  EXPECT_NE(error.find("not an ELF file"), std::string::npos) << error;
  EXPECT_FALSE(read_elf_dynamic("/nonexistent/libnothing.so", dynamic, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
