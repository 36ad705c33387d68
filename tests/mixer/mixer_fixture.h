#pragma once
// A host with 1 to 4 cards behind an in-process recording wave driver, card discovery run, and an
// owner standing for the control window that records the WM_MIXER_CLOSED it receives.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "card/card_tables.h"
#include "controls/controls_fixture.h"
#include "host/wave/manufacturers.h"
#include "support/message_stepper.h"
#include "support/recording_wave_driver.h"
#include "host/wave/wave.h"
#include "mixer/mixer_messages.h"
#include "mixer/window_probes.h"

namespace mixer::test {

// Stands for the control window: the owner of the mixer windows.
class TOwnerWindow : public forms::TForm {
 public:
  TOwnerWindow() : forms::TForm(nullptr) {}
  std::vector<win::HWND> closed;  // lParam of every WM_MIXER_CLOSED, in order

 protected:
  void WndProc(forms::TMessage& message) override {
    if (message.Msg == WM_MIXER_CLOSED) closed.push_back(static_cast<win::HWND>(message.LParam));
    forms::TForm::WndProc(message);
  }
};

using zelto::test::TStepper;

class MixerTest : public zelto::test::ControlsTest {
 protected:
  // The devices of `cards` cards, as the card's driver names them, installed and discovered.
  void Discover(int cards) {
    static const char* kRoman[] = {"I", "II", "III", "IV"};
    for (int c = 0; c < cards; ++c) {
      for (int p = 0; p < 4; ++p) {
        const int n = 8 * c + 2 * p + 2;
        const std::string channels = std::to_string(n - 1) + "-" + std::to_string(n);
        driver->AddInDevice("Zelto Analog Record " + channels, win::MM_ZELTO, win::MM_ZELTO_WAVEIN);
        driver->AddOutDevice("Zelto Analog Playback " + channels, win::MM_ZELTO, win::MM_ZELTO_WAVEOUT);
      }
      driver->AddInDevice(std::string("Zelto S/PDIF Record ") + kRoman[c], win::MM_ZELTO, win::MM_ZELTO_WAVEIN);
      driver->AddOutDevice(std::string("Zelto S/PDIF Playback ") + kRoman[c], win::MM_ZELTO, win::MM_ZELTO_WAVEOUT);
    }
    installed = std::make_unique<win::host::ScopedWaveDrivers>(
        std::vector<std::shared_ptr<win::host::WaveDriver>>{driver});
    card::ScanCardDevices();
    driver->ClearCalls();
  }

  // The driver messages of one kind, in order.
  std::vector<win::host::WaveCall> Sent(win::UINT message) const { return driver->Calls(message); }

  void TearDown() override {
    if (owner != nullptr) owner->Free();
    owner = nullptr;
    ControlsTest::TearDown();
    installed.reset();
  }

  std::shared_ptr<win::host::RecordingWaveDriver> driver = std::make_shared<win::host::RecordingWaveDriver>();
  std::unique_ptr<win::host::ScopedWaveDrivers> installed;
  TOwnerWindow* owner = new TOwnerWindow();
};

}  // namespace mixer::test
