// Profile files written by several processes at once, by a process killed in the middle of a
// write, and onto a file system that is full. Each writer is a child process forked from the
// test; every wait on a child is bounded, and a child that overstays is killed.
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "host/win/exceptions.h"
#include "host/win/paths.h"
#include "host/win/profile.h"
#include "support/temp_host.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kFile = "Zeltomix.ini";

// Runs `work` in a child process. The child's exit status is what work answers (0 for success),
// 99 when it raised.
pid_t Spawn(const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int status = 99;
    try {
      status = work();
    } catch (...) {
    }
    ::_exit(status);
  }
  return pid;
}

// The child's exit status; a child that has not ended within `limit` is killed (-1).
int Reap(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    ::usleep(1000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ProfileWritersTest : public zelto::test::HostTest {
 protected:
  void SetUp() override { win::host::HostRoot(); }

  fs::path File() const { return host.WindowsDir() / kFile; }
  std::string Contents() const {
    std::ifstream in(File(), std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Files beside the settings file other than itself (and the folders SYSTEM and INF).
  int Strays() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(host.WindowsDir())) {
      if (!entry.is_directory() && entry.path().filename() != kFile) ++count;
    }
    return count;
  }
};

// Every round writes new keys into its own section: a write that did not see the other
// process's latest round would drop it.
TEST_F(ProfileWritersTest, TwoProcessesWritingDifferentSectionsLoseNothing) {
  constexpr int kRounds = 25;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  auto writer = [&](const std::string& section) {
    return Spawn([&, section] {
      char go;
      if (::read(start[0], &go, 1) != 1) return 2;
      for (int round = 0; round < kRounds; ++round) {
        win::TIniFile ini(kFile);
        for (int k = 0; k < 20; ++k) ini.WriteInteger(section, "Slider" + std::to_string(k), round);
        ini.WriteInteger(section, "Round" + std::to_string(round), round);
        ini.UpdateFile();
      }
      return 0;
    });
  };
  const pid_t inputs = writer("Analog Inputs Studio");
  const pid_t outputs = writer("Analog Outputs Studio");
  ASSERT_EQ(::write(start[1], "go", 2), 2);  // both start at once
  ::close(start[0]);
  ::close(start[1]);
  EXPECT_EQ(Reap(inputs, 60s), 0);
  EXPECT_EQ(Reap(outputs, 60s), 0);

  win::TIniFile ini(kFile);
  for (const char* section : {"Analog Inputs Studio", "Analog Outputs Studio"}) {
    EXPECT_EQ(ini.ReadSection(section).size(), 20u + kRounds) << section;
    for (int round = 0; round < kRounds; ++round) {
      EXPECT_EQ(ini.ReadInteger(section, "Round" + std::to_string(round), -1), round) << section;
    }
    EXPECT_EQ(ini.ReadInteger(section, "Slider7", -1), kRounds - 1) << section;
  }
}

// A writer saves 200 keys over and over, each save one generation, and is killed with SIGKILL
// at a random moment after its first save. The file is always one whole generation, never older
// than the one seen before, and the temporary file a killed writer left is gone after the next
// write.
TEST_F(ProfileWritersTest, WriterKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
  constexpr int kKills = 20;
  constexpr int kKeys = 200;
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayUs(0, 20000);
  int lastGeneration = -1;
  for (int attempt = 0; attempt < kKills; ++attempt) {
    int saved[2];
    ASSERT_EQ(::pipe(saved), 0);
    const pid_t child = Spawn([&] {
      const auto stop = std::chrono::steady_clock::now() + 10s;
      for (int round = 0; round < 10000 && std::chrono::steady_clock::now() < stop; ++round) {
        const int generation = attempt * 10000 + round;
        win::TIniFile ini(kFile);
        for (int k = 0; k < kKeys; ++k) ini.WriteInteger("Analog Inputs", "Slider" + std::to_string(k), generation);
        ini.WriteInteger("Analog Inputs", "Generation", generation);
        ini.UpdateFile();
        if (round == 0 && ::write(saved[1], "s", 1) != 1) return 2;
      }
      return 0;
    });
    ASSERT_GT(child, 0);
    ::close(saved[1]);
    // The kill falls at a random point of the saves after the first.
    pollfd wait{saved[0], POLLIN, 0};
    char first;
    const bool firstSaved = ::poll(&wait, 1, 10000) == 1 && ::read(saved[0], &first, 1) == 1;
    ::close(saved[0]);
    ::usleep(static_cast<useconds_t>(delayUs(random)));
    ::kill(child, SIGKILL);
    const int status = Reap(child, 10s);
    ASSERT_TRUE(firstSaved) << "the writer ended with " << status << " before its first save";

    win::TIniFile ini(kFile);
    const int generation = ini.ReadInteger("Analog Inputs", "Generation", -1);
    EXPECT_GE(generation, std::max(lastGeneration, attempt * 10000)) << "seed " << seed;
    EXPECT_EQ(ini.ReadSection("Analog Inputs").size(), kKeys + 1u) << "seed " << seed;
    for (int k = 0; k < kKeys; ++k) {
      ASSERT_EQ(ini.ReadInteger("Analog Inputs", "Slider" + std::to_string(k), -1), generation)
          << "torn file after kill " << attempt << ", seed " << seed;
    }
    lastGeneration = generation;
  }
  ASSERT_TRUE(win::WritePrivateProfileStringA("Zelto", "Top", "1", kFile));
  EXPECT_EQ(Strays(), 0);
}

// A small file system of its own (tmpfs), filled to the last byte, in a child process with a
// mount namespace of its own, so that nothing stays mounted whatever happens. Needs the right to
// mount; without it the test is skipped (ProfileTest stands in for the full disk with a file
// size limit).
TEST_F(ProfileWritersTest, FullFileSystemRefusesTheWriteAndKeepsTheFile) {
  enum Outcome { kDone, kCannotMount = 77, kNoError = 10, kWrongMessage, kPlainCallWrote, kFileChanged, kStrayLeft };
  const std::string original = "[Zelto]\r\nTop=1\r\nLeft=2\r\n";
  const pid_t child = Spawn([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", host.WindowsDir().c_str(), "tmpfs", 0, "size=64k") != 0) {
      return static_cast<int>(kCannotMount);
    }
    std::ofstream(File(), std::ios::binary) << original;
    {
      std::ofstream filler(host.WindowsDir() / "filler", std::ios::binary);
      const std::string block(4096, 'f');
      while (filler.write(block.data(), block.size()) && filler.flush()) {
      }
    }
    win::TIniFile ini(kFile);
    for (int k = 0; k < 200; ++k) ini.WriteInteger("Analog Inputs", "Slider" + std::to_string(k), k);
    try {
      ini.UpdateFile();
      return static_cast<int>(kNoError);
    } catch (const win::EIniFileException& e) {
      if (e.Message() != "nach Zeltomix.ini kann nicht geschrieben werden") return static_cast<int>(kWrongMessage);
    }
    if (win::WritePrivateProfileStringA("Analog Inputs", "Slider0", std::string(8192, 'x').c_str(), kFile) ||
        win::GetLastError() != win::ERROR_DISK_FULL) {
      return static_cast<int>(kPlainCallWrote);
    }
    if (Contents() != original) return static_cast<int>(kFileChanged);
    if (Strays() != 1) return static_cast<int>(kStrayLeft);  // the filler only
    return static_cast<int>(kDone);
  });
  const int outcome = Reap(child, 30s);
  if (outcome == kCannotMount) GTEST_SKIP() << "no right to mount a file system";
  EXPECT_EQ(outcome, kDone) << "10 no error, 11 wrong message, 12 plain call wrote, 13 file changed, 14 stray file";
}

}  // namespace
