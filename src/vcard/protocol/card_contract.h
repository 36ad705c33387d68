#pragma once
// What the card's driver offers a program: devices per card, the driver messages on control
// handles, the configuration commands and the records they exchange. The driver module and the
// card service share these; the product keeps its own copy of the contract and never includes
// this file.
#include <cstddef>
#include <cstdint>

#include "host/win/types.h"

namespace vcard {

constexpr int kMaxCards = 4;
constexpr int kAnalogPairs = 4;
constexpr int kSpdifPair = 4;        // pair index of the S/PDIF stereo pair
constexpr int kPairsPerCard = 5;     // wave-in and wave-out devices per card, each
constexpr int kInputsPerCard = 8;    // analog channels
constexpr int kOutputsPerCard = 10;  // analog channels, then the two S/PDIF channels

// Driver messages on control handles.
constexpr win::UINT WIDM_GET_INPUT_GAIN = 0x4032;
constexpr win::UINT WIDM_SET_INPUT_GAIN = 0x4033;
constexpr win::UINT WIDM_GET_PAIR_STATE = 0x4034;
constexpr win::UINT WIDM_SET_PAIR_STATE = 0x4035;
constexpr win::UINT WIDM_START_METERING = 0x4038;
constexpr win::UINT WIDM_STOP_METERING = 0x4039;
constexpr win::UINT WIDM_GET_PEAKS = 0x403A;
constexpr win::UINT WIDM_GET_MONITOR_LEVEL = 0x403B;
constexpr win::UINT WIDM_SET_MONITOR_LEVEL = 0x403C;
constexpr win::UINT WIDM_GET_MONITOR_PUNCH = 0x403D;
constexpr win::UINT WIDM_SET_MONITOR_PUNCH = 0x403E;
constexpr win::UINT WODM_GETVOLUME = 0x0010;
constexpr win::UINT WODM_SETVOLUME = 0x0011;
constexpr win::UINT WODM_GET_OUTPUT_MUTE = 0x4001;
constexpr win::UINT WODM_SET_OUTPUT_MUTE = 0x4002;
constexpr win::UINT WODM_START_METERING = 0x4007;
constexpr win::UINT WODM_STOP_METERING = 0x4008;
constexpr win::UINT WODM_GET_PEAKS = 0x4009;
constexpr win::UINT WODM_GET_DEVNODE = 0x4011;

// Configuration commands of the DriverConfig entry, by the code a program uses for them.
constexpr win::UINT CFG_GETSTATES = 0x4001;
constexpr win::UINT CFG_RECONFIGURABLE = 0x4002;
constexpr win::UINT CFG_GETCONFIG = 0x4003;
constexpr win::UINT CFG_SETCONFIG = 0x4004;

struct ConfigCommand {
  win::UINT code;
  const char* word;       // on the DriverConfig command line
  std::size_t blockSize;  // bytes of the data block
};
constexpr ConfigCommand kConfigCommands[] = {
    {CFG_GETSTATES, "getstates", 20},
    {CFG_RECONFIGURABLE, "reconfigurable", 4},
    {CFG_GETCONFIG, "getconfig", 640},
    {CFG_SETCONFIG, "setconfig", 640},
};
const ConfigCommand* FindConfigCommand(win::UINT code);

// State record of getstates: the driver's global state, then one state per card; a card state of
// 0 ends the list. 1 is ready; negative values are the driver's error codes.
constexpr int kStateRecordWords = 5;
constexpr std::int32_t kStateReady = 1;
constexpr std::int32_t kStateKernelModuleNotLoaded = -17;

// Pair state record (4 bytes per analog pair).
enum PairStateByte { kLeftSource = 0, kPlayMute = 1, kRightSource = 2, kMonitorMode = 3 };
enum Source : std::uint8_t { kSourceLine = 0, kSourceMic = 1, kSourceCd = 2 };
constexpr int kCdPair = 1;  // only inputs 3 and 4 can take the CD input
enum MonitorMode : std::uint8_t { kMonitorOff = 0, kMonitorOnRec = 1, kMonitorOn = 2 };

// Configuration record: four card entries of 160 bytes, 32-bit little-endian words; flags are -1
// (true) or 0 (false). Byte offsets within an entry:
constexpr std::size_t kConfigRecordSize = 640;
constexpr std::size_t kConfigEntrySize = 160;
namespace config {
constexpr std::size_t RemovalFlag = 0;
constexpr std::size_t CardSync = 4;
constexpr std::size_t MsgRate = 28;
constexpr std::size_t MsgDevConflict = 32;
constexpr std::size_t PlaySync = 36;
constexpr std::size_t RecSync = 40;
constexpr std::size_t GroupSync = 44;
constexpr std::size_t RemoveDc = 64;
constexpr std::size_t WriteIsPlayCursor = 124;
constexpr std::size_t Latency = 128;
constexpr std::size_t RestrictedRate = 132;
constexpr std::size_t RestrictedRes = 136;
constexpr std::size_t RestrictedDev = 140;
constexpr std::size_t RestrictedDevIndex = 144;
}  // namespace config

}  // namespace vcard
