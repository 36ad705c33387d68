#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/win/exceptions.h"
#include "host/win/paths.h"
#include "host/win/profile.h"
#include "support/file_replacements.h"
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

// A window's section holds hundreds of keys, which reads look up through a table: the table must
// answer as a scan of the lines would, also after keys come and go within one session.
TEST_F(ProfileTest, LongSectionsReadAsShortOnesAlsoAfterChanges) {
  std::string text = "[Window]\r\n";
  for (int i = 0; i < 100; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  text += "key7=duplicate\r\n\xC4rger=umlaut\r\n";  // the file holds Windows-1252
  Put(text);
  win::TIniFile ini("test.ini");
  ini.DeleteKey("Window", "key9");
  ini.WriteString("Window", "Added", "new");  // joins the table the lookup before it built
  ini.WriteString("Window", "KEY5", "changed");
  struct Case {
    const char* key;
    std::string value;
  } cases[] = {
      {"KEY99", "99"},
      {"key7", "7"},                // the first of two keys
      {"\xC3\xA4RGER", "umlaut"},  // folded as Windows folds its letters
      {"Added", "new"},             // written in this session
      {"Key5", "changed"},
      {"Key9", "<default>"},        // erased in this session
      {"Key100", "<default>"},
  };
  for (const Case& c : cases) EXPECT_EQ(ini.ReadString("Window", c.key, "<default>"), c.value) << c.key;
  ini.UpdateFile();
  for (const Case& c : cases) EXPECT_EQ(Get("Window", c.key), c.value) << c.key;
}

// A file written or edited elsewhere reads as the original platform reads it.
TEST_F(ProfileTest, FilesWrittenElsewhereReadAsThePlatformReadsThem) {
  Put("[  Spaced Name ]\r\n"
      "double = \" two  blanks \" \r\n"
      "single='quoted'\r\n"
      "mixed=\"open'\r\n"
      "lone=\"\r\n"
      "inner=a \"b\" c\r\n"
      "twice=\"\"x\"\"\r\n"
      "number=\"42\"\r\n"
      "word=abc\r\n"
      "cr1=1\rcr2=2\r[CR Section]\rk=v\r\n");
  struct Case {
    const char* section;
    const char* key;
    std::string value;
  } cases[] = {
      {"Spaced Name", "double", " two  blanks "},  // one pair of quotes goes, the blanks in them stay
      {" spaced name  ", "single", "quoted"},
      {"Spaced Name", "mixed", "\"open'"},
      {"Spaced Name", "lone", "\""},
      {"Spaced Name", "inner", "a \"b\" c"},
      {"Spaced Name", "twice", "\"x\""},
      {"Spaced Name", "cr2", "2"},  // a lone carriage return ends a line
      {"CR Section", "k", "v"},
  };
  win::TIniFile ini("test.ini");
  for (const Case& c : cases) {
    EXPECT_EQ(Get(c.section, c.key), c.value) << c.key;
    EXPECT_EQ(ini.ReadString(c.section, c.key, ""), c.value) << c.key;
  }
  EXPECT_EQ(List(nullptr), (std::vector<std::string>{"Spaced Name", "CR Section"}));
  // A value without leading digits is 0 to the profile call, but the default to TIniFile, whose
  // conversion wants a whole number.
  EXPECT_EQ(win::GetPrivateProfileIntA("Spaced Name", "number", 7, "test.ini"), 42u);
  EXPECT_EQ(win::GetPrivateProfileIntA("Spaced Name", "word", 7, "test.ini"), 0u);
  EXPECT_EQ(ini.ReadInteger("Spaced Name", "number", -99), 42);
  EXPECT_EQ(ini.ReadInteger("Spaced Name", "word", -99), -99);
  // A default loses its trailing blanks, not its leading ones.
  char buffer[32];
  win::GetPrivateProfileStringA("Spaced Name", "missing", " default \t ", buffer, sizeof buffer, "test.ini");
  EXPECT_STREQ(buffer, " default");
  EXPECT_EQ(ini.ReadString("Spaced Name", "missing", " default  "), " default");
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
      {"upper", 31, 0},      {"dollar", 16, 0},                       {"trail", -99, 12},
      {"text", -99, 0},      {"empty", -99, 7},                       {"huge", -99, 1215752191},
      {"full", -1, 0},       {"missing", -99, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.ReadInteger("S", c.key, -99), c.iniValue) << c.key;
    EXPECT_EQ(win::GetPrivateProfileIntA("S", c.key, 7, "test.ini"), c.apiValue) << c.key;
  }
  EXPECT_TRUE(ini.ReadBool("S", "hex", false));
  EXPECT_FALSE(ini.ReadBool("S", "empty", false));
}

TEST_F(ProfileTest, IniFileKeepsItsChangesUntilUpdateFileAndMakesThemOnTheCurrentFile) {
  Put("[S]\r\na=1\r\n");
  win::TIniFile ini("test.ini");
  ASSERT_TRUE(win::WritePrivateProfileStringA("S", "b", "2", "test.ini"));
  EXPECT_FALSE(ini.ValueExists("S", "b"));  // read once, when made
  ini.WriteInteger("S", "c", 3);
  ini.WriteBool("T", "on", true);
  ini.DeleteKey("S", "a");
  // Reads see the object's own changes; the file has none of them yet.
  EXPECT_EQ(ini.ReadString("s", "C", ""), "3");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"S", "T"}));
  EXPECT_EQ(ini.ReadSection("S"), (std::vector<std::string>{"c"}));
  EXPECT_EQ(Contents(), "[S]\r\na=1\r\nb=2\r\n");

  ini.UpdateFile();
  // Made on the file as the other writer left it, and the copy follows the file.
  EXPECT_EQ(Contents(), "[S]\r\nb=2\r\nc=3\r\n\r\n[T]\r\non=1\r\n");
  EXPECT_EQ(ini.ReadString("s", "B", ""), "2");
  ini.EraseSection("s");
  EXPECT_FALSE(ini.SectionExists("S"));
  ini.UpdateFile();
  EXPECT_EQ(Contents(), "[T]\r\non=1\r\n");
}

// Replacements counted through the file system's notifications.
TEST_F(ProfileTest, IniFileWritesItsChangesInOneReplaceAndThePlainCallsWriteThrough) {
  Put("[Old]\r\nk=1\r\n", "Zeltomix.ini");
  zelto::test::FileReplacements replacements(File("Zeltomix.ini"));
  {
    win::TIniFile ini("Zeltomix.ini");
    for (int k = 0; k < 200; ++k) ini.WriteInteger("Analog Inputs Studio", "Slider" + std::to_string(k), k);
    ini.EraseSection("Old");
    ini.DeleteKey("Analog Inputs Studio", "Slider0");
    EXPECT_EQ(replacements.Take(), 0);
    ini.UpdateFile();
    EXPECT_EQ(replacements.Take(), 1);
    ini.UpdateFile();  // nothing left to write
    for (int k = 1; k < 200; ++k) ini.WriteInteger("Analog Inputs Studio", "Slider" + std::to_string(k), k);
    ini.UpdateFile();  // the same values: nothing changes
    EXPECT_EQ(replacements.Take(), 0);
    ini.WriteInteger("Analog Inputs Studio", "Slider1", -1);
  }  // closing writes what was not written yet
  EXPECT_EQ(replacements.Take(), 1);
  win::TIniFile ini("Zeltomix.ini");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Analog Inputs Studio"}));
  EXPECT_EQ(ini.ReadSection("Analog Inputs Studio").size(), 199u);
  EXPECT_EQ(ini.ReadInteger("Analog Inputs Studio", "Slider1", 0), -1);

  for (const char* value : {"1", "2", "3"}) {
    ASSERT_TRUE(win::WritePrivateProfileStringA("Zelto", "Top", value, "Zeltomix.ini"));
  }
  EXPECT_EQ(replacements.Take(), 3);
}

TEST_F(ProfileTest, AnExceptionEndingTheWorkDropsTheUnwrittenChanges) {
  Put("[S]\r\na=1\r\n");
  try {
    win::TIniFile ini("test.ini");
    ini.WriteInteger("S", "a", 2);
    ini.EraseSection("S");
    throw win::EAbort();
  } catch (const win::EAbort&) {
  }
  EXPECT_EQ(Contents(), "[S]\r\na=1\r\n");
}

// Another writer changed the file in place to the same size and put its time stamp back: only
// the content tells. The object's changes are made again, in their order, on what is there now.
TEST_F(ProfileTest, ChangesAreMadeOnAFileThatAnotherWriterChangedWithoutATrace) {
  Put("[S]\r\na=1\r\n[T]\r\nx=1\r\n");
  struct stat before {};
  ASSERT_EQ(::stat(File().c_str(), &before), 0);
  win::TIniFile ini("test.ini");
  ini.EraseSection("S");
  ini.WriteString("S", "b", "new");
  ini.WriteString("T", "y", "2");

  Put("[S]\r\na=2\r\n[T]\r\nx=2\r\n");
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, File().c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(::stat(File().c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(after.st_size, before.st_size);

  ini.UpdateFile();
  EXPECT_EQ(Contents(), "[T]\r\nx=2\r\ny=2\r\n\r\n[S]\r\nb=new\r\n");
  EXPECT_EQ(ini.ReadString("T", "x", ""), "2");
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
  ini.UpdateFile();
  EXPECT_EQ(Contents(), "[Analog Inputs live  [Injected]]\r\nk=v x=y\r\n");
}

// A write that the file system refuses answers failure (the plain call) or raises the write
// error naming the file (UpdateFile), and leaves the file byte for byte as it was, with no
// temporary file beside it. The full disk is stood in for by a file size limit that makes the
// write fail part way; the small file system of ProfileWritersTest is the real thing.
TEST_F(ProfileTest, RefusedWritesLeaveTheFileAsItWas) {
  const std::string original = "[Zelto]\r\nTop=1\r\n";
  const std::string big(1000, 'x');  // more than the file size limit lets through
  rlimit unlimited{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
  auto fileSizeLimit = [&](rlim_t bytes) {
    rlimit limit = unlimited;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct Case {
    const char* what;
    const char* file;  // as the program names it
    std::function<void()> refuse, allow;
    win::DWORD error;
  } cases[] = {
      {"read-only file", "Zeltomix.ini", [&] { MakeReadOnly(File("Zeltomix.ini")); },
       [&] { fs::permissions(File("Zeltomix.ini"), fs::perms::owner_write, fs::perm_options::add); },
       win::ERROR_ACCESS_DENIED},
      {"read-only folder", "Zeltomix.ini", [&] { MakeReadOnly(host.WindowsDir()); },
       [&] { fs::permissions(host.WindowsDir(), fs::perms::owner_write, fs::perm_options::add); },
       win::ERROR_ACCESS_DENIED},
      {"full disk", "Zeltomix.ini", [&] { fileSizeLimit(64); }, [&] { fileSizeLimit(unlimited.rlim_cur); },
       win::ERROR_DISK_FULL},
      {"missing folder", "C:\\WINDOWS\\Gone\\Zeltomix.ini", [] {}, [] {}, win::ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    Put(original, "Zeltomix.ini");
    win::TIniFile ini(c.file);
    ini.WriteString("Analog Inputs", "Big", big);
    ini.EraseSection("Zelto");
    ini.WriteInteger("Analog Inputs", "Top", 2);
    c.refuse();
    std::string message;
    try {
      ini.UpdateFile();
    } catch (const win::EIniFileException& e) {
      message = e.Message();
    }
    const bool written = win::WritePrivateProfileStringA("Zelto", "Big", big.c_str(), c.file);
    const win::DWORD error = win::GetLastError();
    c.allow();
    EXPECT_EQ(message, std::string("nach ") + c.file + " kann nicht geschrieben werden") << c.what;
    EXPECT_FALSE(written) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(Contents("Zeltomix.ini"), original) << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(host.WindowsDir()), fs::directory_iterator()), 3)
        << c.what;  // + SYSTEM, INF
    // The changes are gone: the object answers the file again.
    EXPECT_EQ(ini.ReadInteger("Analog Inputs", "Top", 0), 0) << c.what;
    EXPECT_EQ(ini.ReadInteger("Zelto", "Top", 0), static_cast<int>(win::GetPrivateProfileIntA("Zelto", "Top", 0, c.file)))
        << c.what;
  }
  ::signal(SIGXFSZ, oldHandler);
}

}  // namespace
