// The five mixer windows take one set of looks: every level meter is the same meter, every fader
// the same knob and travel, and every control a user works (fader, link box, mute, source or mode
// button, check box) is wired to a handler by its design row, also in the clones of a further card.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "mixer/frm_analog_inp.h"
#include "mixer/frm_dig_inp.h"
#include "mixer/frm_dig_out.h"
#include "mixer/frm_mon.h"
#include "mixer/frm_wave_level.h"
#include "mixer/input_pairs.h"
#include "mixer/window_looks.h"
#include "mixer_fixture.h"

namespace mixer::test {
namespace {

class WindowLooksTest : public MixerTest {
 protected:
  // Not inside a panel that the design hides (the digital output window's playback panel).
  static bool ShownInDesign(const forms::TControl* control) {
    for (const forms::TControl* c = control; c != nullptr; c = c->Parent()) {
      if (!c->Visible() && dynamic_cast<const forms::TCustomForm*>(c) == nullptr) return false;
    }
    return true;
  }
  std::shared_ptr<TInputPairs> pairs = std::make_shared<TInputPairs>();
};

TEST_F(WindowLooksTest, EveryWindowHasTheSameMetersAndFadersAndWiresEveryControlItsUserWorks) {
  Discover(2);
  struct Case {
    const char* name;
    std::function<TMixerWindow*(TOwnerWindow*, std::shared_ptr<TInputPairs>)> make;
    int faderMax;  // 0: the window has no faders
  };
  const Case cases[] = {
      {"Analog Inputs", [](auto* o, auto p) { return new TfrmAnalogInp(o, p); }, 32767},
      {"Analog Input Monitors", [](auto* o, auto p) { return new TfrmMon(o, p); }, 32767},
      {"Analog Outputs", [](auto* o, auto) { return new TfrmWaveLevel(o); }, 511},
      {"Digital Input", [](auto* o, auto) { return new TfrmDigInp(o); }, 0},
      {"Digital Output", [](auto* o, auto) { return new TfrmDigOut(o); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMixerWindow* window = c.make(owner, pairs);
    ASSERT_TRUE(window->Ready());
    int meters = 0, faders = 0;
    for (int i = 0; i < window->ComponentCount(); ++i) {
      forms::TComponent* component = window->Components(i);
      const std::string name = component->Name();
      if (auto* meter = dynamic_cast<controls::TLevelMeter*>(component)) {
        ++meters;
        EXPECT_EQ(meter->LumiHeight(), 5) << name;
        EXPECT_EQ(meter->NumLumisRed(), 1) << name;
        EXPECT_EQ(meter->NumLumisOrange(), 12) << name;
        EXPECT_EQ(meter->TimerInterval(), 40) << name;
        EXPECT_EQ(meter->LevelMaxHold(), 3000) << name;
      } else if (auto* fader = dynamic_cast<controls::TSlider*>(component)) {
        ++faders;
        EXPECT_EQ(fader->Min(), 0) << name;
        EXPECT_EQ(fader->Max(), c.faderMax) << name;
        EXPECT_EQ(fader->BtnHeight(), 26) << name;
        EXPECT_EQ(fader->BtnWidth(), 18) << name;
        EXPECT_EQ(fader->MoveRestriction(), 6) << name;
        EXPECT_TRUE(static_cast<bool>(fader->OnChange)) << name;
      } else if (auto* button = dynamic_cast<forms::TSpeedButton*>(component)) {
        EXPECT_TRUE(button->AllowAllUp()) << name;
        EXPECT_TRUE(static_cast<bool>(button->OnClick)) << name;
      } else if (auto* box = dynamic_cast<forms::TCheckBox*>(component); box != nullptr && ShownInDesign(box)) {
        EXPECT_TRUE(static_cast<bool>(box->OnClick)) << name;
      }
    }
    EXPECT_GT(meters + faders, 0);
    window->Free();
  }
}

}  // namespace
}  // namespace mixer::test
