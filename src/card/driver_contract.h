#pragma once
// What the mixer manager relies on in the card's wave driver Zelto.DRV: the device identifiers and
// names, the control format that opens a control handle, and the driver messages.
#include <cstdint>

namespace card {

// Product identifiers of the card's devices.
constexpr std::uint16_t kProductIdRecord = 5;
constexpr std::uint16_t kProductIdPlayback = 6;

// Parts of the device names that tell the card's devices apart.
constexpr const char* kAnalogRecordName = "Analog Record";
constexpr const char* kAnalogPlaybackName = "Analog Playback";
constexpr const char* kSpdifRecordName = "S/PDIF Record";
constexpr const char* kSpdifPlaybackName = "S/PDIF Playback";

constexpr int kMaxCards = 4;
constexpr int kPairsPerCard = 5;        // four analog stereo pairs and the S/PDIF pair
constexpr int kSpdifPair = 4;
constexpr int kChannelsPerCard = 8;     // analog channels
constexpr int kSlotTableSize = 40;

// Driver messages on control handles: WIDM_ on wave-in, WODM_ on wave-out handles.
constexpr std::uint32_t WIDM_GET_INPUT_GAIN = 0x4032;
constexpr std::uint32_t WIDM_SET_INPUT_GAIN = 0x4033;
constexpr std::uint32_t WIDM_GET_PAIR_STATE = 0x4034;
constexpr std::uint32_t WIDM_SET_PAIR_STATE = 0x4035;
constexpr std::uint32_t WIDM_START_METERING = 0x4038;
constexpr std::uint32_t WIDM_STOP_METERING = 0x4039;
constexpr std::uint32_t WIDM_GET_PEAKS = 0x403A;
constexpr std::uint32_t WIDM_GET_MONITOR_LEVEL = 0x403B;
constexpr std::uint32_t WIDM_SET_MONITOR_LEVEL = 0x403C;
constexpr std::uint32_t WIDM_GET_MONITOR_PUNCH = 0x403D;
constexpr std::uint32_t WIDM_SET_MONITOR_PUNCH = 0x403E;
constexpr std::uint32_t WODM_GETVOLUME = 0x0010;
constexpr std::uint32_t WODM_SETVOLUME = 0x0011;
constexpr std::uint32_t WODM_GET_OUTPUT_MUTE = 0x4001;
constexpr std::uint32_t WODM_SET_OUTPUT_MUTE = 0x4002;
constexpr std::uint32_t WODM_START_METERING = 0x4007;
constexpr std::uint32_t WODM_STOP_METERING = 0x4008;
constexpr std::uint32_t WODM_GET_PEAKS = 0x4009;
constexpr std::uint32_t WODM_GET_DEVNODE = 0x4011;

// The configuration entry's commands and the sizes of their records.
constexpr int CFG_GETSTATES = 0x4001;
constexpr int CFG_RECONFIGURABLE = 0x4002;
constexpr int CFG_GETCONFIG = 0x4003;
constexpr int CFG_SETCONFIG = 0x4004;
constexpr int kStateRecordSize = 20;
constexpr int kReconfigurableSize = 4;
constexpr int kConfigRecordSize = 640;

}  // namespace card
