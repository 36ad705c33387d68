// A stand-in driver module for tests of the configuration bridge: its DriverConfig entry behaves
// as the environment variable FAKE_DRIVER_MODE says, so a test can meet every kind of runner.
//   complete (default)  leave the data block untouched, set the completion word
//   fill                write 0xA5 into the whole data block, then set the completion word
//   hang                never set the completion word and never return
//   fail                return a non-zero status without setting the completion word
//   card                answer as the card's configuration entry does: getconfig gives the
//                       640-byte record kept in the file FAKE_DRIVER_CONFIG (zeros while there is
//                       none), setconfig stores the block there, reconfigurable answers the
//                       number in FAKE_DRIVER_RECONFIGURABLE (1 when unset); then completes
// In every mode, the command named by FAKE_DRIVER_REFUSE ends as "fail" does.
// With FAKE_DRIVER_LOG naming a file, each call first appends a line to it: the command word and
// the data block as it arrived, in hexadecimal.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "host/win/heap16.h"
#include "host/win/types.h"

namespace {

// "word $XXXXXXXX #YYYYYYYY" -> the word and the two addresses.
bool ParseLine(const char* line, std::string* command, win::DWORD* data, win::DWORD* done) {
  char word[32];
  unsigned a = 0;
  unsigned b = 0;
  if (std::sscanf(line, "%31s $%8X #%8X", word, &a, &b) != 3) return false;
  *command = word;
  *data = a;
  *done = b;
  return true;
}

// The card's answer to one configuration command, written into the data block.
void AnswerAsCard(const std::string& command, win::DWORD data) {
  const win::DWORD size = win::host::Heap16BlockSize(data);
  auto* block = static_cast<char*>(win::WOWGetVDMPointer(data, size, win::TRUE));
  if (block == nullptr) return;
  const char* file = std::getenv("FAKE_DRIVER_CONFIG");
  if (command == "reconfigurable" && size >= 4) {
    const char* answer = std::getenv("FAKE_DRIVER_RECONFIGURABLE");
    const std::int32_t value = answer ? std::atoi(answer) : 1;
    std::memcpy(block, &value, 4);
  } else if (command == "getconfig" && file) {
    std::memset(block, 0, size);
    std::ifstream(file, std::ios::binary).read(block, size);
  } else if (command == "setconfig" && file) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(block, size);
  }
}

void Log(const char* path, const char* line, win::DWORD data) {
  std::FILE* file = std::fopen(path, "a");
  if (!file) return;
  std::fprintf(file, "%.*s", static_cast<int>(std::strcspn(line, " ")), line);
  const win::DWORD size = win::host::Heap16BlockSize(data);
  if (const auto* block = static_cast<const unsigned char*>(win::WOWGetVDMPointer(data, size, win::TRUE))) {
    std::fputc(' ', file);
    for (win::DWORD i = 0; i < size; ++i) std::fprintf(file, "%02X", block[i]);
  }
  std::fputc('\n', file);
  std::fclose(file);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int DriverConfig(win::HWND, win::HINSTANCE, const char* line, int) {
  const char* mode = std::getenv("FAKE_DRIVER_MODE");
  const std::string m = mode ? mode : "complete";
  std::string command;
  win::DWORD data = 0;
  win::DWORD done = 0;
  if (!ParseLine(line, &command, &data, &done)) return 2;
  if (const char* log = std::getenv("FAKE_DRIVER_LOG")) Log(log, line, data);
  if (m == "hang") {
    for (;;) pause();
  }
  const char* refuse = std::getenv("FAKE_DRIVER_REFUSE");
  if (m == "fail" || (refuse && command == refuse)) return 3;
  if (m == "fill") {
    const win::DWORD size = win::host::Heap16BlockSize(data);
    if (void* block = win::WOWGetVDMPointer(data, size, win::TRUE)) std::memset(block, 0xA5, size);
  }
  if (m == "card") AnswerAsCard(command, data);
  auto* word = static_cast<win::DWORD*>(win::WOWGetVDMPointer(done, 4, win::TRUE));
  if (!word) return 4;
  __atomic_store_n(word, 1u, __ATOMIC_RELEASE);
  return 0;
}
