// The wave services with in-process drivers: numbering across drivers, the handle table, the
// platform's result codes.
#include <gtest/gtest.h>

#include <cstring>

#include "host/wave/manufacturers.h"
#include "support/recording_wave_driver.h"
#include "host/wave/wave.h"
#include "host/win/heap16.h"
#include "support/temp_host.h"

namespace {

using namespace win;
using win::host::RecordingWaveDriver;
using win::host::ScopedWaveDrivers;
using win::host::WaveCall;
using win::host::WaveDirection;

// The format that the card's control handles are opened with, extra bytes included.
struct ControlFormat {
  // cbSize 4 counts the four bytes of extra placed after the header, which the driver receives
  // along with the format.
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 4};
  char extra[5] = "CTRL";
};

class WaveServicesTest : public zelto::test::HostTest {
 protected:
  // first has one input and one output device, and second has two inputs. Input numbers therefore
  // run 0 for First In and 1 and 2 for second's devices 0 and 1.
  WaveServicesTest() {
    first->AddInDevice("First In", MM_MICROSOFT, 1);
    first->AddOutDevice("First Out", MM_MICROSOFT, 2);
    second->AddInDevice("Second In A", MM_ZELTO, MM_ZELTO_WAVEIN);
    second->AddInDevice("Second In B", MM_ZELTO, MM_ZELTO_WAVEIN);
  }
  std::shared_ptr<RecordingWaveDriver> first = std::make_shared<RecordingWaveDriver>();
  std::shared_ptr<RecordingWaveDriver> second = std::make_shared<RecordingWaveDriver>();
  // Declared after first and second, because members are built in declaration order and this list
  // needs both pointers.
  ScopedWaveDrivers installed{{first, second}};
  ControlFormat control;
};

TEST_F(WaveServicesTest, NumbersDevicesAcrossDriversInLoadOrder) {
  EXPECT_EQ(waveInGetNumDevs(), 3u);
  EXPECT_EQ(waveOutGetNumDevs(), 1u);
  WAVEINCAPSA caps{};
  // Global number 2 is second's device 1, and the driver is called with that number of its own.
  // Number 3 is past the end.
  ASSERT_EQ(waveInGetDevCapsA(2, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Second In B");
  EXPECT_EQ(caps.wMid, MM_ZELTO);
  EXPECT_EQ(caps.wPid, MM_ZELTO_WAVEIN);
  EXPECT_EQ(second->Calls(WIDM_GETDEVCAPS).back().device, 1u);  // the driver's own number
  EXPECT_EQ(waveInGetDevCapsA(3, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
  WAVEOUTCAPSA outCaps{};
  EXPECT_EQ(waveOutGetDevCapsA(0, &outCaps, sizeof outCaps), MMSYSERR_NOERROR);
  EXPECT_STREQ(outCaps.szPname, "First Out");
}

TEST_F(WaveServicesTest, CapabilitiesCopyNoMoreThanAsked) {
  WAVEINCAPSA caps;
  std::memset(&caps, 0xAB, sizeof caps);
  // A size of 4 covers only wMid and wPid, so the name keeps its 0xAB fill.
  ASSERT_EQ(waveInGetDevCapsA(0, &caps, 4), MMSYSERR_NOERROR);
  EXPECT_EQ(caps.wMid, MM_MICROSOFT);
  EXPECT_EQ(static_cast<unsigned char>(caps.szPname[0]), 0xABu);
}

TEST_F(WaveServicesTest, HandleCarriesMessagesUntilClosedOnce) {
  HWAVEIN handle = 0;
  // Device 1 is second's device 0. The driver gets the same handle the caller gets, the flags as
  // dw2, and the format with its extra bytes.
  ASSERT_EQ(waveInOpen(&handle, 1, &control.format, 77, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(waveInMessage(handle, 0x4033, 0x12345678, 0), MMSYSERR_NOERROR);

  std::vector<WaveCall> opens = second->Calls(WIDM_OPEN);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].handle, handle);
  EXPECT_EQ(opens[0].dw2, CALLBACK_WINDOW);
  ASSERT_EQ(opens[0].format.size(), sizeof(WAVEFORMATEX) + 4);
  EXPECT_EQ(std::memcmp(opens[0].format.data() + sizeof(WAVEFORMATEX), "CTRL", 4), 0);
  std::vector<WaveCall> sent = second->Calls(0x4033);
  ASSERT_EQ(sent.size(), 1u);
  // The message reaches the driver with the driver's device number 0, the handle, and both
  // parameters unchanged.
  EXPECT_EQ(sent[0], (WaveCall{WaveDirection::In, 0, handle, 0x4033, 0x12345678, 0, {}}));
  EXPECT_EQ(second->OpenHandles(), std::vector<UINT_PTR>{handle});

  EXPECT_EQ(waveInClose(handle), MMSYSERR_NOERROR);
  // After one close, every use of the handle is refused, and the driver has seen exactly one
  // close.
  EXPECT_EQ(waveInClose(handle), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveInMessage(handle, 0x4033, 0, 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(second->Calls(WIDM_CLOSE).size(), 1u);
  EXPECT_TRUE(second->OpenHandles().empty());
}

TEST_F(WaveServicesTest, HandlesAreNeverReusedAndKeepTheirDirection) {
  HWAVEIN in = 0;
  HWAVEOUT out = 0;
  ASSERT_EQ(waveInOpen(&in, 0, &control.format, 0, 0, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutOpen(&out, 0, &control.format, 0, 0, 0), MMSYSERR_NOERROR);
  EXPECT_NE(in, out);
  // An in handle is refused where an out handle is expected, and the reverse. A closed number is
  // not given out again.
  EXPECT_EQ(waveOutMessage(in, 0x10, 0, 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveInClose(out), MMSYSERR_INVALHANDLE);
  ASSERT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  HWAVEIN again = 0;
  ASSERT_EQ(waveInOpen(&again, 0, &control.format, 0, 0, 0), MMSYSERR_NOERROR);
  EXPECT_NE(again, in);
  EXPECT_EQ(waveInClose(in), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveServicesTest, OpenRefusals) {
  struct Case {
    const char* what;
    UINT device;
    bool format;
    DWORD flags;
    MMRESULT expected;
  };
  const Case cases[] = {
      {"device past the last", 3, true, 0, MMSYSERR_BADDEVICEID},
      {"the wave mapper", WAVE_MAPPER, true, 0, MMSYSERR_NOTSUPPORTED},
      {"no format", 0, false, 0, MMSYSERR_INVALPARAM},
      {"function callback", 0, true, 0x00030000, MMSYSERR_NOTSUPPORTED},
      {"unknown flag", 0, true, 0x100, MMSYSERR_INVALFLAG},
  };
  // Each refusal must set the handle from 99 to 0, and none may reach first's open.
  for (const Case& c : cases) {
    HWAVEIN handle = 99;
    EXPECT_EQ(waveInOpen(&handle, c.device, c.format ? &control.format : nullptr, 0, 0, c.flags), c.expected)
        << c.what;
    EXPECT_EQ(handle, 0u) << c.what;
  }
  EXPECT_TRUE(first->Calls(WIDM_OPEN).empty());
  // Without WAVE_FORMAT_QUERY a null handle pointer is refused, unlike in FormatQueryOpensNothing.
  EXPECT_EQ(waveInOpen(nullptr, 0, &control.format, 0, 0, 0), MMSYSERR_INVALPARAM);
}

TEST_F(WaveServicesTest, DriverAnswersPassThrough) {
  // This answer is for second's device 1, global number 2, alone. The refused open records no
  // handle, while the other device still opens.
  second->SetAnswer(WaveDirection::In, 1, WIDM_OPEN, MMSYSERR_ALLOCATED);
  HWAVEIN handle = 0;
  EXPECT_EQ(waveInOpen(&handle, 2, &control.format, 0, 0, 0), MMSYSERR_ALLOCATED);
  EXPECT_EQ(handle, 0u);
  EXPECT_TRUE(second->OpenHandles().empty());
  ASSERT_EQ(waveInOpen(&handle, 1, &control.format, 0, 0, 0), MMSYSERR_NOERROR);  // the other device

  // An answer given without a device covers all of second's input devices. The handler set next
  // takes precedence for the messages it answers. Any other message, such as 0x4038, falls back to
  // success.
  second->SetAnswer(WaveDirection::In, 0x403A, MMSYSERR_NOTSUPPORTED);
  EXPECT_EQ(waveInMessage(handle, 0x403A, 0, 0), MMSYSERR_NOTSUPPORTED);
  second->SetHandler([](const WaveCall& call) -> std::optional<MMRESULT> {
    if (call.message == 0x403A) return MMSYSERR_NOMEM;
    return std::nullopt;
  });
  EXPECT_EQ(waveInMessage(handle, 0x403A, 0, 0), MMSYSERR_NOMEM);
  EXPECT_EQ(waveInMessage(handle, 0x4038, 0, 0), MMSYSERR_NOERROR);
}

TEST_F(WaveServicesTest, FormatQueryOpensNothing) {
  // A query passes the format to the driver's open but records no handle.
  EXPECT_EQ(waveInOpen(nullptr, 0, &control.format, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
  EXPECT_EQ(first->Calls(WIDM_OPEN).size(), 1u);
  EXPECT_TRUE(first->OpenHandles().empty());
}

TEST_F(WaveServicesTest, RefusedCloseKeepsTheHandleOpen) {
  HWAVEOUT handle = 0;
  ASSERT_EQ(waveOutOpen(&handle, 0, &control.format, 0, 0, 0), MMSYSERR_NOERROR);
  // A refused close keeps the handle usable. Once the driver agrees, the close takes effect, and
  // only once.
  first->SetAnswer(WaveDirection::Out, WODM_CLOSE, WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutClose(handle), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutMessage(handle, 0x10, 0, 0), MMSYSERR_NOERROR);
  first->SetAnswer(WaveDirection::Out, WODM_CLOSE, MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(handle), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(handle), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveServicesTest, ScriptedBlockIsWrittenOnlyInsideTheBlock) {
  HWAVEIN handle = 0;
  ASSERT_EQ(waveInOpen(&handle, 1, &control.format, 0, 0, 0), MMSYSERR_NOERROR);
  // The four scripted bytes are written at the address in the first parameter and read back as the
  // words 0x1234 and 0x5678. block+4 leaves four bytes to the end of the 8-byte block, but block+6
  // leaves only two, so that call is refused and writes nothing.
  second->SetBlock(WaveDirection::In, 0x4032, {0x34, 0x12, 0x78, 0x56});
  DWORD block = WOWGlobalAllocLock16(GMEM_ZEROINIT, 8, nullptr);
  ASSERT_NE(block, 0u);
  auto* words = static_cast<WORD*>(WOWGetVDMPointer(block, 8, TRUE));
  EXPECT_EQ(waveInMessage(handle, 0x4032, block + 4, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(words[2], 0x1234);
  EXPECT_EQ(words[3], 0x5678);
  EXPECT_EQ(waveInMessage(handle, 0x4032, block + 6, 0), MMSYSERR_INVALPARAM);  // two bytes short
  EXPECT_EQ(words[3], 0x5678);
  // A device of its own answers differently from the rest.
  second->SetBlock(WaveDirection::In, 1, 0x4032, {0x01, 0x00, 0x02, 0x00});
  // other is global number 2, second's device 1, and gets that device's own block. handle is
  // second's device 0 and keeps the block set for every device.
  HWAVEIN other = 0;
  ASSERT_EQ(waveInOpen(&other, 2, &control.format, 0, 0, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInMessage(other, 0x4032, block, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(words[0], 1);
  EXPECT_EQ(waveInMessage(handle, 0x4032, block, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(words[0], 0x1234);
  WOWGlobalUnlockFree16(block);
}

}  // namespace
