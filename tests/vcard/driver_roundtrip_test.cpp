// Every driver message of the card, through the wave services, the real driver module and the
// real card service.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "host/wave/manufacturers.h"
#include "vcard/card_host.h"
#include "vcard/protocol/card_contract.h"

namespace vcard::test {
namespace {

using namespace win;

class DriverRoundTripTest : public CardHost {
 protected:
  void SetUp() override {
    // Two cards after one device of another driver, with the service running for every test.
    Install(2, 1);
    StartService();
  }
};

std::vector<std::uint8_t> LittleEndian(DWORD value) {
  // Least significant byte first, e.g. 0x1C74FFFF gives FF FF 74 1C, the order the card's answer
  // is compared in.
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

TEST_F(DriverRoundTripTest, TenDevicesPerCardAfterTheOtherDriversDevices) {
  // Device 0 belongs to the other driver, and each card adds five devices per direction: 1 + 2 × 5
  // = 11.
  ASSERT_EQ(waveInGetNumDevs(), 1u + 2 * 5);
  ASSERT_EQ(waveOutGetNumDevs(), 1u + 2 * 5);
  const char* in[] = {"Zelto Analog Record 1-2",   "Zelto Analog Record 3-4",   "Zelto Analog Record 5-6",
                      "Zelto Analog Record 7-8",   "Zelto S/PDIF Record I",     "Zelto Analog Record 9-10",
                      "Zelto Analog Record 11-12", "Zelto Analog Record 13-14", "Zelto Analog Record 15-16",
                      "Zelto S/PDIF Record II"};
  // Input devices 1 to 10: the first card's four analog pairs and S/PDIF I, then the second card's
  // pairs 9-16 and S/PDIF II.
  for (UINT i = 0; i < 10; ++i) {
    WAVEINCAPSA caps{};
    ASSERT_EQ(waveInGetDevCapsA(1 + i, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, in[i]);
    EXPECT_EQ(caps.wMid, MM_ZELTO);
    EXPECT_EQ(caps.wPid, MM_ZELTO_WAVEIN);
  }
  WAVEOUTCAPSA caps{};
  // Output device 10 is the last one, the second card's S/PDIF output.
  ASSERT_EQ(waveOutGetDevCapsA(10, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Zelto S/PDIF Playback II");
  EXPECT_EQ(caps.wPid, MM_ZELTO_WAVEOUT);
  ASSERT_EQ(waveOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_NE(caps.wMid, MM_ZELTO);
}

TEST_F(DriverRoundTripTest, OnlyTheControlFormatOpensAControlHandle) {
  const int device = InDevice("Zelto Analog Record 1-2");
  HWAVEIN handle = 0;
  ControlFormat format;
  format.format.nSamplesPerSec = 48000;
  // Each of these opens differs from the control format in one thing: rate 48000, extra tag
  // "CTRX", cbSize 0; every one answers ALLOCATED.
  EXPECT_EQ(waveInOpen(&handle, device, &format.format, 0, 0, 0), MMSYSERR_ALLOCATED);
  format = ControlFormat{};
  std::memcpy(format.extra, "CTRX", 4);
  EXPECT_EQ(waveInOpen(&handle, device, &format.format, 0, 0, 0), MMSYSERR_ALLOCATED);
  format = ControlFormat{};
  format.format.cbSize = 0;
  EXPECT_EQ(waveInOpen(&handle, device, &format.format, 0, 0, 0), MMSYSERR_ALLOCATED);
  // The other maker's device, where a program may land on a slot it did not find.
  EXPECT_EQ(waveInOpen(&handle, 0, &control_.format, 0, 0, 0), WAVERR_BADFORMAT);
  EXPECT_EQ(handle, 0u);
  // The exact control format opens the card's device, here with window 42 and CALLBACK_WINDOW.
  ASSERT_EQ(waveInOpen(&handle, device, &control_.format, 42, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(handle), MMSYSERR_NOERROR);
}

// Each value set travels by value and comes back, in the same four bytes, from the card.
TEST_F(DriverRoundTripTest, EveryValueSetIsReadBack) {
  struct Case {
    bool out;
    UINT set, get;
    DWORD value;
  };
  const Case cases[] = {
      {false, WIDM_SET_INPUT_GAIN, WIDM_GET_INPUT_GAIN, 0x1234ABCD},
      {false, WIDM_SET_PAIR_STATE, WIDM_GET_PAIR_STATE, 0x02020102},  // CD, muted, CD, monitor on
      {false, WIDM_SET_MONITOR_LEVEL, WIDM_GET_MONITOR_LEVEL, 0x00FF7FFE},
      {false, WIDM_SET_MONITOR_PUNCH, WIDM_GET_MONITOR_PUNCH, 0xFFFF0000},
      {true, WODM_SETVOLUME, WODM_GETVOLUME, 0x1C74FFFF},
      {true, WODM_SET_OUTPUT_MUTE, WODM_GET_OUTPUT_MUTE, 0x0000FFFF},
  };
  // The second pair of the second card, and beside it the first pair of that card.
  HWAVEIN in = OpenIn("Zelto Analog Record 11-12");
  HWAVEIN inBeside = OpenIn("Zelto Analog Record 9-10");
  HWAVEOUT out = OpenOut("Zelto Analog Playback 11-12");
  HWAVEOUT outBeside = OpenOut("Zelto Analog Playback 9-10");
  HeapBlock block(8);
  for (const Case& c : cases) {
    auto send = [&](bool beside, UINT message, DWORD dw1) {
      // Sends to the main or the neighbouring handle, in the direction the case names.
      return c.out ? waveOutMessage(beside ? outBeside : out, message, dw1, 0)
                   : waveInMessage(beside ? inBeside : in, message, dw1, 0);
    };
    ASSERT_EQ(send(false, c.set, c.value), MMSYSERR_NOERROR) << std::hex << c.set;
    // The get writes into the block's second word and the neighbour's get into its first, so a set
    // that reached the neighbouring pair would be caught.
    ASSERT_EQ(send(false, c.get, block.Address() + 4), MMSYSERR_NOERROR) << std::hex << c.get;
    EXPECT_EQ(block.Copy(4, 4), LittleEndian(c.value)) << std::hex << c.get;
    ASSERT_EQ(send(true, c.get, block.Address()), MMSYSERR_NOERROR);
    EXPECT_NE(block.Copy(0, 4), LittleEndian(c.value)) << "the pair beside changed too: " << std::hex << c.set;
  }
}

TEST_F(DriverRoundTripTest, DeviceNodesAreDistinctPerCard) {
  HeapBlock block(8);
  HWAVEOUT first = OpenOut("Zelto Analog Playback 1-2");
  HWAVEOUT second = OpenOut("Zelto S/PDIF Playback II");
  // Each handle's node goes into its own half of the block.
  ASSERT_EQ(waveOutMessage(first, WODM_GET_DEVNODE, block.Address(), 0), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutMessage(second, WODM_GET_DEVNODE, block.Address() + 4, 0), MMSYSERR_NOERROR);
  DWORD nodes[2];
  std::memcpy(nodes, block.Bytes(), 8);
  EXPECT_NE(nodes[0], 0u);
  EXPECT_NE(nodes[1], 0u);
  EXPECT_NE(nodes[0], nodes[1]);
}

TEST_F(DriverRoundTripTest, MetersMoveOnlyWhileMetering) {
  HeapBlock peaks(8);
  HWAVEIN in = OpenIn("Zelto S/PDIF Record I");
  HWAVEOUT out = OpenOut("Zelto Analog Playback 1-2");
  auto read = [&](bool output) {
    UINT message = output ? WODM_GET_PEAKS : WIDM_GET_PEAKS;
    MMRESULT result = output ? waveOutMessage(out, message, peaks.Address(), 0) : waveInMessage(in, message, peaks.Address(), 0);
    EXPECT_EQ(result, MMSYSERR_NOERROR);
    std::int32_t values[2];
    std::memcpy(values, peaks.Bytes(), 8);
    return std::vector<std::int32_t>(values, values + 2);
  };
  // Before metering starts, the input's peaks read zero.
  EXPECT_EQ(read(false), (std::vector<std::int32_t>{0, 0}));
  ASSERT_EQ(waveInMessage(in, WIDM_START_METERING, 0, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutMessage(out, WODM_START_METERING, 0, 0), MMSYSERR_NOERROR);
  // Polled as the mixer windows poll, until the signal has shown some life (bounded).
  std::set<std::int32_t> seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Polls every 20 ms until four distinct nonzero peaks have been seen or 5 s have passed; every
  // peak must lie within 0..32767.
  while (seen.size() < 4 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (bool output : {false, true}) {
      for (std::int32_t peak : read(output)) {
        EXPECT_GE(peak, 0);
        EXPECT_LE(peak, 32767);
        if (peak > 0) seen.insert(peak);
      }
    }
  }
  EXPECT_GE(seen.size(), 4u) << "the meters do not move";
  // Only the input's metering is stopped, and only the input is checked for zero afterwards.
  ASSERT_EQ(waveInMessage(in, WIDM_STOP_METERING, 0, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(read(false), (std::vector<std::int32_t>{0, 0}));
}

TEST_F(DriverRoundTripTest, BadRequestsAnswerAnErrorAndChangeNothing) {
  HWAVEIN in = OpenIn("Zelto Analog Record 1-2");
  HWAVEIN spdif = OpenIn("Zelto S/PDIF Record I");
  // Six bytes filled with 0x5A: at address + 4 only two remain, too few for a 4-byte gain, and the
  // whole block must keep its fill after every case.
  HeapBlock block(6);
  std::memset(block.Bytes(), 0x5A, 6);
  struct Case {
    const char* what;
    HWAVEIN handle;
    UINT message;
    DWORD dw1, dw2;
    MMRESULT expected;
  };
  const Case cases[] = {
      {"block runs past its end", in, WIDM_GET_INPUT_GAIN, block.Address() + 4, 0, MMSYSERR_INVALPARAM},
      {"no block at that selector", in, WIDM_GET_PAIR_STATE, 0x7FFF0000, 0, MMSYSERR_INVALPARAM},
      {"peaks need eight bytes", in, WIDM_GET_PEAKS, block.Address(), 0, MMSYSERR_INVALPARAM},
      {"second parameter not 0", in, WIDM_SET_INPUT_GAIN, 0x11112222, 1, MMSYSERR_INVALPARAM},
      {"source out of range", in, WIDM_SET_PAIR_STATE, 0x00000003, 0, MMSYSERR_INVALPARAM},
      {"CD on a pair without CD", in, WIDM_SET_PAIR_STATE, 0x00000002, 0, MMSYSERR_INVALPARAM},
      {"monitor mode out of range", in, WIDM_SET_PAIR_STATE, 0x03000000, 0, MMSYSERR_INVALPARAM},
      {"the S/PDIF input has no gain", spdif, WIDM_SET_INPUT_GAIN, 0x11112222, 0, MMSYSERR_NOTSUPPORTED},
      {"an output message on an input", in, WODM_SETVOLUME, 0x11112222, 0, MMSYSERR_NOTSUPPORTED},
      {"unknown message", in, 0x4040, 0, 0, MMSYSERR_NOTSUPPORTED},
  };
  std::string before;
  // The status is captured before and after the bad requests to show that none of them changed a
  // value.
  ASSERT_EQ(Vcard({"status", "--json"}, &before), 0);
  for (const Case& c : cases) {
    EXPECT_EQ(waveInMessage(c.handle, c.message, c.dw1, c.dw2), c.expected) << c.what;
  }
  EXPECT_EQ(block.Copy(0, 6), std::vector<std::uint8_t>(6, 0x5A));
  std::string after;
  ASSERT_EQ(Vcard({"status", "--json"}, &after), 0);
  // Compares only the text before the "received" key, so what comes after it may differ while
  // every value before it must match.
  auto values = [](const std::string& status) { return status.substr(0, status.find("\"received\"")); };
  EXPECT_EQ(values(before), values(after));
}

}  // namespace
}  // namespace vcard::test
