// The driver's configuration entry: called in process for its refusals, and through the real DLL
// runner process as the mixer manager calls it (blocks in the shared heap, a completion word).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "host/win/paths.h"
#include "host/win/process.h"
#include "vcard/card_host.h"
#include "vcard/protocol/card_contract.h"

namespace vcard::test {
namespace {

using namespace win;

std::string Hex8(DWORD value) {
  char text[9];
  // Eight upper-case hex digits with leading zeros, e.g. 0x1A2B gives "00001A2B"; the buffer holds
  // the eight digits and the terminator.
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

class DriverConfigTest : public CardHost {
 protected:
  void SetUp() override {
    // Two cards are installed first, then the installed Zelto.DRV in the system directory, mapped
    // to a host path, is loaded so DriverConfig can be called in process.
    Install(2);
    module_ = dlopen(host::MapPath(host::SystemDirectory() + "\\Zelto.DRV").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr);
    entry_ = reinterpret_cast<host::RunDllEntry>(dlsym(module_, "DriverConfig"));
    ASSERT_NE(entry_, nullptr);
  }
  void TearDown() override {
    // TearDown closes only what SetUp opened; module_ stays null when dlopen failed.
    if (module_) dlclose(module_);
  }
  // Window and instance are zero and the line is the command string; a zero return is what the
  // tests below treat as success.
  int Call(const std::string& line) { return entry_(0, 0, line.c_str(), SW_SHOWNORMAL); }
  static std::string Line(const char* command, DWORD data, DWORD done) {
    // The line form: command, then $ with eight hex digits for the data block, then # with eight
    // hex digits for the completion word.
    return std::string(command) + " $" + Hex8(data) + " #" + Hex8(done);
  }
  static std::vector<std::int32_t> Words(const HeapBlock& block, int count) {
    std::vector<std::int32_t> words(count);
    // Copies count words from the start of the block; the caller keeps 4 × count within the
    // block's size.
    std::memcpy(words.data(), block.Bytes(), 4 * count);
    return words;
  }

  // Through the DLL runner: the parameter string the mixer manager builds, then the completion
  // word polled until set (bounded).
  bool RunDll(const char* command, const HeapBlock& data, const HeapBlock& done) {
    // The runner gets the module and entry name, then the same line as an in-process call.
    const std::string parameters = "Zelto.DRV,DriverConfig " + Line(command, data.Address(), done.Address());
    // ShellExecuteA signals failure by a return of 32 or less.
    if (ShellExecuteA(0, nullptr, "rundll.exe", parameters.c_str(), "", SW_SHOWDEFAULT) <= 32) return false;
    // The completion word is the only sign the separate runner process has finished; it is polled
    // every millisecond for up to 10 seconds, and any nonzero value counts as done.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      DWORD word;
      std::memcpy(&word, done.Bytes(), 4);
      if (word != 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  void* module_ = nullptr;
  host::RunDllEntry entry_ = nullptr;
};

TEST_F(DriverConfigTest, RefusesBadLinesAndBlocksWritingNothing) {
  StartService();
  HeapBlock data(20);
  HeapBlock done(4);
  // The data block is filled with 0x5A and the completion word starts at zero; after each refused
  // line both must be untouched.
  std::memset(data.Bytes(), 0x5A, 20);
  const DWORD d = data.Address(), c = done.Address();
  // Empty, arguments missing, completion word missing, unknown command, markers swapped, seven
  // digits, nine digits, a G as the last digit and trailing text; then well-formed lines whose
  // blocks are wrong.
  const std::string lines[] = {
      "",
      "getstates",
      "getstates $" + Hex8(d),
      "frobnicate $" + Hex8(d) + " #" + Hex8(c),
      "getstates #" + Hex8(d) + " $" + Hex8(c),
      "getstates $" + Hex8(d).substr(1) + " #" + Hex8(c),
      "getstates $" + Hex8(d) + "0 #" + Hex8(c),
      "getstates $" + Hex8(d).replace(7, 1, "G") + " #" + Hex8(c),
      Line("getstates", d, c) + " more",
      Line("getconfig", d, c),                // 20 bytes where 640 are needed
      Line("getstates", d + 4, c),            // runs past its block
      Line("getstates", 0x7FFF0000, c),       // no such block
      Line("getstates", d, 0x7FFF0000),
      Line("getstates", d, d + 16),           // the completion word inside the data block
  };
  for (const std::string& line : lines) {
    EXPECT_NE(Call(line), 0) << line;
    EXPECT_EQ(data.Copy(0, 20), std::vector<std::uint8_t>(20, 0x5A)) << line;
    EXPECT_EQ(done.Copy(0, 4), std::vector<std::uint8_t>(4, 0)) << line;
  }
}

TEST_F(DriverConfigTest, PerformsTheCommandThenSetsTheCompletionWord) {
  StartService();
  HeapBlock data(20);
  HeapBlock done(4);
  std::string line = Line("getstates", data.Address(), done.Address());
  // The command is already in lower case, so only the hex digits change; lower-case hex must be
  // accepted.
  for (char& ch : line) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));  // hex in lower case
  ASSERT_EQ(Call(line), 0);
  EXPECT_EQ(Words(data, 5), (std::vector<std::int32_t>{1, 1, 1, 0, 0}));
  EXPECT_NE(Words(done, 1)[0], 0);
}

TEST_F(DriverConfigTest, WithoutTheServiceTheKernelModuleIsNotLoaded) {
  // No service is started: getstates still succeeds, putting kStateKernelModuleNotLoaded in the
  // first word and zero in the other four.
  HeapBlock data(640);
  HeapBlock done(4);
  std::memset(data.Bytes(), 0x11, 640);
  ASSERT_EQ(Call(Line("getstates", data.Address(), done.Address())), 0);
  EXPECT_EQ(Words(data, 5), (std::vector<std::int32_t>{kStateKernelModuleNotLoaded, 0, 0, 0, 0}));
  EXPECT_NE(Words(done, 1)[0], 0);

  std::memset(data.Bytes(), 0x11, 640);
  std::memset(done.Bytes(), 0, 4);
  // getconfig fails without the service and leaves the 0x11 fill, yet still sets the completion
  // word.
  EXPECT_NE(Call(Line("getconfig", data.Address(), done.Address())), 0);
  EXPECT_EQ(data.Copy(0, 640), std::vector<std::uint8_t>(640, 0x11));
  EXPECT_NE(Words(done, 1)[0], 0);  // finished, so the caller does not wait for ever
}

TEST_F(DriverConfigTest, EachCommandThroughTheDllRunner) {
  StartService();
  // The states and the busy flag are set through the vcard command line before the runner reads
  // them; the third state word should then read -21.
  ASSERT_EQ(Vcard({"set-state", "1", "1", "-21", "0", "0"}), 0);
  ASSERT_EQ(Vcard({"busy", "on"}), 0);
  {
    HeapBlock states(20), done(4);
    ASSERT_TRUE(RunDll("getstates", states, done));
    EXPECT_EQ(Words(states, 5), (std::vector<std::int32_t>{1, 1, -21, 0, 0}));
  }
  {
    HeapBlock answer(4), done(4);
    ASSERT_TRUE(RunDll("reconfigurable", answer, done));
    EXPECT_EQ(Words(answer, 1)[0], 0);
  }
  ASSERT_EQ(Vcard({"busy", "off"}), 0);
  {
    HeapBlock answer(4), done(4);
    ASSERT_TRUE(RunDll("reconfigurable", answer, done));
    EXPECT_NE(Words(answer, 1)[0], 0);
  }
  std::vector<std::uint8_t> record(640);
  {
    // Reserved words included, every byte comes back as it was written.
    HeapBlock config(640), done(4);
    ASSERT_TRUE(RunDll("getconfig", config, done));
    // Each byte is XORed with the low byte of i*13+1, e.g. byte 0 with 1 and byte 1 with 14.
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(config.Bytes()[i] ^ (i * 13 + 1));
    std::memcpy(config.Bytes(), record.data(), record.size());
    HeapBlock written(4);
    // A fresh completion word, so the earlier getconfig's set word cannot be mistaken for
    // setconfig finishing.
    ASSERT_TRUE(RunDll("setconfig", config, written));
  }
  // The written record is read back after a stop and a fresh start, so it must have outlived the
  // service process.
  StopService();
  StartService();
  {
    HeapBlock config(640), done(4);
    ASSERT_TRUE(RunDll("getconfig", config, done));
    EXPECT_EQ(config.Copy(0, 640), record);
  }
}

}  // namespace
}  // namespace vcard::test
