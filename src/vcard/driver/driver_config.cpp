// The driver's configuration entry, called by the DLL runner with the rest of its command line:
//   "<command> $XXXXXXXX #YYYYYYYY"
// the command word, the 16:16 address of the data block and that of the completion word, each as
// eight hexadecimal digits. The entry checks the whole line and both blocks before it touches
// anything, has the card service perform the command on the data block in place, and then sets
// the completion word.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include "host/wave/wave.h"
#include "host/win/heap16.h"
#include "vcard/driver/service_link.h"
#include "vcard/protocol/card_contract.h"

using namespace win;

namespace vcard {
namespace {

std::optional<DWORD> ParseAddress(const std::string& text, char prefix) {
  if (text.size() != 9 || text[0] != prefix) return std::nullopt;
  DWORD value = 0;
  for (char c : text.substr(1)) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<DWORD>(digit);
  }
  return value;
}

bool Overlap(DWORD a, DWORD aSize, DWORD b, DWORD bSize) {
  if ((a >> 16) != (b >> 16)) return false;  // different blocks
  DWORD aStart = a & 0xFFFF, bStart = b & 0xFFFF;
  return aStart < bStart + bSize && bStart < aStart + aSize;
}

int Refuse(const std::string& why) {
  std::fprintf(stderr, "Zelto.DRV,DriverConfig: %s\n", why.c_str());
  return 2;
}

void SetCompletion(void* word) {
  // Everything written into the data block (by the service, through the shared heap) must be
  // visible before the caller sees the completion word.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  const DWORD done = 1;
  std::memcpy(word, &done, sizeof done);
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

int Perform(const ConfigCommand& command, DWORD dataAddress, void* data) {
  RequestHeader request;
  request.op = Op::Config;
  request.message = command.code;
  request.dw1 = dataAddress;
  Answer answer;
  if (ServiceLink::Instance().Call(request, answer)) {
    if (answer.result == MMSYSERR_NOERROR) return 0;
    std::fprintf(stderr, "Zelto.DRV,DriverConfig: the card refused %s (error %u)\n", command.word, answer.result);
    return 1;
  }
  if (command.code == CFG_GETSTATES) {
    // Without the card service the kernel module is not loaded: the driver says so, no card.
    const std::int32_t states[kStateRecordWords] = {kStateKernelModuleNotLoaded};
    std::memcpy(data, states, sizeof states);
    return 0;
  }
  std::fprintf(stderr, "Zelto.DRV,DriverConfig: the card service is not running\n");
  return 1;
}

}  // namespace
}  // namespace vcard

extern "C" __attribute__((visibility("default"))) int DriverConfig(HWND, HINSTANCE, const char* commandLine, int) {
  using namespace vcard;
  std::istringstream words(commandLine ? commandLine : "");
  std::string word, data, done, extra;
  if (!(words >> word >> data >> done) || (words >> extra)) {
    return Refuse("expected \"<command> $XXXXXXXX #XXXXXXXX\", got \"" + std::string(commandLine ? commandLine : "") + "\"");
  }
  const ConfigCommand* command = nullptr;
  for (const ConfigCommand& known : kConfigCommands) {
    if (word == known.word) command = &known;
  }
  if (!command) return Refuse("unknown command \"" + word + "\"");
  std::optional<DWORD> dataAddress = ParseAddress(data, '$');
  std::optional<DWORD> doneAddress = ParseAddress(done, '#');
  if (!dataAddress || !doneAddress) return Refuse("a block address is not '$' or '#' and eight hex digits");
  const DWORD size = static_cast<DWORD>(command->blockSize);
  void* block = WOWGetVDMPointer(*dataAddress, size, TRUE);
  void* completion = WOWGetVDMPointer(*doneAddress, 4, TRUE);
  if (!block) return Refuse("the data block " + data.substr(1) + " does not hold " + std::to_string(size) + " bytes");
  if (!completion) return Refuse("the completion word " + done.substr(1) + " is not in the shared heap");
  if (Overlap(*dataAddress, size, *doneAddress, 4)) return Refuse("the completion word lies inside the data block");
  int status = Perform(*command, *dataAddress, block);
  SetCompletion(completion);
  return status;
}
