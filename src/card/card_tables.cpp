#include "card/card_tables.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/wave/manufacturers.h"
#include "host/wave/wave.h"
#include "host/win/exceptions.h"
#include "host/win/heap16.h"

namespace card {

std::array<std::uint32_t, kSlotTableSize> InDeviceBySlot{};
std::array<std::uint32_t, kSlotTableSize> OutDeviceBySlot{};
std::array<std::uint32_t, kMaxCards> CardDevNode{};
std::int32_t CardCount = 0;
bool CardsPresent = false;

namespace {

// PCM, 2 channels, 44100 Hz, 176400 bytes/s, block align 4, 16 bits, 4 extra bytes "CTRL" and a
// zero byte: a device opened with it gives a handle that carries driver messages only.
#pragma pack(push, 1)
struct TControlFormat {
  win::WAVEFORMATEX format;
  char extra[5];
};
#pragma pack(pop)
static_assert(sizeof(TControlFormat) == 23);

const TControlFormat kControlFormat = {{win::WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 4}, {'C', 'T', 'R', 'L', 0}};

// A name as the device reports it: at most the capability field, zero-terminated or not.
std::string_view NameOf(const char (&field)[win::MAXPNAMELEN]) {
  return std::string_view(field, strnlen(field, win::MAXPNAMELEN));
}

int ToInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) throw win::EConvertError("'" + std::string(text) + "' ist kein gültiger Integerwert");
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9' || value > 0x7FFFFFFF) {
      throw win::EConvertError("'" + std::string(text) + "' ist kein gültiger Integerwert");
    }
    value = value * 10 + (text[i] - '0');
  }
  if (value > 0x7FFFFFFFLL + (negative ? 1 : 0)) {
    throw win::EConvertError("'" + std::string(text) + "' ist kein gültiger Integerwert");
  }
  return static_cast<int>(negative ? -value : value);
}

// The slot of a device from its name, or -1. Devices that name a fifth or later card are left
// out: the device-node table, the configuration record and the state record hold four cards.
int SlotOf(std::string_view name, const char* analogWord, const char* spdifWord) {
  int slot = -1;
  if (name.find(analogWord) != std::string_view::npos) {
    auto [cardIndex, pair] = DevNameChannelPairToCardId(name, kChannelsPerCard);
    slot = pair + kPairsPerCard * cardIndex;
  } else if (name.find(spdifWord) != std::string_view::npos) {
    slot = kPairsPerCard * DevNameRomanToCardId(name) + kSpdifPair;
  }
  return slot < kMaxCards * kPairsPerCard ? slot : -1;
}

// Enters the card's devices of one direction (the maker's, of the direction's product, named as
// the card names them) into the slot table; answers how many it entered.
template <typename Caps>
int FindCardDevices(win::UINT count, win::MMRESULT (*getCaps)(win::UINT_PTR, Caps*, win::UINT), std::uint16_t productId,
                    const char* analogWord, const char* spdifWord, std::array<std::uint32_t, kSlotTableSize>& bySlot) {
  int found = 0;
  for (win::UINT d = 0; d < count; ++d) {
    Caps caps{};
    if (getCaps(d, &caps, sizeof caps) != win::MMSYSERR_NOERROR) continue;
    if (caps.wMid != win::MM_ZELTO || caps.wPid != productId) continue;
    const int slot = SlotOf(NameOf(caps.szPname), analogWord, spdifWord);
    if (slot < 0) continue;
    bySlot[slot] = d;
    ++found;
  }
  return found;
}

// The 4-byte block that receives a device node, freed on every way out.
class DevNodeBlock {
 public:
  DevNodeBlock() {
    address_ = win::WOWGlobalAllocLock16(win::GMEM_ZEROINIT, 4, nullptr);
    if (address_ != 0) flat_ = static_cast<std::uint32_t*>(win::WOWGetVDMPointerFix(address_, 4, win::TRUE));
  }
  ~DevNodeBlock() {
    if (flat_) win::WOWGetVDMPointerUnfix(address_);
    if (address_ != 0) win::WOWGlobalUnlockFree16(address_);
  }
  DevNodeBlock(const DevNodeBlock&) = delete;
  DevNodeBlock& operator=(const DevNodeBlock&) = delete;
  bool Valid() const { return flat_ != nullptr; }
  std::uint32_t Address() const { return address_; }
  std::uint32_t Value() const { return *flat_; }

 private:
  std::uint32_t address_ = 0;
  std::uint32_t* flat_ = nullptr;
};

}  // namespace

std::pair<int, int> DevNameChannelPairToCardId(std::string_view name, int channelsPerCard) {
  const std::size_t hyphen = name.rfind('-');
  if (hyphen == std::string_view::npos) throw win::EConvertError("DevNameChannelPairToCardId: Separator not found.");
  const int n = ToInteger(name.substr(hyphen + 1));
  return {(n - 2) / channelsPerCard, ((n - 2) % channelsPerCard) / 2};
}

int DevNameRomanToCardId(std::string_view name) {
  // The search for the last blank goes down to the second character only.
  std::size_t start = name.size() > 1 ? 1 : name.size();
  for (std::size_t i = name.size(); i > 1; --i) {
    if (name[i - 1] == ' ') {
      start = i;
      break;
    }
  }
  std::string_view numeral = name.substr(start, 3);
  if (numeral.empty()) numeral = "I";
  constexpr std::string_view kNumerals[] = {"I", "II", "III", "IV"};
  for (int card = 0; card < 4; ++card) {
    if (numeral == kNumerals[card]) return card;
  }
  return -1;
}

void ScanCardDevices() {
  InDeviceBySlot.fill(0);
  OutDeviceBySlot.fill(0);
  CardDevNode.fill(0);
  CardsPresent = true;
  const int foundIn = FindCardDevices(win::waveInGetNumDevs(), win::waveInGetDevCapsA, kProductIdRecord,
                                      kAnalogRecordName, kSpdifRecordName, InDeviceBySlot);
  const int foundOut = FindCardDevices(win::waveOutGetNumDevs(), win::waveOutGetDevCapsA, kProductIdPlayback,
                                       kAnalogPlaybackName, kSpdifPlaybackName, OutDeviceBySlot);

  // A card shows ten devices, so a card with a missing device can drop out of the count.
  CardCount = std::min((foundIn + foundOut) / 10, kMaxCards);
  if (CardCount == 0) {
    CardsPresent = false;
    return;
  }

  DevNodeBlock block;
  if (!block.Valid()) return;
  for (int c = 0; c < CardCount; ++c) {
    const TControlHandle handle = OpenControlHandle(TDirection::Out, c * kPairsPerCard, 0);
    win::waveOutMessage(handle, WODM_GET_DEVNODE, block.Address(), 0);
    CardDevNode[c] = block.Value();
    win::waveOutClose(handle);
  }
}

TControlHandle OpenControlHandle(TDirection direction, int slot, win::HWND window) {
  if (slot < 0 || slot >= kSlotTableSize) throw win::EAbort();
  const win::DWORD flags = window != 0 ? win::CALLBACK_WINDOW : win::CALLBACK_NULL;
  TControlHandle handle = 0;
  win::MMRESULT result;
  if (direction == TDirection::In) {
    win::HWAVEIN in = 0;
    result = win::waveInOpen(&in, InDeviceBySlot[slot], &kControlFormat.format, window, 0, flags);
    handle = in;
  } else {
    win::HWAVEOUT out = 0;
    result = win::waveOutOpen(&out, OutDeviceBySlot[slot], &kControlFormat.format, window, 0, flags);
    handle = out;
  }
  if (result != win::MMSYSERR_NOERROR) throw win::EAbort();
  return handle;
}

void OpenControlSet(win::HWND window, TControlKind kind, TDirection direction, std::span<TControlHandle> set,
                    int firstCard, int lastCard, int firstChannel, int lastChannel) {
  int base;
  switch (kind) {
    case TControlKind::Analog: base = 0; break;
    case TControlKind::Spdif: base = kSpdifPair; break;
    default: throw win::EAbort();
  }
  std::size_t entry = 0;
  for (int c = firstCard; c <= lastCard; ++c) {
    for (int k = firstChannel; k <= lastChannel; ++k) {
      if (entry >= set.size()) throw win::EAbort();
      set[entry++] = OpenControlHandle(direction, c * kPairsPerCard + base + k / 2, window);
    }
  }
}

void CloseControlSet(TDirection direction, int count, std::span<TControlHandle> set) {
  const std::size_t n = std::min(set.size(), static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t i = 0; i < n; ++i) {
    if (set[i] == 0) continue;
    const win::MMRESULT result =
        direction == TDirection::In ? win::waveInClose(set[i]) : win::waveOutClose(set[i]);
    if (result == win::MMSYSERR_NOERROR) set[i] = 0;
  }
}

std::uint32_t SendControlMessage(TDirection direction, TControlHandle handle, std::uint32_t message, std::uintptr_t dw1) {
  return direction == TDirection::In ? win::waveInMessage(handle, message, dw1, 0)
                                     : win::waveOutMessage(handle, message, dw1, 0);
}

}  // namespace card
