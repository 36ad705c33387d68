#pragma once
// Card discovery and control handles. The cards are found among the system's wave devices by
// maker, product and device name; for every stereo pair of every card the wave-in and wave-out
// device numbers are kept under its card slot (card × 5 + pair; pair 4 is S/PDIF). All driver
// messages travel on control handles: wave handles opened with the control format, which carry
// driver messages only, never audio.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "card/driver_contract.h"
#include "host/win/types.h"

namespace card {

// Program-wide card tables, filled once by ScanCardDevices and read by every window.
extern std::array<std::uint32_t, kSlotTableSize> InDeviceBySlot;   // 0 where nothing was found
extern std::array<std::uint32_t, kSlotTableSize> OutDeviceBySlot;  // 0 where nothing was found
extern std::array<std::uint32_t, kMaxCards> CardDevNode;           // 0 where not read
extern std::int32_t CardCount;
extern bool CardsPresent;

enum class TDirection { In, Out };
enum class TControlKind { Analog = 0, Spdif = 1 };

using TControlHandle = std::uintptr_t;  // HWAVEIN or HWAVEOUT by the direction; 0 is an empty entry

// Finds the cards and their device nodes. Raises EConvertError for an analog device name that
// does not end in "-<number>", and the silent abort when a device node cannot be read.
void ScanCardDevices();

// Card and pair from an analog device name ending in "-n", n being the pair's upper channel
// counted from 1 over all cards: card (n - 2) / 8, pair ((n - 2) mod 8) / 2, truncating.
std::pair<int, int> DevNameChannelPairToCardId(std::string_view name, int channelsPerCard);

// Card from an S/PDIF device name ending in the Roman numeral "I" to "IV"; -1 for none.
int DevNameRomanToCardId(std::string_view name);

// Opens one control handle on the device of a card slot; notices go to window when it is not 0.
// A refused open raises the silent abort.
TControlHandle OpenControlHandle(TDirection direction, int slot, win::HWND window);

// Opens a handle for each channel of each card into consecutive entries of set, starting at entry
// 0; two neighbouring channels share a device. A refused open ends the whole operation with the
// silent abort; the entries opened so far stay in the set.
void OpenControlSet(win::HWND window, TControlKind kind, TDirection direction, std::span<TControlHandle> set,
                    int firstCard, int lastCard, int firstChannel, int lastChannel);

// Closes the first count entries that hold a handle; an entry is emptied when its close succeeds.
void CloseControlSet(TDirection direction, int count, std::span<TControlHandle> set);

// Sends a driver message on a control handle by its direction and answers the driver's result,
// which callers examine only to notice a driver that cannot be reached (MMSYSERR_NODRIVER).
std::uint32_t SendControlMessage(TDirection direction, TControlHandle handle, std::uint32_t message, std::uintptr_t dw1);

}  // namespace card
