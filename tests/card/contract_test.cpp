// The product keeps its own copy of the driver's contract (card/driver_contract.h) and never
// includes the virtual card's (vcard/protocol/card_contract.h); these checks hold the two copies
// together: every code and size both name, and the device names the driver reports.
#include <gtest/gtest.h>

#include <string>

#include "card/driver_contract.h"
#include "host/wave/manufacturers.h"
#include "vcard/protocol/card_contract.h"
#include "vcard/protocol/device_names.h"

namespace {

// Sizes and counts.
static_assert(card::kMaxCards == vcard::kMaxCards);
static_assert(card::kPairsPerCard == vcard::kPairsPerCard);
static_assert(card::kSpdifPair == vcard::kSpdifPair);
static_assert(card::kChannelsPerCard == vcard::kInputsPerCard);
static_assert(card::kChannelsPerCard == 2 * vcard::kAnalogPairs);
static_assert(card::kSlotTableSize == vcard::kMaxCards * 2 * vcard::kPairsPerCard);

// Product identifiers of the devices, as the driver reports them.
static_assert(card::kProductIdRecord == win::MM_ZELTO_WAVEIN);
static_assert(card::kProductIdPlayback == win::MM_ZELTO_WAVEOUT);

// Driver messages on control handles.
static_assert(card::WIDM_GET_INPUT_GAIN == vcard::WIDM_GET_INPUT_GAIN);
static_assert(card::WIDM_SET_INPUT_GAIN == vcard::WIDM_SET_INPUT_GAIN);
static_assert(card::WIDM_GET_PAIR_STATE == vcard::WIDM_GET_PAIR_STATE);
static_assert(card::WIDM_SET_PAIR_STATE == vcard::WIDM_SET_PAIR_STATE);
static_assert(card::WIDM_START_METERING == vcard::WIDM_START_METERING);
static_assert(card::WIDM_STOP_METERING == vcard::WIDM_STOP_METERING);
static_assert(card::WIDM_GET_PEAKS == vcard::WIDM_GET_PEAKS);
static_assert(card::WIDM_GET_MONITOR_LEVEL == vcard::WIDM_GET_MONITOR_LEVEL);
static_assert(card::WIDM_SET_MONITOR_LEVEL == vcard::WIDM_SET_MONITOR_LEVEL);
static_assert(card::WIDM_GET_MONITOR_PUNCH == vcard::WIDM_GET_MONITOR_PUNCH);
static_assert(card::WIDM_SET_MONITOR_PUNCH == vcard::WIDM_SET_MONITOR_PUNCH);
static_assert(card::WODM_GETVOLUME == vcard::WODM_GETVOLUME);
static_assert(card::WODM_SETVOLUME == vcard::WODM_SETVOLUME);
static_assert(card::WODM_GET_OUTPUT_MUTE == vcard::WODM_GET_OUTPUT_MUTE);
static_assert(card::WODM_SET_OUTPUT_MUTE == vcard::WODM_SET_OUTPUT_MUTE);
static_assert(card::WODM_START_METERING == vcard::WODM_START_METERING);
static_assert(card::WODM_STOP_METERING == vcard::WODM_STOP_METERING);
static_assert(card::WODM_GET_PEAKS == vcard::WODM_GET_PEAKS);
static_assert(card::WODM_GET_DEVNODE == vcard::WODM_GET_DEVNODE);

// Configuration commands and the sizes of their records.
constexpr std::size_t BlockSizeOf(win::UINT code) {
  for (const vcard::ConfigCommand& command : vcard::kConfigCommands) {
    if (command.code == code) return command.blockSize;
  }
  return 0;
}
static_assert(static_cast<win::UINT>(card::CFG_GETSTATES) == vcard::CFG_GETSTATES);
static_assert(static_cast<win::UINT>(card::CFG_RECONFIGURABLE) == vcard::CFG_RECONFIGURABLE);
static_assert(static_cast<win::UINT>(card::CFG_GETCONFIG) == vcard::CFG_GETCONFIG);
static_assert(static_cast<win::UINT>(card::CFG_SETCONFIG) == vcard::CFG_SETCONFIG);
static_assert(BlockSizeOf(card::CFG_GETSTATES) == card::kStateRecordSize);
static_assert(card::kStateRecordSize == vcard::kStateRecordWords * 4);
static_assert(BlockSizeOf(card::CFG_RECONFIGURABLE) == card::kReconfigurableSize);
static_assert(BlockSizeOf(card::CFG_GETCONFIG) == card::kConfigRecordSize);
static_assert(BlockSizeOf(card::CFG_SETCONFIG) == card::kConfigRecordSize);
static_assert(card::kConfigRecordSize == vcard::kConfigRecordSize);
static_assert(card::kConfigRecordSize == card::kMaxCards * vcard::kConfigEntrySize);

// Every device the driver names carries the part by which the product tells its kind.
TEST(DriverContractTest, EveryDeviceNameCarriesThePartTheProductLooksFor) {
  for (int c = 0; c < vcard::kMaxCards; ++c) {
    for (int p = 0; p < vcard::kPairsPerCard; ++p) {
      const bool spdif = p == vcard::kSpdifPair;
      const std::string record = vcard::DeviceName(vcard::Direction::In, c, p);
      const std::string playback = vcard::DeviceName(vcard::Direction::Out, c, p);
      SCOPED_TRACE(record + " / " + playback);
      EXPECT_NE(record.find(spdif ? card::kSpdifRecordName : card::kAnalogRecordName), std::string::npos);
      EXPECT_NE(playback.find(spdif ? card::kSpdifPlaybackName : card::kAnalogPlaybackName), std::string::npos);
      // A name never carries the other kind's part, nor the other direction's.
      EXPECT_EQ(record.find(spdif ? card::kAnalogRecordName : card::kSpdifRecordName), std::string::npos);
      EXPECT_EQ(record.find("Playback"), std::string::npos);
      EXPECT_EQ(playback.find("Record"), std::string::npos);
    }
  }
}

}  // namespace
