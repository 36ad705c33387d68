/*
 * Lets tests drive the vcard command-line program and the card service, and find and open wave
 * devices by name. Vcard runs the program through a shell with each argument single-quoted,
 * keeping its standard output only when asked. StartService spawns the service with the
 * synthesized model as its audio and polls its socket until a call succeeds. StopService stops it
 * through the command and reaps it, and the destructor kills a service still running. HeapBlock
 * holds a zeroed, locked 16-bit block together with a flat pointer to it.
 */
#include "vcard/card_host.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "host/wave/wave_driver.h"
#include "host/win/heap16.h"
#include "vcard/protocol/wire.h"

extern char** environ;

namespace vcard::test {

// Throws when either the allocation or its mapping comes back null, so a constructed block always
// has both.
HeapBlock::HeapBlock(win::DWORD size) {
  address_ = win::WOWGlobalAllocLock16(win::GMEM_ZEROINIT, size, nullptr);
  bytes_ = static_cast<std::uint8_t*>(win::WOWGetVDMPointer(address_, size, win::TRUE));
  if (!address_ || !bytes_) throw std::runtime_error("no 16-bit block");
}

HeapBlock::~HeapBlock() { win::WOWGlobalUnlockFree16(address_); }

// The caller must keep offset + size within the block; no bound is checked here.
std::vector<std::uint8_t> HeapBlock::Copy(std::size_t offset, std::size_t size) const {
  return std::vector<std::uint8_t>(bytes_ + offset, bytes_ + offset + size);
}

CardHost::~CardHost() {
  if (service_) KillService();
  win::host::UnloadWaveDrivers();
}

// Returns the exit status, or -1 when popen fails or the program ended without exiting, for
// example by a signal. The pipe is read to its end even when the output is discarded.
int CardHost::Vcard(const std::vector<std::string>& args, std::string* output) {
  std::string command = "'" + (zelto::test::BinDir() / "vcard").string() + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  if (!output) command += " >/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    if (output) output->append(buffer, got);
  }
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CardHost::Install(int cards, int foreignDevices) {
  std::vector<std::string> args{"install", "--cards", std::to_string(cards)};
  if (foreignDevices) args.insert(args.end(), {"--foreign-devices", std::to_string(foreignDevices)});
  ASSERT_EQ(Vcard(args), 0);
}

void CardHost::StartService() {
  const std::string program = (zelto::test::BinDir() / "vcard").string();
  // The synthesized model: its peaks are what these checks expect, whatever audio server runs.
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("serve"), const_cast<char*>("--audio"),
                  const_cast<char*>("model"), nullptr};
  // service_ holds the child's pid, and the destructor kills the service only while it is nonzero.
  ASSERT_EQ(posix_spawn(&service_, program.c_str(), nullptr, nullptr, argv, environ), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    Client client;
    Answer answer;
    // A fresh client on each attempt: an empty request that gets an answer means the service is
    // ready.
    if (client.Connect(ServiceSocketPath()) && client.Call(RequestHeader{}, {}, answer)) return;
    int status;
    // With WNOHANG, waitpid returns the pid only once the child has ended, so a service that dies
    // early fails here rather than after 10 s.
    ASSERT_NE(waitpid(service_, &status, WNOHANG), service_) << "the card service ended at once";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  FAIL() << "the card service did not answer within 10 s";
}

void CardHost::StopService() {
  ASSERT_EQ(Vcard({"stop"}), 0);
  int status = 0;
  ASSERT_EQ(waitpid(service_, &status, 0), service_);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Cleared once reaped, so the destructor does not signal a pid that is gone.
  service_ = 0;
}

void CardHost::KillService() {
  kill(service_, SIGKILL);
  waitpid(service_, nullptr, 0);
  service_ = 0;
}

// Returns the first id whose capability query succeeds and whose name matches exactly, or -1 when
// none does.
int CardHost::InDevice(const std::string& name) {
  for (win::UINT id = 0; id < win::waveInGetNumDevs(); ++id) {
    win::WAVEINCAPSA caps{};
    if (win::waveInGetDevCapsA(id, &caps, sizeof caps) == 0 && name == caps.szPname) return static_cast<int>(id);
  }
  return -1;
}

int CardHost::OutDevice(const std::string& name) {
  for (win::UINT id = 0; id < win::waveOutGetNumDevs(); ++id) {
    win::WAVEOUTCAPSA caps{};
    if (win::waveOutGetDevCapsA(id, &caps, sizeof caps) == 0 && name == caps.szPname) return static_cast<int>(id);
  }
  return -1;
}

win::HWAVEIN CardHost::OpenIn(const std::string& name) {
  int id = InDevice(name);
  win::HWAVEIN handle = 0;
  // A failure is recorded without ending the test, and the handle stays 0, so callers must check
  // it.
  if (id < 0 || win::waveInOpen(&handle, static_cast<win::UINT>(id), &control_.format, 0, 0, 0) != 0) {
    ADD_FAILURE() << "cannot open " << name;
  }
  return handle;
}

win::HWAVEOUT CardHost::OpenOut(const std::string& name) {
  int id = OutDevice(name);
  win::HWAVEOUT handle = 0;
  if (id < 0 || win::waveOutOpen(&handle, static_cast<win::UINT>(id), &control_.format, 0, 0, 0) != 0) {
    ADD_FAILURE() << "cannot open " << name;
  }
  return handle;
}

}  // namespace vcard::test
