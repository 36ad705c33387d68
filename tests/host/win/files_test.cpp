/*
 * Exercises the host's emulation of Win32 file calls over a temporary host tree. Windows-style
 * paths such as C:\WINDOWS\SYSTEM resolve to files under the host root without regard to letter
 * case. Attributes come from the file kind, a leading dot and the owner write bit, and failures
 * are reported through SetLastError and GetLastError. FilesTest builds fixtures directly on the
 * host side with Put and MakeReadOnly, then drives the win:: functions and checks both their
 * answers and the resulting host files. Other tests cover wildcard search, line reading with
 * Windows-1252 conversion, atomic writes and their leftover cleanup, file copying, and the
 * code-page helpers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/win/exceptions.h"
#include "host/win/files.h"
#include "host/win/paths.h"
#include "support/child_process.h"
#include "support/temp_host.h"

namespace fs = std::filesystem;

namespace {

class FilesTest : public zelto::test::HostTest {
 protected:
  // Calls HostRoot before each test so its setup happens before any fixture path is written or
  // looked up.
  void SetUp() override { win::host::HostRoot(); }

  // Creates any missing parent folders and writes the bytes in binary mode; the default content is
  // a single "x". It returns the path so calls can be chained into MakeReadOnly or a lock.
  fs::path Put(const fs::path& hostPath, const std::string& bytes = "x") {
    fs::create_directories(hostPath.parent_path());
    std::ofstream(hostPath, std::ios::binary) << bytes;
    return hostPath;
  }
  // Reads the whole file as raw bytes; a missing file yields an empty string.
  static std::string Contents(const fs::path& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Clears all three write bits. The tests below show that the owner write bit alone decides the
  // READONLY attribute.
  static void MakeReadOnly(const fs::path& hostPath) {
    fs::permissions(hostPath, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
};

// PLAIN.DLL shows that lookup ignores case, a leading dot gives HIDDEN, and a missing file yields
// FILE_NOT_FOUND. A missing parent folder yields PATH_NOT_FOUND instead.
TEST_F(FilesTest, AttributesFollowTheFileKindAndItsWriteBit) {
  Put(host.SystemDir() / "plain.dll");
  MakeReadOnly(Put(host.SystemDir() / "locked.dll"));
  Put(host.SystemDir() / ".hidden");
  struct Case {
    const char* path;
    win::DWORD attributes;
    win::DWORD error;
  } cases[] = {
      {"C:\\WINDOWS\\SYSTEM\\PLAIN.DLL", win::FILE_ATTRIBUTE_ARCHIVE, 0},
      {"C:\\WINDOWS\\SYSTEM\\locked.dll", win::FILE_ATTRIBUTE_ARCHIVE | win::FILE_ATTRIBUTE_READONLY, 0},
      {"C:\\WINDOWS\\SYSTEM\\.hidden", win::FILE_ATTRIBUTE_ARCHIVE | win::FILE_ATTRIBUTE_HIDDEN, 0},
      {"C:\\WINDOWS\\system", win::FILE_ATTRIBUTE_DIRECTORY, 0},
      {"C:\\WINDOWS\\SYSTEM\\missing.dll", win::INVALID_FILE_ATTRIBUTES, win::ERROR_FILE_NOT_FOUND},
      {"C:\\WINDOWS\\NOWHERE\\missing.dll", win::INVALID_FILE_ATTRIBUTES, win::ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // The last error is reset before each call so that a success leaving it untouched reads as 0
    // rather than the previous case's error.
    win::SetLastError(0);
    EXPECT_EQ(win::GetFileAttributesA(c.path), c.attributes) << c.path;
    EXPECT_EQ(win::GetLastError(), c.error) << c.path;
  }
  // FileExists is true only for a file, never a folder, while DirectoryExists accepts the folder.
  EXPECT_TRUE(win::FileExists("c:\\windows\\system\\plain.dll"));
  EXPECT_FALSE(win::FileExists("C:\\WINDOWS\\SYSTEM"));
  EXPECT_TRUE(win::DirectoryExists("C:\\WINDOWS\\SYSTEM"));
}

TEST_F(FilesTest, ReadOnlyAttributeIsTheOwnerWriteBit) {
  Put(host.SystemDir() / "a.dll");
  // Setting READONLY clears the owner write bit. Setting NORMAL restores it, so the attributes
  // read back as ARCHIVE alone.
  ASSERT_TRUE(win::SetFileAttributesA("C:\\WINDOWS\\SYSTEM\\a.dll", win::FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(fs::status(host.SystemDir() / "a.dll").permissions() & fs::perms::owner_write, fs::perms::none);
  ASSERT_TRUE(win::SetFileAttributesA("C:\\WINDOWS\\SYSTEM\\a.dll", win::FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(win::GetFileAttributesA("C:\\WINDOWS\\SYSTEM\\a.dll"), win::FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(FilesTest, DeleteRefusesReadOnlyFilesFoldersAndFilesInUse) {
  Put(host.SystemDir() / "plain.dll");
  MakeReadOnly(Put(host.SystemDir() / "locked.dll"));
  // Holding a FileInUseLock on the host file makes a delete through any spelling of its name fail
  // with a sharing violation.
  win::host::FileInUseLock inUse(Put(host.SystemDir() / "Zelto.VXD"));
  ASSERT_TRUE(inUse.Held());
  struct Case {
    const char* path;
    win::DWORD error;  // 0: deleted
  } cases[] = {
      {"C:\\WINDOWS\\SYSTEM\\Plain.dll", 0},
      {"C:\\WINDOWS\\SYSTEM\\locked.dll", win::ERROR_ACCESS_DENIED},
      {"C:\\WINDOWS\\SYSTEM\\zelto.vxd", win::ERROR_SHARING_VIOLATION},
      {"C:\\WINDOWS\\SYSTEM", win::ERROR_ACCESS_DENIED},
      {"C:\\WINDOWS\\SYSTEM\\missing.dll", win::ERROR_FILE_NOT_FOUND},
      {"C:\\NOWHERE\\missing.dll", win::ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    win::SetLastError(0);
    // An error of 0 in a case means the delete must succeed and leave the last error at 0.
    EXPECT_EQ(win::DeleteFileA(c.path), c.error ? win::FALSE : win::TRUE) << c.path;
    EXPECT_EQ(win::GetLastError(), c.error) << c.path;
  }
  // Only the plain file is gone; the read-only file and the locked file survive their failed
  // deletes.
  EXPECT_FALSE(fs::exists(host.SystemDir() / "plain.dll"));
  EXPECT_TRUE(fs::exists(host.SystemDir() / "locked.dll"));
  EXPECT_TRUE(fs::exists(host.SystemDir() / "Zelto.VXD"));
}

// Another process holds the driver file as a loaded module; the delete fails until it lets go.
TEST_F(FilesTest, FileHeldByAnotherProcessCannotBeDeletedUntilReleased) {
  fs::path driver = Put(host.SystemDir() / "Zelto.DRV");
  // The held pipe tells the parent whether the child took the lock. The release pipe keeps the
  // child, and so its lock, alive until the parent closes its write end.
  int held[2], release[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(release[1]);  // so that the parent's close (or exit) reads as the end
    win::host::FileInUseLock lock(driver);
    char byte = lock.Held() ? '1' : '0';
    (void)!::write(held[1], &byte, 1);
    (void)!::read(release[0], &byte, 1);  // until the parent says so, or exits
    ::_exit(0);
  }
  ::close(held[1]);  // a child that dies early reads as the end, not a hang
  ::close(release[0]);
  char byte = 0;
  // The parent reads the child's byte before deleting, so the lock is held by then; '1' confirms
  // the child obtained it.
  ASSERT_EQ(::read(held[0], &byte, 1), 1);
  ASSERT_EQ(byte, '1');
  // The lock taken in another process blocks the delete here, so the in-use state crosses
  // processes.
  EXPECT_FALSE(win::DeleteFile("C:\\WINDOWS\\SYSTEM\\Zelto.DRV"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(fs::exists(driver));
  ::close(release[1]);
  int status = 0;
  // Reaping the child guarantees its lock is gone before the second delete is tried.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(win::DeleteFile("C:\\WINDOWS\\SYSTEM\\Zelto.DRV"));
  EXPECT_FALSE(fs::exists(driver));
  ::close(held[0]);
}

// Collects every name while the result is 0, starting with FindFirst's. FindClose runs even when
// FindFirst failed. firstResult reports the first call's code, for example ERROR_FILE_NOT_FOUND
// together with an empty list.
std::vector<std::string> FindAll(std::string_view pattern, win::DWORD mask, int& firstResult) {
  std::vector<std::string> names;
  win::TSearchRec rec;
  firstResult = win::FindFirst(pattern, mask, rec);
  for (int result = firstResult; result == 0; result = win::FindNext(rec)) names.push_back(rec.Name);
  win::FindClose(rec);
  return names;
}

// The expected lists compare in order, so results must come in case-insensitive name order. "?"
// matches exactly one character, so OEM?.INF skips oem12.inf, and "*.*" also matches "other",
// which has no dot. With mask 39 the dot-named file appears and with 33 it does not; folders
// appear only when 16 is in the mask.
TEST_F(FilesTest, FindMatchesWildcardsAndTheAttributeMask) {
  fs::path inf = host.WindowsDir() / "INF";
  for (const char* name : {"oem0.inf", "OEM1.INF", "oem12.inf", "oem2.txt", "machine.inf", ".oem3.inf"}) Put(inf / name);
  MakeReadOnly(inf / "oem12.inf");
  fs::create_directories(inf / "oemdir.inf");
  fs::create_directories(inf / "other");
  struct Case {
    const char* pattern;
    win::DWORD mask;
    std::vector<std::string> names;
    int result;
  } cases[] = {
      {"C:\\WINDOWS\\INF\\oem*.inf", 39, {"oem0.inf", "OEM1.INF", "oem12.inf"}, 0},
      {"c:\\windows\\inf\\OEM?.INF", 39, {"oem0.inf", "OEM1.INF"}, 0},
      {"C:\\WINDOWS\\INF\\*.inf", 39, {".oem3.inf", "machine.inf", "oem0.inf", "OEM1.INF", "oem12.inf"}, 0},
      {"C:\\WINDOWS\\INF\\*.inf", 33, {"machine.inf", "oem0.inf", "OEM1.INF", "oem12.inf"}, 0},
      {"C:\\WINDOWS\\INF\\oem*", 16 | 39, {"oem0.inf", "OEM1.INF", "oem12.inf", "oem2.txt", "oemdir.inf"}, 0},
      {"C:\\WINDOWS\\INF\\*.*", 16, {"machine.inf", "oem0.inf", "OEM1.INF", "oem12.inf", "oem2.txt", "oemdir.inf", "other"}, 0},
      {"C:\\WINDOWS\\INF\\other\\*.inf", 39, {}, win::ERROR_FILE_NOT_FOUND},
      {"C:\\WINDOWS\\NOWHERE\\*.inf", 39, {}, win::ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    int result = -1;
    EXPECT_EQ(FindAll(c.pattern, c.mask, result), c.names) << c.pattern << " mask " << c.mask;
    EXPECT_EQ(result, c.result) << c.pattern;
  }
}

TEST_F(FilesTest, FindReportsAttributesAndSizeAndEndsWithNoMoreFiles) {
  MakeReadOnly(Put(host.WindowsDir() / "INF" / "oem0.inf", "12345"));
  win::TSearchRec rec;
  // A pattern without a drive resolves against the Windows folder; Size is 5 for the content
  // "12345".
  ASSERT_EQ(win::FindFirst("INF\\oem0.inf", 39, rec), 0);
  EXPECT_EQ(rec.Attr, win::FILE_ATTRIBUTE_ARCHIVE | win::FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(rec.Size, 5u);
  // After the last match FindNext reports NO_MORE_FILES; after FindClose the record is no longer a
  // valid handle.
  EXPECT_EQ(win::FindNext(rec), static_cast<int>(win::ERROR_NO_MORE_FILES));
  win::FindClose(rec);
  EXPECT_EQ(win::FindNext(rec), static_cast<int>(win::ERROR_INVALID_HANDLE));
}

TEST_F(FilesTest, TextFileReadsEveryLineEndAndWindows1252) {
  // The string is split after \xDF so that the following "e" is not read as part of the hex
  // escape. The content mixes CRLF, a bare LF, an empty CRLF line and a final line with no
  // terminator; its high bytes must come back as the UTF-8 text in the expected list.
  Put(host.WindowsDir() / "INF" / "oem0.inf", "[Version]\r\nLF line\n\r\nStra\xDF" "e \x80 \xE4\xF6\xFC");
  win::TextFileReader reader("C:\\WINDOWS\\INF\\OEM0.INF");
  std::vector<std::string> lines;
  for (std::string line; reader.ReadLine(line);) lines.push_back(line);
  reader.Close();
  EXPECT_EQ(lines, (std::vector<std::string>{"[Version]", "LF line", "", "Straße € äöü"}));
}

TEST_F(FilesTest, TextFileFailuresRaiseInOutErrors) {
  struct Case {
    const char* path;
    int code;
  } cases[] = {{"C:\\WINDOWS\\INF\\missing.inf", 2}, {"C:\\WINDOWS\\NOWHERE\\x.inf", 3}, {"C:\\WINDOWS\\INF", 5}};
  // Each failed open throws EInOutError carrying the case's code, including an attempt to open a
  // folder as a text file.
  for (const Case& c : cases) {
    try {
      win::TextFileReader reader(c.path);
      ADD_FAILURE() << c.path << " opened";
    } catch (const win::EInOutError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code) << c.path;
    }
  }
}

TEST_F(FilesTest, AtomicWriteRefusesReadOnlyTargetsAndFoldersAndKeepsTheOldFile) {
  fs::path target = Put(host.WindowsDir() / "a.ini", "old");
  MakeReadOnly(target);
  win::DWORD error = 0;
  // The read-only target is refused with ACCESS_DENIED, and the old content stays in place.
  EXPECT_FALSE(win::host::WriteFileAtomically(target, "new", &error));
  EXPECT_EQ(error, win::ERROR_ACCESS_DENIED);
  EXPECT_EQ(Contents(target), "old");

  fs::path folder = host.Root() / "sealed";
  fs::path inside = Put(folder / "b.ini", "old");
  // In a read-only folder no temporary file can be created beside the target, so the write fails
  // and the old file stays as it was.
  MakeReadOnly(folder);
  EXPECT_FALSE(win::host::WriteFileAtomically(inside, "new", &error));
  EXPECT_EQ(error, win::ERROR_ACCESS_DENIED);
  EXPECT_EQ(Contents(inside), "old");
  // The write bit is restored so the final write below can succeed. A single directory entry shows
  // that the failed write left no temporary file.
  fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // no temporary left

  ASSERT_TRUE(win::host::WriteFileAtomically(inside, "new", &error));
  EXPECT_EQ(Contents(inside), "new");
}

// A writer killed before its rename leaves "<target>.~<pid>-<n>"; the next write of the target
// removes it once that process is gone, and leaves alone what is not such a leftover.
TEST_F(FilesTest, AtomicWriteRemovesTheTemporaryFilesOfWritersThatAreGone) {
  // The child exits at once and is reaped, which yields a pid that belongs to no running process.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone);
  // The test process's parent is alive, so its pid marks a leftover that must stay.
  const std::string alive = std::to_string(::getppid());
  const fs::path target = host.WindowsDir() / "Zeltomix.ini";
  // Only files named exactly <target>.~<pid>-<n> with a dead pid are removed: the -0 and -17
  // files. Files with a live pid, no -n part, another target, or an extra suffix are kept.
  for (const std::string& name : {"Zeltomix.ini.~" + dead + "-0", "Zeltomix.ini.~" + dead + "-17",
                                  "Zeltomix.ini.~" + alive + "-3", "Zeltomix.ini.~" + dead, "Other.ini.~" + dead + "-0",
                                  "Zeltomix.ini.~" + dead + "-1.bak"}) {
    Put(host.WindowsDir() / name, "partial");
  }
  ASSERT_TRUE(win::host::WriteFileAtomically(target, "new"));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(host.WindowsDir())) {
    // Folders under the Windows directory are skipped so only files are compared.
    if (!entry.is_directory()) left.push_back(entry.path().filename());
  }
  std::vector<std::string> kept{"Other.ini.~" + dead + "-0", "Zeltomix.ini", "Zeltomix.ini.~" + dead,
                                "Zeltomix.ini.~" + dead + "-1.bak", "Zeltomix.ini.~" + alive + "-3"};
  std::sort(left.begin(), left.end());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(left, kept);
  EXPECT_EQ(Contents(target), "new");
}

TEST_F(FilesTest, CopyKeepsTheSourceAttributesAndHonoursFailIfExists) {
  MakeReadOnly(Put(host.SystemDir() / "src.dll", "module"));
  Put(host.SystemDir() / "dst.dll", "older");
  // With fail-if-exists set, an existing target is refused with FILE_EXISTS. Without it the
  // content is overwritten and the read-only attribute of the source is copied too.
  EXPECT_FALSE(win::CopyFileA("C:\\WINDOWS\\SYSTEM\\src.dll", "C:\\WINDOWS\\SYSTEM\\dst.dll", win::TRUE));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_EXISTS);
  ASSERT_TRUE(win::CopyFileA("C:\\WINDOWS\\SYSTEM\\src.dll", "C:\\WINDOWS\\SYSTEM\\dst.dll", win::FALSE));
  EXPECT_EQ(Contents(host.SystemDir() / "dst.dll"), "module");
  EXPECT_EQ(win::GetFileAttributesA("C:\\WINDOWS\\SYSTEM\\dst.dll"),
            win::FILE_ATTRIBUTE_ARCHIVE | win::FILE_ATTRIBUTE_READONLY);
  // The copy is read-only now, so a second copy over it is refused.
  EXPECT_FALSE(win::CopyFileA("C:\\WINDOWS\\SYSTEM\\src.dll", "C:\\WINDOWS\\SYSTEM\\dst.dll", win::FALSE));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
}

// Each case must convert both ways. Bytes with no character in the code page map to the
// same-numbered code points, which UTF-8 writes as \xC2 followed by the byte, so the round trip
// keeps them.
TEST(Windows1252, ConvertsBothWaysAndMarksWhatItCannotWrite) {
  struct Case {
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"Lautst\xE4rke \xC4\xD6\xDC\xDF", "Lautstärke ÄÖÜß"},
      {"\x80 \x84\x93\x94 \x96 \x99", "€ „“” – ™"},
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined bytes survive
      {"plain", "plain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win::host::Cp1252ToUtf8(c.bytes), c.utf8);
    EXPECT_EQ(win::host::Utf8ToCp1252(c.utf8), c.bytes);
  }
  // Each character outside the code page, and the invalid \xFF byte, becomes a single "?".
  EXPECT_EQ(win::host::Utf8ToCp1252("日本 \xFF ok"), "?? ? ok");
}

// A FIFO, a socket or a device is neither found by a search nor opened as a text file: reading one
// would wait for ever for a writer (or read without end). The search and the open never block.
TEST_F(FilesTest, OnlyRegularFilesAndFoldersAreSearchedAndRead) {
  fs::path inf = host.WindowsDir() / "INF";
  Put(inf / "oem0.inf");
  // A FIFO, a symlink to a device and a folder share the oem*.inf pattern with one regular file;
  // the search must list only the file and the folder.
  ASSERT_EQ(::mkfifo((inf / "oem1.inf").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", (inf / "oem2.inf").c_str()), 0);
  fs::create_directories(inf / "oem3.inf");
  int result = -1;
  EXPECT_EQ(FindAll("C:\\WINDOWS\\INF\\oem*.inf", 16 | 39, result), (std::vector<std::string>{"oem0.inf", "oem3.inf"}));
  for (const char* name : {"oem1.inf", "oem2.inf"}) {
    std::string path = std::string("C:\\WINDOWS\\INF\\") + name;
    // The open runs in a child with a 10-second limit, so an open that blocks on the FIFO or
    // device shows as a failed end rather than a hung suite. The child returns 0 when the open is
    // refused with code 5, 1 when it opens, and 2 for any other code.
    int end = zelto::test::RunInChild(
        [&path] {
          try {
            win::TextFileReader reader(path);
            return 1;
          } catch (const win::EInOutError& e) {
            return e.ErrorCode() == 5 ? 0 : 2;
          }
        },
        std::chrono::seconds(10));
    EXPECT_EQ(end, 0) << name << ": " << zelto::test::DescribeChildEnd(end);
  }
}

// A line keeps its first 64 KiB; the rest of it is passed over and the next line reads as usual.
TEST_F(FilesTest, OverlongTextLineIsCutAndTheNextLineFollows) {
  const std::size_t limit = win::TextFileReader::kMaxLineLength;
  // The first line is cut to the limit, dropping "tail". The last line, exactly at the limit and
  // with no terminator, is kept whole.
  Put(host.WindowsDir() / "INF" / "oem0.inf", std::string(limit, 'a') + "tail\r\nnext\r\n" + std::string(limit, 'b'));
  win::TextFileReader reader("C:\\WINDOWS\\INF\\oem0.inf");
  std::vector<std::string> lines;
  for (std::string line; reader.ReadLine(line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(limit, 'a'), "next", std::string(limit, 'b')}));
}

}  // namespace
