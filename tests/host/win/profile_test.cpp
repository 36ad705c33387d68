#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/win/exceptions.h"
#include "host/win/paths.h"
#include "host/win/profile.h"
#include "support/temp_host.h"

namespace fs = std::filesystem;

namespace {

class ProfileTest : public zelto::test::HostTest {
 protected:
  void SetUp() override { win::host::HostRoot(); }

  fs::path File(const char* name = "test.ini") const { return host.WindowsDir() / name; }
  void Put(const std::string& bytes, const char* name = "test.ini") {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }
  std::string Contents(const char* name = "test.ini") const {
    std::ifstream in(File(name), std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static std::string Get(const char* section, const char* key, const char* file = "test.ini") {
    char buffer[256];
    win::GetPrivateProfileStringA(section, key, "<default>", buffer, sizeof buffer, file);
    return buffer;
  }
  static std::vector<std::string> List(const char* section, const char* file = "test.ini") {
    char buffer[256];
    win::DWORD length = win::GetPrivateProfileStringA(section, nullptr, "", buffer, sizeof buffer, file);
    std::vector<std::string> names;
    for (const char* p = buffer; p < buffer + length; p += names.back().size() + 1) names.emplace_back(p);
    return names;
  }
  void MakeReadOnly(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
};

// A file as it is found on old systems: comments, garbage, duplicates, a very long line, mixed
// line ends and no break after the last line.
const std::string kMessyFile =
    "; settings of the mixer\r\n"
    "stray=before any section\r\n"
    "[Analog Inputs]\r\n"
    "chkPeakMeter=1\r\n"
    "this line is garbage\n"
    "  Top = 120  \r\n"
    "chkPeakMeter=0\r\n"
    "=no key\r\n"
    "Long=" + std::string(100000, 'x') + "\r\n"
    "[zelto]\n"
    "Left=5\n"
    "[ANALOG INPUTS]\r\n"
    "Top=999\r\n"
    "Width=640\r\n"
    "[Sound]\r\n"
    "Last=no break";

TEST_F(ProfileTest, MessyFilesReadWithTheFirstMatchWinning) {
  Put(kMessyFile);
  struct Case {
    const char* section;
    const char* key;
    std::string value;
  } cases[] = {
      {"analog inputs", "CHKPEAKMETER", "1"},  // the first of two keys
      {"Analog Inputs", "top", "120"},         // blanks around name and value do not count
      {"Analog Inputs", "Width", "<default>"},  // only the first section of a name is read
      {"Zelto", "left", "5"},
      {"Sound", "Last", "no break"},
      {"Analog Inputs", "this line is garbage", "<default>"},
      {"", "stray", "<default>"},
      {"Missing", "Top", "<default>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key), c.value) << c.section << "/" << c.key;
  EXPECT_EQ(List(nullptr), (std::vector<std::string>{"Analog Inputs", "zelto", "Sound"}));
  EXPECT_EQ(List("ANALOG inputs"), (std::vector<std::string>{"chkPeakMeter", "Top", "Long"}));
  win::TIniFile ini("test.ini");
  EXPECT_EQ(ini.ReadString("Analog Inputs", "Long", "").size(), 2047u);
}

TEST_F(ProfileTest, WritesKeepEverythingElseInPlace) {
  Put(kMessyFile);
  ASSERT_TRUE(win::WritePrivateProfileStringA("ANALOG INPUTS", "top", "7", "test.ini"));
  ASSERT_TRUE(win::WritePrivateProfileStringA("Zelto", "Hints", "1", "test.ini"));
  ASSERT_TRUE(win::WritePrivateProfileStringA("New Section", "Key", "v", "test.ini"));
  std::string expected = kMessyFile;
  for (std::size_t at; (at = expected.find("\r\n")) != std::string::npos;) expected.replace(at, 2, "\n");
  expected.replace(expected.find("  Top = 120  "), 13, "Top=7");
  expected.replace(expected.find("Left=5\n"), 7, "Left=5\nHints=1\n");
  expected += "\n\n[New Section]\nKey=v\n";
  for (std::size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; at += 2) expected.replace(at, 1, "\r\n");
  EXPECT_EQ(Contents(), expected);
}

TEST_F(ProfileTest, DeleteKeyAndEraseSectionRemoveEveryCopy) {
  Put("[A]\r\nk=1\r\nother=2\r\nK=3\r\n\r\n[B]\r\nk=4\r\n\r\n[a]\r\nk=5\r\n");
  ASSERT_TRUE(win::WritePrivateProfileStringA("a", "K", nullptr, "test.ini"));
  EXPECT_EQ(Contents(), "[A]\r\nother=2\r\n\r\n[B]\r\nk=4\r\n\r\n[a]\r\n");
  ASSERT_TRUE(win::WritePrivateProfileStringA("A", nullptr, nullptr, "test.ini"));
  EXPECT_EQ(Contents(), "[B]\r\nk=4\r\n\r\n");
  EXPECT_EQ(Get("A", "other"), "<default>");
  // Deleting what is not there changes nothing and creates no file.
  EXPECT_TRUE(win::WritePrivateProfileStringA("X", "k", nullptr, "absent.ini"));
  EXPECT_FALSE(fs::exists(File("absent.ini")));
}

TEST_F(ProfileTest, FirstWriteCreatesTheFileInTheWindowsDirectory) {
  ASSERT_TRUE(win::WritePrivateProfileStringA("Zelto", "Top", "10", "Zeltomix.ini"));
  ASSERT_TRUE(win::WritePrivateProfileStringA("Analog Inputs", "Top", "20", "ZELTOMIX.INI"));
  ASSERT_TRUE(win::WritePrivateProfileStringA("zelto", "Left", "30", "C:\\WINDOWS\\zeltomix.ini"));
  EXPECT_EQ(Contents("Zeltomix.ini"), "[Zelto]\r\nTop=10\r\nLeft=30\r\n\r\n[Analog Inputs]\r\nTop=20\r\n");
}

TEST_F(ProfileTest, TextIsWindows1252OnDiskAndUtf8InMemory) {
  ASSERT_TRUE(win::WritePrivateProfileStringA("Übung", "Lautstärke", "Größe €", "test.ini"));
  EXPECT_EQ(Contents(), "[\xDC" "bung]\r\nLautst\xE4rke=Gr\xF6\xDF" "e \x80\r\n");
  EXPECT_EQ(Get("übung", "LAUTSTÄRKE"), "Größe €");
}

TEST_F(ProfileTest, ReadsAreCutToTheBufferWithoutSplittingACharacter) {
  Put("[S]\r\nk=abcäöü\r\n[T]\r\n[Uvw]\r\n");
  char buffer[8];
  EXPECT_EQ(win::GetPrivateProfileStringA("S", "k", "", buffer, 5, "test.ini"), 3u);
  EXPECT_STREQ(buffer, "abc");  // "ä" takes two bytes and would not fit
  EXPECT_EQ(win::GetPrivateProfileStringA("S", "missing", nullptr, buffer, sizeof buffer, "test.ini"), 0u);
  EXPECT_STREQ(buffer, "");
  // A list that does not fit ends in two zeros and answers size - 2.
  EXPECT_EQ(win::GetPrivateProfileStringA(nullptr, nullptr, "", buffer, 6, "test.ini"), 4u);
  EXPECT_EQ(std::string(buffer, 6), std::string("S\0T\0\0\0", 6));
}

TEST_F(ProfileTest, IntegersReadTheWayEachInterfaceReadsThem) {
  Put("[S]\r\ndec=42\r\nneg=-5\r\nhex=0x20\r\nupper=0X1f\r\ndollar=$10\r\ntrail=12abc\r\n"
      "text=abc\r\nempty=\r\nhuge=99999999999\r\nfull=$FFFFFFFF\r\n");
  win::TIniFile ini("test.ini");
  struct Case {
    const char* key;
    std::int32_t iniValue;  // TIniFile.ReadInteger, default -99
    win::UINT apiValue;     // GetPrivateProfileIntA, default 7
  } cases[] = {
      {"dec", 42, 42},       {"neg", -5, static_cast<win::UINT>(-5)}, {"hex", 32, 0},
      {"upper", 31, 0},      {"dollar", 16, 7},                       {"trail", -99, 12},
      {"text", -99, 7},      {"empty", -99, 7},                       {"huge", -99, 1215752191},
      {"full", -1, 7},       {"missing", -99, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.ReadInteger("S", c.key, -99), c.iniValue) << c.key;
    EXPECT_EQ(win::GetPrivateProfileIntA("S", c.key, 7, "test.ini"), c.apiValue) << c.key;
  }
  EXPECT_TRUE(ini.ReadBool("S", "hex", false));
  EXPECT_FALSE(ini.ReadBool("S", "empty", false));
}

TEST_F(ProfileTest, IniFileAnswersFromItsCopyAndWritesOntoTheCurrentFile) {
  Put("[S]\r\na=1\r\n");
  win::TIniFile ini("test.ini");
  ASSERT_TRUE(win::WritePrivateProfileStringA("S", "b", "2", "test.ini"));
  EXPECT_FALSE(ini.ValueExists("S", "b"));  // parsed once, when made
  ini.WriteInteger("S", "c", 3);
  // The write went onto the file as another writer left it, and the copy follows it.
  EXPECT_EQ(Contents(), "[S]\r\na=1\r\nb=2\r\nc=3\r\n");
  EXPECT_EQ(ini.ReadString("s", "B", ""), "2");
  ini.WriteBool("T", "on", true);
  ini.DeleteKey("S", "a");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"S", "T"}));
  EXPECT_EQ(ini.ReadSection("S"), (std::vector<std::string>{"b", "c"}));
  ini.EraseSection("s");
  EXPECT_FALSE(ini.SectionExists("S"));
  EXPECT_EQ(Contents(), "[T]\r\non=1\r\n");
}

TEST_F(ProfileTest, SectionWithoutKeysDoesNotExistForTheIniFile) {
  Put("[Empty]\r\n; only a comment\r\n[Full]\r\nk=1\r\n");
  win::TIniFile ini("test.ini");
  EXPECT_FALSE(ini.SectionExists("Empty"));
  EXPECT_TRUE(ini.SectionExists("FULL"));
}

TEST_F(ProfileTest, LineBreaksInNamesCannotAddSectionsOrKeys) {
  win::TIniFile ini("test.ini");
  ini.WriteString("Analog Inputs live\r\n[Injected]", "k", "v\nx=y");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Analog Inputs live  [Injected]"}));
  EXPECT_EQ(ini.ReadString("Analog Inputs live\r\n[Injected]", "k", ""), "v x=y");
  EXPECT_EQ(Contents(), "[Analog Inputs live  [Injected]]\r\nk=v x=y\r\n");
}

// A write that the file system refuses answers failure and leaves the old file as it was.
TEST_F(ProfileTest, RefusedWritesLeaveTheOldFileIntact) {
  const std::string original = "[Zelto]\r\nTop=1\r\n";
  Put(original, "Zeltomix.ini");
  MakeReadOnly(File("Zeltomix.ini"));
  EXPECT_FALSE(win::WritePrivateProfileStringA("Zelto", "Top", "2", "Zeltomix.ini"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  EXPECT_FALSE(win::WritePrivateProfileStringA("Zelto", nullptr, nullptr, "Zeltomix.ini"));
  win::TIniFile ini("Zeltomix.ini");
  try {
    ini.WriteInteger("Zelto", "Top", 2);
    ADD_FAILURE() << "no exception";
  } catch (const win::EIniFileException& e) {
    EXPECT_EQ(e.Message(), "nach Zeltomix.ini kann nicht geschrieben werden");
  }
  EXPECT_THROW(ini.EraseSection("Zelto"), win::EIniFileException);
  ini.DeleteKey("Zelto", "Top");  // passed over, as the runtime library does
  EXPECT_EQ(ini.ReadInteger("Zelto", "Top", 0), 1);
  EXPECT_EQ(Contents("Zeltomix.ini"), original);
}

TEST_F(ProfileTest, RefusedWriteInAnUnwritableFolderKeepsEarlierWrites) {
  win::TIniFile ini("Zeltomix.ini");
  ini.WriteInteger("Zelto", "Top", 1);
  MakeReadOnly(host.WindowsDir());
  EXPECT_THROW(ini.WriteInteger("Zelto", "Left", 2), win::EIniFileException);
  fs::permissions(host.WindowsDir(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(Contents("Zeltomix.ini"), "[Zelto]\r\nTop=1\r\n");
  EXPECT_FALSE(ini.ValueExists("Zelto", "Left"));
}

// A full disk, stood in for by a file size limit: the write fails part way and the file stays.
TEST_F(ProfileTest, FullDiskLeavesTheOldFileIntact) {
  const std::string original = "[Zelto]\r\nTop=1\r\n";
  Put(original);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool written = win::WritePrivateProfileStringA("Zelto", "Big", std::string(1000, 'x').c_str(), "test.ini");
  win::DWORD error = win::GetLastError();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, win::ERROR_DISK_FULL);
  EXPECT_EQ(Contents(), original);
  EXPECT_EQ(std::distance(fs::directory_iterator(host.WindowsDir()), fs::directory_iterator()), 3);  // + SYSTEM, INF
}

}  // namespace
