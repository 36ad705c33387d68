/*
 * Checks how a runner line is split into module, entry and the rest of the line, how malformed
 * lines are refused, and how a module name is looked up in the system directory. The parser tests
 * need no host and compare the three fields or the error text. The lookup test makes files in a
 * temporary host and compares the path it returns.
 */
#include "host/win/rundll_line.h"

#include <fstream>

#include "support/temp_host.h"

namespace win::host {
namespace {

// The first comma ends the module and the first blank ends the entry, so a later comma stays in
// the arguments: "m,e a,b" gives module m, entry e and arguments "a,b".
TEST(ParseRunDllLine, SplitsModuleEntryAndTheRest) {
  struct Case {
    const char* line;
    const char* module;
    const char* entry;
    const char* arguments;
  } cases[] = {
      {"Zelto.DRV,DriverConfig getstates $01070000 #010F0000", "Zelto.DRV", "DriverConfig",
       "getstates $01070000 #010F0000"},
      {"Zelto.DRV,DriverConfig", "Zelto.DRV", "DriverConfig", ""},
      {"Zelto.DRV,DriverConfig ", "Zelto.DRV", "DriverConfig", ""},
      // Only the one blank that ends the entry's name is dropped.
      {"m.dll,_Entry2   spaced  out ", "m.dll", "_Entry2", "  spaced  out "},
      {"m,e a,b", "m", "e", "a,b"},
  };
  for (const Case& c : cases) {
    std::string error;
    std::optional<RunDllLine> line = ParseRunDllLine(c.line, &error);
    // ASSERT ends this test at a refused line, since the field checks below would read through an
    // empty optional.
    ASSERT_TRUE(line) << c.line << ": " << error;
    EXPECT_EQ(line->module, c.module) << c.line;
    EXPECT_EQ(line->entry, c.entry) << c.line;
    EXPECT_EQ(line->arguments, c.arguments) << c.line;
  }
}

// A refused line must also leave a message in error for the caller to report. The cases cover a
// missing comma, module or entry, a blank or tab where the entry's name goes, characters an
// entry's name may not hold, and module names that reach outside one directory.
TEST(ParseRunDllLine, RefusesMalformedLines) {
  for (const char* line : {
           "",
           "Zelto.DRV DriverConfig getstates",  // no comma
           ",DriverConfig getstates",           // no module
           "Zelto.DRV,",                        // no entry
           "Zelto.DRV, DriverConfig",           // blank where the entry belongs
           "Zelto.DRV,Driver\tConfig x",        // tab inside the entry
           "Zelto.DRV,DriverConfig\tx",         // tab instead of the blank
           "Zelto.DRV,Driver-Config",
           "Zelto.DRV,9Entry",
           " Zelto.DRV,DriverConfig",           // blank in the module name
           "..\\SYSTEM.INI,Entry",              // a folder in the module name
           "../x.so,Entry",
           "C:x.so,Entry",
           "..,Entry",
       }) {
    std::string error;
    EXPECT_FALSE(ParseRunDllLine(line, &error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

using FindSystemModuleTest = zelto::test::HostTest;

// The lookup ignores case but returns the file's own spelling. Files of the Windows directory, a
// folder of the system directory and names that climb out of it are not found.
TEST_F(FindSystemModuleTest, FindsModulesOfTheSystemDirectoryOnly) {
  std::filesystem::create_directories(host.SystemDir() / "sub");
  std::ofstream(host.SystemDir() / "Zelto.DRV") << "x";
  std::ofstream(host.WindowsDir() / "Other.DRV") << "x";
  EXPECT_EQ(FindSystemModule("ZELTO.drv"), host.SystemDir() / "Zelto.DRV");
  EXPECT_EQ(FindSystemModule("Zelto.DRV"), host.SystemDir() / "Zelto.DRV");
  EXPECT_EQ(FindSystemModule("Other.DRV"), std::nullopt);
  EXPECT_EQ(FindSystemModule("sub"), std::nullopt) << "a folder is no module";
  EXPECT_EQ(FindSystemModule("..\\Other.DRV"), std::nullopt);
  EXPECT_EQ(FindSystemModule(".."), std::nullopt);
}

}  // namespace
}  // namespace win::host
