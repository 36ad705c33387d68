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
#include "host/forms/speedbutton.h"
#include "host/win/gui/sysmenu.h"
#include "mixer/mixer_messages.h"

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

// A window's component of a name, as the type asked; null when there is none or it is of another type.
template <typename T>
T* Find(const forms::TComponent* window, const std::string& name) {
  return dynamic_cast<T*>(window->FindComponent(name));
}

// A window's fader of a number (1-based across cards), or null.
inline controls::TSlider* Fader(const forms::TComponent* window, int number) {
  for (int i = 0; i < window->ComponentCount(); ++i) {
    auto* fader = dynamic_cast<controls::TSlider*>(window->Components(i));
    if (fader != nullptr && fader->Number() == number) return fader;
  }
  return nullptr;
}

// The analog output window's mute button of a channel (0-based across cards: its Tag), or null.
inline forms::TSpeedButton* MuteButton(const forms::TComponent* window, int channel) {
  for (int i = 0; i < window->ComponentCount(); ++i) {
    auto* button = dynamic_cast<forms::TSpeedButton*>(window->Components(i));
    if (button != nullptr && button->Tag() == channel) return button;
  }
  return nullptr;
}

// The entries of a window's system menu after the standard ones: the text, "*" when checked.
inline std::vector<std::string> MenuExtras(const forms::TCustomForm* window) {
  std::vector<std::string> out;
  for (const auto& e : win::host::SystemMenuEntries(window->Handle())) {
    if (!e.separator && e.id >= 1 && e.id < 0xF000) out.push_back(e.text + (e.checked ? "*" : ""));
  }
  return out;
}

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
