/*
 * Tests the registry emulation that keeps keys and values in one REGEDIT4 text file under the host
 * root, driving it through both the raw Reg*A calls and the TRegistry class. The fixture reads and
 * plants the file's bytes directly, so a test can compare what the API answers with what another
 * program reading the file would see. Forked children act as those other programs: they load the
 * same file, and their exit status carries the result back. Cases cover round trips, value
 * encodings, hand-written and damaged files, case-insensitive names, tree deletion, not-deletable
 * marks, the classes-root alias, name limits and handles whose key is gone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/win/exceptions.h"
#include "host/win/files.h"
#include "host/win/paths.h"
#include "host/win/registry.h"
#include "host/win/registry_store.h"
#include "support/child_process.h"
#include "support/temp_host.h"

namespace fs = std::filesystem;

namespace {

using namespace win;

// Every helper works on the same registry file the API under test writes, so a test can mix API
// calls with direct looks at the bytes.
class RegistryTest : public zelto::test::HostTest {
 protected:
  void SetUp() override { win::host::HostRoot(); }

  fs::path File() const { return host.Root() / "registry.reg"; }
  // Writes the exact bytes in binary mode, so "\r\n" and bare "\n" line ends reach the parser as
  // given; used to plant hand-written or damaged files.
  void Put(const std::string& bytes) { std::ofstream(File(), std::ios::binary) << bytes; }
  // Reads the whole file byte for byte through rdbuf; a file that cannot be opened yields an empty
  // string.
  std::string Contents() const {
    std::ifstream in(File(), std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // An ASSERT inside a void helper only returns from the helper, so the calling test goes on after
  // a failed create; the failure message names the path.
  static void Create(HKEY root, const char* path) {
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS) << path;
    RegCloseKey(key);
  }
  // Any failure to open counts as absent, ERROR_BADDB included, so this cannot tell a missing key
  // from an unreadable file.
  static bool Exists(HKEY root, const char* path) {
    HKEY key = 0;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  // Returns the sentinel "<missing>" when the key cannot be opened, so a comparison against an
  // expected list fails visibly instead of matching an empty one.
  static std::vector<std::string> Subkeys(HKEY root, const char* path) {
    TRegistry reg;
    reg.SetRootKey(root);
    if (!reg.OpenKeyReadOnly(path)) return {"<missing>"};
    return reg.GetKeyNames();
  }
};

// OpenKey with true creates the three nested keys on demand; the file must then hold one section
// with backslashes and quotes escaped, "Größe" stored as Windows-1252 bytes, the DWORD as eight
// hex digits and the empty name as @.
TEST_F(RegistryTest, ValuesRoundTripThroughTheFile) {
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("System\\Zelto\\Mixer", true));
    EXPECT_EQ(reg.CurrentPath(), "System\\Zelto\\Mixer");
    reg.WriteString("Path", "C:\\WINDOWS\\SYSTEM\\Zelto95.exe");
    reg.WriteString("Quote", "say \"Größe\"");
    reg.WriteInteger("Cards", 2);
    reg.WriteString("", "default");
  }
  std::string text = Contents();
  EXPECT_TRUE(text.starts_with("REGEDIT4\r\n\r\n")) << text;
  // The literal is split after \xDF because "\xDFe" would be read as a single hex escape that
  // swallows the 'e'.
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\System\\Zelto\\Mixer]\r\n"
                      "\"Path\"=\"C:\\\\WINDOWS\\\\SYSTEM\\\\Zelto95.exe\"\r\n"
                      "\"Quote\"=\"say \\\"Gr\xF6\xDF" "e\\\"\"\r\n"
                      "\"Cards\"=dword:00000002\r\n"
                      "@=\"default\"\r\n"),
            std::string::npos)
      << text;

  // Reopened with a different case in the path and in the value names: every lookup ignores case,
  // while GetValueNames returns the stored case in insertion order.
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKeyReadOnly("SYSTEM\\zelto\\MIXER"));
  EXPECT_EQ(reg.ReadString("path"), "C:\\WINDOWS\\SYSTEM\\Zelto95.exe");
  EXPECT_EQ(reg.ReadString("QUOTE"), "say \"Größe\"");
  EXPECT_EQ(reg.ReadInteger("cards"), 2);
  EXPECT_EQ(reg.ReadString(""), "default");
  EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"Path", "Quote", "Cards", ""}));
  // A missing string reads as "", but ReadInteger throws both for a missing value and for one of
  // another type ("Path" holds a string).
  EXPECT_EQ(reg.ReadString("absent"), "");
  EXPECT_THROW(reg.ReadInteger("absent"), ERegistryException);
  EXPECT_THROW(reg.ReadInteger("Path"), ERegistryException);
  // A key opened read-only refuses writes with an exception rather than a false return.
  EXPECT_THROW(reg.WriteString("x", "y"), ERegistryException);  // opened read-only
  EXPECT_TRUE(reg.ValueExists("Cards"));
}

// Types other than string and DWORD are written as hex(<type in lowercase hex>) followed by the
// bytes, e.g. 0x12 gives "hex(12)" and 0xFFFFFFFF gives "hex(ffffffff)".
TEST_F(RegistryTest, AValueOfAnyOtherTypeKeepsItsTypeThroughTheFile) {
  struct {
    DWORD type;
    const char* line;
  } cases[] = {{2, "\"T2\"=hex(2):61,00\r\n"},
               {10, "\"T10\"=hex(a):61,00\r\n"},
               {11, "\"T11\"=hex(b):61,00\r\n"},
               {0x12, "\"T18\"=hex(12):61,00\r\n"},
               {0xFFFFFFFF, "\"T4294967295\"=hex(ffffffff):61,00\r\n"}};
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Types", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const BYTE data[] = {'a', 0};
  for (const auto& c : cases) {
    // The value name carries the type in decimal, so type 0x12 is stored as "T18" while its line
    // shows hex(12).
    const std::string name = "T" + std::to_string(c.type);
    ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, c.type, data, sizeof data), ERROR_SUCCESS);
  }
  RegCloseKey(key);
  // The file read anew, as another program would read it.
  const std::string text = Contents();
  Put(text);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Types", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_NE(text.find(c.line), std::string::npos);
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExA(key, ("T" + std::to_string(c.type)).c_str(), nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
  }
  RegCloseKey(key);
}

// The planted file mixes a comment line, blank lines, a hex list continued with a trailing
// backslash, bare "\n" line ends and a key with no values; all of it must parse.
TEST_F(RegistryTest, HandWrittenFileIsReadWithEveryValueForm) {
  Put("REGEDIT4\r\n\r\n"
      "; a comment\r\n"
      "[HKEY_LOCAL_MACHINE\\Enum\\PCI]\r\n"
      "@=\"root of PCI\"\r\n"
      "\"Bin\"=hex:01,ff,\\\r\n"
      "  10\r\n"
      "\"Num\"=dword:0000abcd\r\n"
      "\"Multi\"=hex(7):61,00,00\r\n\r\n"
      "[HKEY_CLASSES_ROOT\\CLSID\\{1234}]\n"
      "\"Esc\"=\"a\\\\b\\\"c\"\n"
      "[HKEY_CURRENT_USER\\Software]\n");
  HKEY key = 0;
  // Opened as "enum\\pci" although the file says "Enum\\PCI": path matching ignores case.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "enum\\pci", 0, KEY_READ, &key), ERROR_SUCCESS);
  BYTE data[16];
  DWORD type = 0, size = sizeof data;
  ASSERT_EQ(RegQueryValueExA(key, "Bin", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  // "01,ff," joined with the continued "10" gives the three bytes 01 FF 10.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "\x01\xff\x10");
  size = sizeof data;
  ASSERT_EQ(RegQueryValueExA(key, "Num", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);
  // A DWORD comes back as four little-endian bytes, so 0000abcd reads as data[0]=0xcd and
  // data[1]=0xab.
  EXPECT_EQ(data[0] | data[1] << 8, 0xabcd);
  size = sizeof data;
  ASSERT_EQ(RegQueryValueExA(key, "Multi", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, 7u);
  size = sizeof data;
  // A null value name reads the default value, written in the file as @.
  ASSERT_EQ(RegQueryValueExA(key, nullptr, nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data)), "root of PCI");
  RegCloseKey(key);
  TRegistry reg;
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(reg.OpenKey("CLSID\\{1234}", false));
  EXPECT_EQ(reg.ReadString("Esc"), "a\\b\"c");
  // A section header with no values under it is enough for the key to exist.
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, "software"));
}

// A query with no buffer answers the size including the terminator: "hello" plus its NUL is 6
// bytes.
TEST_F(RegistryTest, QueryAnswersSizesAndMoreData) {
  Create(HKEY_LOCAL_MACHINE, "K");
  HKEY key = 0;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "S", 0, REG_SZ, reinterpret_cast<const BYTE*>("hello"), 6), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "s", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 6u);
  BYTE small[3];
  size = sizeof small;
  // A three-byte buffer is too small, so the call answers ERROR_MORE_DATA and still sets size to
  // the 6 bytes needed.
  EXPECT_EQ(RegQueryValueExA(key, "S", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(RegQueryValueExA(key, "T", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // Values are deleted regardless of case; the second delete finds nothing left.
  EXPECT_EQ(RegDeleteValueA(key, "s"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "S"), ERROR_FILE_NOT_FOUND);
  // A handle whose key was deleted refuses everything.
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "K"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, "S", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // Once closed, the handle is unknown: a second close and any use of it answer
  // ERROR_INVALID_HANDLE.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExA(key, "x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
}

// The four paths differ only in case, so they fold into three children of one "Top";
// "top\\ALPHA\\deep" lands under the existing "alpha". Subkeys keep creation order and the case
// first given.
TEST_F(RegistryTest, NamesMatchWithoutRegardToCaseAndSubkeysKeepTheirOrder) {
  for (const char* path : {"Top\\Charlie", "Top\\alpha", "TOP\\Bravo", "top\\ALPHA\\deep"}) Create(HKEY_LOCAL_MACHINE, path);
  EXPECT_EQ(Subkeys(HKEY_LOCAL_MACHINE, "top"), (std::vector<std::string>{"Charlie", "alpha", "Bravo"}));
  EXPECT_EQ(Subkeys(HKEY_LOCAL_MACHINE, "Top\\Alpha"), (std::vector<std::string>{"deep"}));
  DWORD disposition = 0;
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "TOP\\CHARLIE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  // Creating an existing key under another case opens it and reports REG_OPENED_EXISTING_KEY.
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  char name[4];
  DWORD size = sizeof name;
  // The four-byte buffer is too small for the root's first subkey name, answered ERROR_MORE_DATA;
  // Charlie has no subkeys, so index 0 is already past the end.
  EXPECT_EQ(RegEnumKeyExA(HKEY_LOCAL_MACHINE, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  size = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

// One delete call takes a key with its whole subtree, here a key three levels deep, and the file
// loses every line that named it.
TEST_F(RegistryTest, DeleteRemovesTheWholeTreeDepthFirst) {
  for (const char* path : {"Enum\\PCI\\VEN_1\\A\\B", "Enum\\PCI\\VEN_1\\C", "Enum\\PCI\\VEN_2"}) {
    Create(HKEY_LOCAL_MACHINE, path);
  }
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "ENUM\\PCI\\ven_1"), ERROR_SUCCESS);
  EXPECT_EQ(Subkeys(HKEY_LOCAL_MACHINE, "Enum\\PCI"), (std::vector<std::string>{"VEN_2"}));
  // Deleting the same key again finds nothing.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Enum\\PCI\\VEN_1"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Contents().find("VEN_1"), std::string::npos);
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // TRegistry::DeleteKey removes a whole top-level tree the same way.
  EXPECT_TRUE(reg.DeleteKey("Enum"));
  EXPECT_FALSE(reg.KeyExists("Enum\\PCI"));
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);  // a root is never deleted
}

// A not-deletable mark guards its key and every ancestor, since deleting an ancestor would take
// the marked key along; keys below the mark can still be deleted.
TEST_F(RegistryTest, KeyMarkedNotDeletableRefusesItsWholeTree) {
  for (const char* path : {"Enum\\PCI\\VEN_1\\A", "Enum\\PCI\\VEN_1\\Locked\\Inner"}) Create(HKEY_LOCAL_MACHINE, path);
  ASSERT_TRUE(win::host::SetKeyDeletable(HKEY_LOCAL_MACHINE, "enum\\pci\\ven_1\\locked", false));
  // Marking a key that does not exist answers false.
  EXPECT_FALSE(win::host::SetKeyDeletable(HKEY_LOCAL_MACHINE, "Enum\\Missing", false));
  for (const char* path : {"Enum\\PCI\\VEN_1\\Locked", "Enum\\PCI\\VEN_1", "Enum"}) {
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, path), ERROR_ACCESS_DENIED) << path;
  }
  // The refused deletes removed nothing, not even the unmarked sibling "A".
  EXPECT_EQ(Subkeys(HKEY_LOCAL_MACHINE, "Enum\\PCI\\VEN_1"), (std::vector<std::string>{"A", "Locked"}));
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Enum\\PCI\\VEN_1\\Locked\\Inner"), ERROR_SUCCESS);

  // The mark lives in the file, so other processes (the installer, the remover) see it.
  std::string text = Contents();
  // The mark is written as a comment line directly after the key's section header.
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Enum\\PCI\\VEN_1\\Locked]\r\n; zelto-host: not deletable\r\n"),
            std::string::npos)
      << text;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child sees the mark by loading the file itself; it exits 0 only if the delete is refused,
  // and waitpid's raw status is 0 only for a normal exit with code 0.
  if (child == 0) ::_exit(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Enum") == ERROR_ACCESS_DENIED ? 0 : 1);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0);

  // Clearing the mark lets the whole tree go in one delete.
  ASSERT_TRUE(win::host::SetKeyDeletable(HKEY_LOCAL_MACHINE, "Enum\\PCI\\VEN_1\\Locked", true));
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Enum"), ERROR_SUCCESS);
}

// HKEY_CLASSES_ROOT aliases HKEY_LOCAL_MACHINE\SOFTWARE\Classes: a key made through either root
// shows up in both, and the file records it only under the local machine.
TEST_F(RegistryTest, ClassesRootIsTheLocalMachinesSoftwareClasses) {
  Create(HKEY_CLASSES_ROOT, "CLSID\\{ABC}\\InprocServer32");
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID\\{ABC}\\InprocServer32"));
  EXPECT_NE(Contents().find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{ABC}\\InprocServer32]"),
            std::string::npos);
  Create(HKEY_LOCAL_MACHINE, "Software\\Classes\\.wav");
  // Listed from the classes root, ".wav" appears although it was created through "Software" in
  // another case, after "CLSID" in creation order.
  EXPECT_EQ(Subkeys(HKEY_CLASSES_ROOT, ""), (std::vector<std::string>{"CLSID", ".wav"}));
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "clsid\\{abc}"), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID\\{ABC}"));
  // A null subkey name is an invalid parameter, unlike the empty name, which is refused with
  // ERROR_ACCESS_DENIED on a root.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "SOFTWARE\\Classes\\.wav"));
}

// For each damaged text every call must answer ERROR_BADDB, TRegistry must throw instead of
// reporting a missing key, the file must keep its exact bytes, and RegistryDamage must name the
// bad line, counted from 1.
TEST_F(RegistryTest, DamagedFileIsRefusedWithItsLineAndNeverReplaced) {
  struct Case {
    std::string text;
    int line;
  } cases[] = {
      {"", 1},
      {"REGEDIT5\r\n", 1},
      {"REGEDIT4\r\n\r\n\"x\"=\"value before any key\"\r\n", 3},
      {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"ok\"=\"1\"\r\n\"bad\"=bogus:1\r\n", 4},
      {"REGEDIT4\r\n[HKEY_NOWHERE\\A]\r\n", 2},
      {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A\r\n", 2},
      {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"open=\"1\r\n", 3},
      {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"n\"=dword:123456789\r\n", 3},
      {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"b\"=hex:1,zz\r\n", 3},
      {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\ngarbage\r\n", 3},
      {"\xEF\xBB\xBFREGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n", 1},
      {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\" + std::string(256, 'k') + "]\r\n", 2},
  };
  for (const Case& c : cases) {
    Put(c.text);
    HKEY key = 0;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "A", 0, KEY_READ, &key), static_cast<LONG>(ERROR_BADDB));
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              static_cast<LONG>(ERROR_BADDB));
    EXPECT_FALSE(win::host::SetKeyDeletable(HKEY_LOCAL_MACHINE, "A", false));
    // The runtime library's class never takes the damage for a missing key.
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_THROW(reg.OpenKey("A", true), ERegistryException);
    EXPECT_THROW(reg.KeyExists("A"), ERegistryException);
    EXPECT_THROW(reg.DeleteKey("A"), ERegistryException);
    EXPECT_EQ(Contents(), c.text);
    std::string damage = win::host::RegistryDamage();
    EXPECT_NE(damage.find(", line " + std::to_string(c.line) + ":"), std::string::npos) << damage;
  }
  // A bare header is a valid empty registry: the key is absent and the damage report clears.
  Put("REGEDIT4\r\n");
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "A"));
  EXPECT_EQ(win::host::RegistryDamage(), "");
}

// With every write bit removed the save fails, and the create answers ERROR_ACCESS_DENIED instead
// of leaving the key only in memory.
TEST_F(RegistryTest, RefusedSaveAnswersItsErrorAndKeepsTheFile) {
  Create(HKEY_LOCAL_MACHINE, "Kept");
  std::string before = Contents();
  fs::permissions(File(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  HKEY key = 0;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            static_cast<LONG>(ERROR_ACCESS_DENIED));
  // The refused key is not found by a later open, and the file keeps its earlier bytes.
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "New"));
  EXPECT_EQ(Contents(), before);
}

// Two processes adding keys at the same moment: the lock held from load to save loses none.
TEST_F(RegistryTest, ConcurrentWritersInTwoProcessesLoseNothing) {
  // Created before the fork so both writers only add subkeys below a key that exists.
  Create(HKEY_LOCAL_MACHINE, "Shared");
  std::vector<pid_t> children;
  // Two children add 25 distinct subkeys each, with nothing ordering them, so any save made from a
  // stale load would drop the other's keys.
  for (int writer = 0; writer < 2; ++writer) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool ok = true;
      for (int i = 0; i < 25; ++i) {
        std::string path = "Shared\\W" + std::to_string(writer) + "_" + std::to_string(i);
        HKEY key = 0;
        // The && stops further creates after the first failure, and the child still exits with 1.
        ok = ok && RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                   nullptr) == ERROR_SUCCESS;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(status, 0);
  }
  // 2 writers × 25 keys gives 50 subkeys.
  EXPECT_EQ(Subkeys(HKEY_LOCAL_MACHINE, "Shared").size(), 50u);
}

// A key name the file cannot hold is refused before it reaches the file, so one bad name never
// makes the registry unreadable; names and depths up to the platform's limits go through.
TEST_F(RegistryTest, KeyNamesTheFileCannotHoldAreRefused) {
  // Builds a path of 512 levels "d\\d\\…\\d", the deepest the cases accept; one more level is
  // refused.
  std::string deepest;
  for (int level = 0; level < 512; ++level) deepest += (level ? "\\d" : "d");
  struct Case {
    std::string path;
    LONG result;
  } cases[] = {
      {"Bad\nName", ERROR_INVALID_PARAMETER},
      {"Bad\rName", ERROR_INVALID_PARAMETER},
      {"Parent\\" + std::string(256, 'n'), ERROR_INVALID_PARAMETER},
      {deepest + "\\tooDeep", ERROR_INVALID_PARAMETER},
      {"Parent\\" + std::string(255, 'n'), ERROR_SUCCESS},
      {"Parent\\" +
           [] {
             std::string name;
             for (int i = 0; i < 255; ++i) name += "\u00e9";  // 510 bytes here, 255 in the file
             return name;
           }(),
       ERROR_SUCCESS},
      {"Parent\\Ends]", ERROR_SUCCESS},
      // Characters outside Windows-1252 would be written as '?' and meet another key's name.
      {"Parent\\\u65e5\u672c", ERROR_INVALID_PARAMETER},
      {"Parent\\\u03a9mega", ERROR_INVALID_PARAMETER},
      {"Parent\\\u20acuro Gr\u00f6\u00dfe", ERROR_SUCCESS},
      {"Parent\\[Both]", ERROR_SUCCESS},
      {deepest, ERROR_SUCCESS},
  };
  // Each case goes through the raw call and through TRegistry::OpenKey with create set, and both
  // must agree on whether the name is accepted.
  for (const Case& c : cases) {
    HKEY key = 0;
    EXPECT_EQ(
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        c.result)
        << c.path.substr(0, 40);
    RegCloseKey(key);
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(reg.OpenKey(c.path, true), c.result == ERROR_SUCCESS);
  }
  // Every program still reads the file, and every accepted key comes back from it.
  reg::Tree tree;
  int line = 0;
  std::string fault;
  // The file is converted from Windows-1252 to UTF-8 and parsed again; on failure Parse fills in
  // the line and the reason.
  ASSERT_TRUE(reg::Parse(win::host::Cp1252ToUtf8(Contents()), tree, line, fault)) << line << ": " << fault;
  for (const Case& c : cases) {
    std::vector<std::string> path;
    // Splits the path at backslashes; the last piece is taken when find answers npos, e.g.
    // "Parent\\Ends]" gives {"Parent", "Ends]"}.
    for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
      end = c.path.find('\\', start);
      path.push_back(c.path.substr(start, end - start));
    }
    // A refused path must be missing from the parsed tree and an accepted one present.
    EXPECT_EQ(tree.Find(reg::Root::LocalMachine, path) != nullptr, c.result == ERROR_SUCCESS) << c.path.substr(0, 40);
  }
  // No refused "Bad" name reached the file in any form.
  EXPECT_EQ(Contents().find("Bad"), std::string::npos);
}

TEST_F(RegistryTest, HandlesDeleteOnlyNamedSubkeysAndNeverOutliveTheirKey) {
  Create(HKEY_LOCAL_MACHINE, "Parent\\Child");
  HKEY parent = 0;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Parent", 0, KEY_READ, &parent), ERROR_SUCCESS);
  // Without a subkey name nothing goes; an empty name names the handle's own key (below), but
  // never a root.
  EXPECT_EQ(RegDeleteKeyA(parent, nullptr), ERROR_INVALID_PARAMETER);
  // An empty subkey name on any of the three roots is refused, and the key below stays.
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT}) {
    EXPECT_EQ(RegDeleteKeyA(root, ""), ERROR_ACCESS_DENIED);
  }
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Parent\\Child"));
  // A key opened for reading can have subkeys created below it.
  HKEY made = 0;
  // Creating below a key opened only for reading succeeds.
  EXPECT_EQ(RegCreateKeyExA(parent, "Made", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Parent\\Made"));
  RegCloseKey(made);

  HKEY child = 0;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Parent\\Child", 0, KEY_ALL_ACCESS, &child), ERROR_SUCCESS);
  // Another process changing the file leaves the handle on its key.
  pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    HKEY other = 0;
    ::_exit(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Elsewhere", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &other, nullptr) ==
                    ERROR_SUCCESS
                ? 0
                : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  ASSERT_EQ(status, 0);
  const BYTE one[] = "1";
  EXPECT_EQ(RegSetValueExA(child, "Before", 0, REG_SZ, one, 2), ERROR_SUCCESS);

  // Deleted, the key stays deleted for the handle, also once a key of the same name is back.
  ASSERT_EQ(RegDeleteKeyA(parent, "Child"), ERROR_SUCCESS);
  // After the delete the handle answers ERROR_KEY_DELETED to sets, queries and creates, even once
  // a key of the same name exists again.
  EXPECT_EQ(RegSetValueExA(child, "After", 0, REG_SZ, one, 2), ERROR_KEY_DELETED);
  Create(HKEY_LOCAL_MACHINE, "Parent\\Child");
  EXPECT_EQ(RegSetValueExA(child, "After", 0, REG_SZ, one, 2), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueExA(child, "Before", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCreateKeyExA(child, "Below", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr), ERROR_KEY_DELETED);
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // The recreated key is empty: neither "Before" nor the refused "After" carried over to it.
  ASSERT_TRUE(reg.OpenKeyReadOnly("Parent\\Child"));
  EXPECT_TRUE(reg.GetValueNames().empty());
  EXPECT_TRUE(reg.GetKeyNames().empty());
  RegCloseKey(child);

  // An empty name deletes the key the handle names, with everything below it.
  EXPECT_EQ(RegDeleteKeyA(parent, ""), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Parent"));
  // Deleting through the empty name also ends the parent handle's own key.
  EXPECT_EQ(RegQueryValueExA(parent, "After", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  RegCloseKey(parent);
}

// Value names up to 255 bytes are accepted, 256 are refused, as are line breaks and characters
// Windows-1252 cannot hold; "Größe €" fits that code page.
TEST_F(RegistryTest, ValueNamesTheFileCannotHoldAreRefused) {
  Create(HKEY_LOCAL_MACHINE, "Values");
  HKEY key = 0;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Values", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  const struct {
    std::string name;
    LONG result;
  } cases[] = {
      {"", ERROR_SUCCESS},  // the key's default value
      {"Plain", ERROR_SUCCESS},
      {"Gr\u00f6\u00dfe \u20ac", ERROR_SUCCESS},
      {std::string(255, 'v'), ERROR_SUCCESS},
      {std::string(256, 'w'), ERROR_INVALID_PARAMETER},
      {"Line\nBreak", ERROR_INVALID_PARAMETER},
      {"Carriage\rReturn", ERROR_INVALID_PARAMETER},
      // Both would be written as "??" and come back as one value.
      {"\u65e5\u672c", ERROR_INVALID_PARAMETER},
      {"\u03a9\u03a9", ERROR_INVALID_PARAMETER},
  };
  const BYTE one[] = "1";
  // Collects the accepted names in insertion order, the order expected back from the file.
  std::vector<std::string> accepted;
  for (const auto& c : cases) {
    EXPECT_EQ(RegSetValueExA(key, c.name.c_str(), 0, REG_SZ, one, 2), c.result) << c.name.substr(0, 40);
    if (c.result == ERROR_SUCCESS) accepted.push_back(c.name);
  }
  RegCloseKey(key);
  // Every accepted value comes back from the file under its own name, and nothing else does.
  reg::Tree tree;
  int line = 0;
  std::string fault;
  ASSERT_TRUE(reg::Parse(win::host::Cp1252ToUtf8(Contents()), tree, line, fault)) << line << ": " << fault;
  // Reads the stored names from the reparsed file; extra or missing names make the lists differ.
  const reg::Key* values = tree.Find(reg::Root::LocalMachine, {"Values"});
  ASSERT_NE(values, nullptr);
  std::vector<std::string> stored;
  for (const reg::Value& value : values->values) stored.push_back(value.name);
  EXPECT_EQ(stored, accepted);
}

// A registry file that is a link leading nowhere is unreadable, as a damaged one is: taken for an
// empty registry, the next write would replace the link with a registry of one key.
TEST_F(RegistryTest, ARegistryFileThatIsADanglingLinkIsRefused) {
  // The link's target is never created, so the registry file is a dangling link.
  const fs::path target = host.Root() / "elsewhere.reg";
  fs::create_symlink(target, File());
  HKEY key = 0;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Made", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            static_cast<LONG>(ERROR_BADDB));
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Made", 0, KEY_READ, &key), static_cast<LONG>(ERROR_BADDB));
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_THROW(reg.OpenKey("Made", true), ERegistryException);
  // The link is left as it was and no file appeared at its target: nothing was written through it
  // or over it.
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_FALSE(fs::exists(target));
}

// A registry file that is a FIFO is unreadable, which every call reports at once: reading it
// would wait for a writer for ever.
TEST_F(RegistryTest, RegistryFileThatIsNoRegularFileIsRefusedAtOnce) {
  // The child runs the open with a ten-second limit, so an open that blocks on the FIFO ends as a
  // timeout instead of hanging the test run.
  ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
  int end = zelto::test::RunInChild(
      [] {
        HKEY key = 0;
        return RegOpenKeyExA(HKEY_LOCAL_MACHINE, "A", 0, KEY_READ, &key) == static_cast<LONG>(ERROR_BADDB) ? 0 : 1;
      },
      std::chrono::seconds(10));
  // The failure message describes how the child ended, e.g. killed at the limit.
  EXPECT_EQ(end, 0) << zelto::test::DescribeChildEnd(end);
}

}  // namespace
