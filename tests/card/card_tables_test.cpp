/*
 * Checks how the card's tables are filled from the wave devices that a recording driver reports:
 * which devices make a card, which slots and device nodes they fill, and how control handles are
 * opened and closed on them. Each fixture test adds devices, installs the driver with Install,
 * then calls ScanCardDevices before it reads CardCount, CardsPresent and the slot tables. The name
 * parsers that discovery relies on are tested on their own at the end.
 */
#include "card/card_tables.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/wave/manufacturers.h"
#include "support/recording_wave_driver.h"
#include "host/wave/wave.h"
#include "host/win/exceptions.h"
#include "support/temp_host.h"

namespace card {
namespace {

using win::host::RecordingWaveDriver;
using win::host::WaveDirection;

// Five numerals, one more than the four cards, so that a fifth card can be named for
// DevicesOfAFifthCardAreIgnored.
constexpr const char* kRoman[] = {"I", "II", "III", "IV", "V"};

// Adds the ten devices of card c, as the card's driver names them.
void AddCard(RecordingWaveDriver& driver, int c, bool withSpdifIn = true) {
  for (int p = 0; p < 4; ++p) {
    // n is the upper channel of pair p on card c, with eight channels per card: card 0 pair 0
    // gives 1-2, and card 1 pair 3 gives 15-16.
    const int n = 8 * c + 2 * p + 2;
    const std::string channels = std::to_string(n - 1) + "-" + std::to_string(n);
    driver.AddInDevice("Zelto Analog Record " + channels, win::MM_ZELTO, win::MM_ZELTO_WAVEIN);
    driver.AddOutDevice("Zelto Analog Playback " + channels, win::MM_ZELTO, win::MM_ZELTO_WAVEOUT);
  }
  // Leaving this out gives a card only nine devices, and NineDevicesOfOneCardCountNoCard shows
  // that such a card is not counted.
  if (withSpdifIn) driver.AddInDevice(std::string("Zelto S/PDIF Record ") + kRoman[c], win::MM_ZELTO, win::MM_ZELTO_WAVEIN);
  driver.AddOutDevice(std::string("Zelto S/PDIF Playback ") + kRoman[c], win::MM_ZELTO, win::MM_ZELTO_WAVEOUT);
}

class CardDiscoveryTest : public zelto::test::HostTest {
 protected:
  // The driver is installed only when this is called, so each test adds its devices first.
  void Install() { installed = std::make_unique<win::host::ScopedWaveDrivers>(std::vector<std::shared_ptr<win::host::WaveDriver>>{driver}); }
  std::shared_ptr<RecordingWaveDriver> driver = std::make_shared<RecordingWaveDriver>();
  std::unique_ptr<win::host::ScopedWaveDrivers> installed;
};

TEST_F(CardDiscoveryTest, NoDeviceOfTheMakerFindsNoCard) {
  driver->AddInDevice("Other Wave In", win::MM_MICROSOFT, 5);
  driver->AddOutDevice("Other Analog Playback 1-2", win::MM_MICROSOFT, 6);
  Install();
  ScanCardDevices();
  EXPECT_EQ(CardCount, 0);
  EXPECT_FALSE(CardsPresent);
  // When no card is found, no device node is asked for.
  EXPECT_TRUE(driver->Calls(WODM_GET_DEVNODE).empty());
}

TEST_F(CardDiscoveryTest, TwoCardsBehindAForeignDeviceFillTheirSlotsAndDeviceNodes) {
  driver->AddInDevice("Other Wave In", win::MM_MICROSOFT, 5);
  driver->AddOutDevice("Other Wave Out", win::MM_MICROSOFT, 6);
  AddCard(*driver, 0);
  AddCard(*driver, 1);
  // The four bytes answer the out direction's device node query; read little-endian they are
  // 0x12345678, so both cards get that node.
  driver->SetBlock(WaveDirection::Out, WODM_GET_DEVNODE, {0x78, 0x56, 0x34, 0x12});
  Install();
  ScanCardDevices();
  EXPECT_EQ(CardCount, 2);
  EXPECT_TRUE(CardsPresent);
  // Device 0 of each direction is the foreign one; each card's in devices: 4 analog then S/PDIF.
  for (int slot = 0; slot < 10; ++slot) {
    EXPECT_EQ(InDeviceBySlot[slot], static_cast<std::uint32_t>(1 + slot)) << slot;
    EXPECT_EQ(OutDeviceBySlot[slot], static_cast<std::uint32_t>(1 + slot)) << slot;
  }
  // Slot 10 would be a third card's first device; with two cards it stays 0.
  EXPECT_EQ(InDeviceBySlot[10], 0u);
  EXPECT_EQ(CardDevNode[0], 0x12345678u);
  EXPECT_EQ(CardDevNode[1], 0x12345678u);
  EXPECT_EQ(CardDevNode[2], 0u);
  // One handle per card on its first analog playback pair, without a window, closed again.
  auto opens = driver->Calls(win::WODM_OPEN);
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[0].device, 1u);
  // Card 1's first analog playback pair is out device 6, because the foreign device and card 0's
  // five devices come before it.
  EXPECT_EQ(opens[1].device, 6u);
  EXPECT_TRUE(driver->OpenHandles().empty());
}

TEST_F(CardDiscoveryTest, NineDevicesOfOneCardCountNoCard) {
  AddCard(*driver, 0, /*withSpdifIn=*/false);
  Install();
  ScanCardDevices();
  EXPECT_EQ(CardCount, 0);
  EXPECT_FALSE(CardsPresent);
}

TEST_F(CardDiscoveryTest, DevicesOfAFifthCardAreIgnored) {
  for (int c = 0; c < 5; ++c) AddCard(*driver, c);
  Install();
  ScanCardDevices();
  EXPECT_EQ(CardCount, 4);
  // Slot 19 is card 3's S/PDIF playback; with no foreign device, slot numbers and device numbers
  // coincide.
  EXPECT_EQ(OutDeviceBySlot[19], 19u);
}

TEST_F(CardDiscoveryTest, AnalogNameWithoutHyphenStopsDiscoveryWithTheConversionError) {
  AddCard(*driver, 0);
  driver->AddInDevice("Zelto Analog Record X", win::MM_ZELTO, win::MM_ZELTO_WAVEIN);
  Install();
  // Cleared so that the later check shows the error leaves the count unset, even though
  // CardsPresent is already true.
  CardCount = 0;
  try {
    ScanCardDevices();
    FAIL() << "no error";
  } catch (const win::EConvertError& error) {
    EXPECT_EQ(error.Message(), "DevNameChannelPairToCardId: Separator not found.");
  }
  EXPECT_TRUE(CardsPresent);
  EXPECT_EQ(CardCount, 0);
  EXPECT_EQ(InDeviceBySlot[4], 4u);  // entered before the bad name
}

TEST_F(CardDiscoveryTest, UnfilledSlotOpensDeviceZeroWhichRefusesTheControlFormat) {
  driver->AddOutDevice("Other Wave Out", win::MM_MICROSOFT, 6);
  driver->SetAnswer(WaveDirection::Out, 0, win::WODM_OPEN, win::MMSYSERR_ALLOCATED);
  Install();
  // With every out slot zeroed, slot 7 maps to device 0, the foreign device that is set to refuse
  // opens.
  OutDeviceBySlot.fill(0);
  EXPECT_THROW(OpenControlHandle(TDirection::Out, 7, 0), win::EAbort);
}

TEST_F(CardDiscoveryTest, SetsOpenTwoHandlesPerDeviceAndCloseOnce) {
  AddCard(*driver, 0);
  AddCard(*driver, 1);
  Install();
  ScanCardDevices();
  driver->ClearCalls();
  std::array<TControlHandle, 32> set{};
  OpenControlSet(42, TControlKind::Analog, TDirection::In, set, 0, CardCount - 1, 0, 7);
  auto opens = driver->Calls(win::WIDM_OPEN);
  ASSERT_EQ(opens.size(), 16u);
  // Two handles per device, eight per card: handles 0 and 1 open on device 0, and handle 8 opens
  // card 1's first record device, which is device 5.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(opens[i].device, static_cast<win::UINT>((i / 8) * 5 + (i % 8) / 2)) << i;
  for (int i = 0; i < 16; ++i) EXPECT_NE(set[i], 0u);
  // The control format: PCM stereo 44.1 kHz 16 bit with the four extra bytes "CTRL".
  const std::vector<win::BYTE>& format = opens[0].format;
  ASSERT_GE(format.size(), 22u);
  EXPECT_EQ(std::string(format.begin() + 18, format.begin() + 22), "CTRL");

  CloseControlSet(TDirection::In, 16, set);
  EXPECT_EQ(driver->Calls(win::WIDM_CLOSE).size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(set[i], 0u);
  // The first close zeroed the handles, so a second close makes no further call.
  CloseControlSet(TDirection::In, 16, set);
  EXPECT_EQ(driver->Calls(win::WIDM_CLOSE).size(), 16u);
}

TEST_F(CardDiscoveryTest, SpdifSetUsesTheFifthPairOfEachCard) {
  AddCard(*driver, 0);
  Install();
  ScanCardDevices();
  driver->ClearCalls();
  std::array<TControlHandle, 8> set{};
  OpenControlSet(0, TControlKind::Spdif, TDirection::Out, set, 0, 0, 0, 1);
  auto opens = driver->Calls(win::WODM_OPEN);
  ASSERT_EQ(opens.size(), 2u);
  // Card 0's fifth playback device, its S/PDIF pair, takes both handles.
  EXPECT_EQ(opens[0].device, 4u);
  EXPECT_EQ(opens[1].device, 4u);
  CloseControlSet(TDirection::Out, 2, set);
}

TEST_F(CardDiscoveryTest, RefusedOpenInASetKeepsTheHandlesOpenedSoFar) {
  AddCard(*driver, 0);
  driver->SetAnswer(WaveDirection::In, 1, win::WIDM_OPEN, win::MMSYSERR_ALLOCATED);
  Install();
  ScanCardDevices();
  std::array<TControlHandle, 8> set{};
  EXPECT_THROW(OpenControlSet(0, TControlKind::Analog, TDirection::In, set, 0, 0, 0, 7), win::EAbort);
  EXPECT_NE(set[0], 0u);
  EXPECT_NE(set[1], 0u);
  // The first handle of device 1 is the refused open, so it stays 0 while device 0's two handles
  // stay open.
  EXPECT_EQ(set[2], 0u);
  CloseControlSet(TDirection::In, 8, set);
  EXPECT_TRUE(driver->OpenHandles().empty());
}

// One expectation: a device name and the card and pair it should map to.
struct PairCase {
  const char* name;
  int card;
  int pair;
};

TEST(DevNameChannelPairToCardId, CardAndPairFromTheUpperChannel) {
  // Only the number after the last hyphen counts, as "a-b-16" shows: it gives card 1 pair 3, the
  // same as 15-16.
  const PairCase cases[] = {{"Zelto Analog Record 1-2", 0, 0},  {"Zelto Analog Record 7-8", 0, 3},
                            {"Zelto Analog Record 9-10", 1, 0}, {"Zelto Analog Playback 31-32", 3, 3},
                            {"a-b-16", 1, 3}};
  for (const PairCase& c : cases) {
    EXPECT_EQ(DevNameChannelPairToCardId(c.name, 8), std::make_pair(c.card, c.pair)) << c.name;
  }
}

TEST(DevNameChannelPairToCardId, ConversionErrors) {
  EXPECT_THROW(DevNameChannelPairToCardId("Zelto Analog Record", 8), win::EConvertError);
  EXPECT_THROW(DevNameChannelPairToCardId("Zelto Analog Record 1-x", 8), win::EConvertError);
  // A missing separator, a non-digit after it, or nothing after it each throws.
  EXPECT_THROW(DevNameChannelPairToCardId("Zelto Analog Record 1-", 8), win::EConvertError);
  // A number beyond 32 bits is a conversion error, however long; the largest one is a number.
  EXPECT_THROW(DevNameChannelPairToCardId("Zelto Analog Record 1-2147483648", 8), win::EConvertError);
  EXPECT_THROW(DevNameChannelPairToCardId("Zelto Analog Record 1-99999999999999999999999", 8), win::EConvertError);
  // The odd upper channel 2147483647 still maps, to card 268435455 pair 2.
  EXPECT_EQ(DevNameChannelPairToCardId("Zelto Analog Record 1-2147483647", 8), std::make_pair(268435455, 2));
}

TEST(DevNameRomanToCardId, NumeralsAndNonNumerals) {
  // These cases pin exact outcomes rather than a full Roman reading: V gives -1, IIII gives 2 and
  // XII gives 1.
  const std::pair<const char*, int> cases[] = {
      {"Zelto S/PDIF Record I", 0},  {"Zelto S/PDIF Record II", 1},  {"Zelto S/PDIF Record III", 2},
      {"Zelto S/PDIF Record IV", 3}, {"Zelto S/PDIF Record V", -1},  {"Zelto S/PDIF Record", -1},
      {"Zelto S/PDIF Record ", 0},   {"Zelto S/PDIF Record IIII", 2}, {"XII", 1}, {"", 0}};
  for (const auto& [name, card] : cases) EXPECT_EQ(DevNameRomanToCardId(name), card) << '"' << name << '"';
}

}  // namespace
}  // namespace card
