#pragma once
// An in-process wave driver for unit tests: devices with the capabilities a test gives them, every
// message recorded, answers scripted per message or computed by a callback.
//
//   auto driver = std::make_shared<RecordingWaveDriver>();
//   driver->AddInDevice("Zelto Analog Record 1-2", MM_ZELTO, MM_ZELTO_WAVEIN);
//   driver->SetBlock(WaveDirection::In, 0x4032, {0x34, 0x12, 0x78, 0x56});  // a GET fills its block
//   ScopedWaveDrivers installed({driver});
//   ... run the code under test ...
//   EXPECT_EQ(driver->Calls(0x4033).size(), 1u);
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "host/wave/wave_driver.h"

namespace win::host {

struct WaveCall {
  WaveDirection direction;
  UINT device;     // the driver's own device number
  UINT_PTR handle; // the handle the program holds (0 for count, capabilities and queries)
  UINT message;
  DWORD_PTR dw1;
  DWORD_PTR dw2;
  std::vector<BYTE> format;  // for an open: the format with its extra bytes

  bool operator==(const WaveCall& other) const = default;
};

class RecordingWaveDriver : public WaveDriver {
 public:
  // Computes an answer for a call, or nothing to fall back to the scripted answers.
  using Handler = std::function<std::optional<MMRESULT>(const WaveCall& call)>;

  void AddInDevice(std::string_view name, WORD mid, WORD pid);
  void AddOutDevice(std::string_view name, WORD mid, WORD pid);

  // Answer of a message in a direction (for every device, or for one).
  void SetAnswer(WaveDirection direction, UINT message, MMRESULT result);
  void SetAnswer(WaveDirection direction, UINT device, UINT message, MMRESULT result);
  // A message whose dw1 is a 16:16 block address gets these bytes written into the block (only
  // when the address and size lie inside a block of the heap; otherwise MMSYSERR_INVALPARAM).
  void SetBlock(WaveDirection direction, UINT message, std::vector<BYTE> bytes);
  void SetBlock(WaveDirection direction, UINT device, UINT message, std::vector<BYTE> bytes);
  void SetHandler(Handler handler);

  // Every message in arrival order; or only those of one message number (either direction).
  std::vector<WaveCall> Calls() const;
  std::vector<WaveCall> Calls(UINT message) const;
  void ClearCalls();
  // Handles the program holds open on this driver.
  std::vector<UINT_PTR> OpenHandles() const;

  DWORD Message(WaveDirection direction, UINT deviceId, UINT message, DWORD_PTR user, DWORD_PTR dw1,
                DWORD_PTR dw2) override;

 private:
  struct DeviceCaps {
    std::string name;
    WORD mid;
    WORD pid;
  };
  static constexpr UINT kAnyDevice = 0xFFFFFFFF;
  using Key = std::tuple<WaveDirection, UINT, UINT>;  // direction, device or kAnyDevice, message
  const std::vector<DeviceCaps>& Devices(WaveDirection direction) const;
  std::optional<MMRESULT> Scripted(const WaveCall& call) const;
  MMRESULT Standard(const WaveCall& call) const;

  mutable std::mutex mutex_;
  std::vector<DeviceCaps> in_, out_;
  std::map<Key, MMRESULT> answers_;
  std::map<Key, std::vector<BYTE>> blocks_;
  Handler handler_;
  std::vector<WaveCall> calls_;
  std::map<DWORD_PTR, UINT_PTR> open_;  // instance value -> the program's handle
  DWORD_PTR nextInstance_ = 1;
};

}  // namespace win::host
