// The card service's request handling over any sequence of requests, against a live state of
// four cards: every request is answered, an answer never exceeds the protocol's payload limit,
// and the service writes only inside the blocks the requests name (a guard block beside them
// stays untouched).
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "host/win/heap16.h"
#include "vcard/protocol/wire.h"
#include "vcard/service/card_service.h"
#include "vcard/service/card_state.h"

using namespace vcard;
using zelto::fuzz::Check;

namespace {

struct Blocks {
  std::uint32_t address[3] = {};
  std::uint32_t guard = 0;
  std::uint8_t* guardBytes = nullptr;
};

Blocks& Heap() {
  static Blocks blocks = [] {
    Blocks b;
    const win::DWORD sizes[] = {8, 640, 20};
    for (int i = 0; i < 3; ++i) b.address[i] = win::WOWGlobalAllocLock16(win::GMEM_ZEROINIT, sizes[i], nullptr);
    b.guard = win::WOWGlobalAllocLock16(win::GMEM_ZEROINIT, 256, nullptr);
    b.guardBytes = static_cast<std::uint8_t*>(win::WOWGetVDMPointer(b.guard, 256, 1));
    Check(b.guardBytes != nullptr, "the heap gives blocks");
    return b;
  }();
  return blocks;
}

// Word values that often mean something: a block's address (with an offset), a handle token.
std::uint32_t Steer(std::uint32_t word, std::uint32_t direction) {
  switch (word >> 24) {
    case 0xFE: return Heap().address[(word >> 8) % 3] + (word & 0xFF);
    case 0xFD:
      return CardService::Token(direction ? Direction::Out : Direction::In, static_cast<int>((word >> 8) & 7),
                                static_cast<int>(word & 7));
    default: return word;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zelto::fuzz::UseScratchHost();
  Heap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Blocks& heap = Heap();
  std::memset(heap.guardBytes, 0xA5, 256);
  double now = 0;
  CardService service(DefaultState(4), [&now] { return now; });
  zelto::fuzz::Input input(data, size);
  for (int requests = 0; !input.Empty() && requests < 64; ++requests) {
    RequestHeader request;
    request.magic = kRequestMagic;
    request.op = static_cast<Op>(input.Byte() % 14);
    request.direction = input.Byte() & 1;
    request.device = Steer(input.Word(), request.direction);
    request.message = input.Word();
    request.dw1 = Steer(input.Word(), request.direction);
    request.dw2 = input.Word();
    // Unplugging and plugging broadcast to every program of the host; shutting down ends the
    // service: both are exercised by the service's own tests.
    if (request.op == Op::Unplug || request.op == Op::Plug || request.op == Op::Shutdown) continue;
    std::string payload = input.Text(64);
    request.payloadSize = static_cast<std::uint32_t>(payload.size());
    now += input.Byte() / 16.0;
    Answer answer = service.Handle(request, std::vector<std::uint8_t>(payload.begin(), payload.end()));
    Check(answer.payload.size() <= kMaxPayload, "an answer fits the protocol");
  }
  for (int i = 0; i < 256; ++i) Check(heap.guardBytes[i] == 0xA5, "nothing is written outside the named blocks");
  for (std::uint32_t address : heap.address) {
    std::memset(win::WOWGetVDMPointer(address, win::host::Heap16BlockSize(address), 1), 0,
                win::host::Heap16BlockSize(address));
  }
  return 0;
}
