// The mixer windows through Qt's accessibility: the names of the controls that show no caption of
// their own, the faders read on the scale the window prints (each mark where its label stands),
// a fader set through the value interface and a mute button pressed through its action reaching
// the card as the hand's would.
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include <QAccessible>
#include <QAccessibleInterface>
#include <functional>
#include <string>
#include <vector>

#include "card/driver_contract.h"
#include "mixer/fader_scales.h"
#include "mixer/frm_analog_inp.h"
#include "mixer/frm_dig_inp.h"
#include "mixer/frm_mon.h"
#include "mixer/frm_wave_level.h"
#include "mixer_fixture.h"

namespace mixer {
namespace {

class AccessibleNamesTest : public test::MixerTest {
 protected:
  template <typename T>
  T* Open(int cards) {
    if (!discovered) Discover(cards);  // once: the devices stay for every window of the test
    discovered = true;
    T* w = nullptr;
    if constexpr (std::is_constructible_v<T, forms::TComponent*>) {
      w = new T(owner);
    } else {
      w = new T(owner, pairs);  // the input windows share the model of the input pairs
    }
    w->Show();
    window = w;
    driver->ClearCalls();
    return w;
  }
  QAccessibleInterface* Iface(forms::TControl* control) const {
    return QAccessible::queryAccessibleInterface(control->Peer());
  }
  QString NameOf(const std::string& component) const {
    auto* control = dynamic_cast<forms::TControl*>(window->FindComponent(component));
    EXPECT_NE(control, nullptr) << component;
    return control == nullptr ? QString() : Iface(control)->text(QAccessible::Name);
  }
  controls::TSlider* Fader(int number) const {
    for (int i = 0; i < window->ComponentCount(); ++i) {
      auto* fader = dynamic_cast<controls::TSlider*>(window->Components(i));
      if (fader != nullptr && fader->Number() == number) return fader;
    }
    return nullptr;
  }

  std::shared_ptr<TInputPairs> pairs = std::make_shared<TInputPairs>();
  TMixerWindow* window = nullptr;
  bool discovered = false;
};

TEST_F(AccessibleNamesTest, OutputControlsAreNamedByChannelAndFunction) {
  Open<TfrmWaveLevel>(2);
  const struct {
    const char* component;
    const char* name;
  } cases[] = {
      {"scrOut2", "Output 1 level"},         {"Slider16", "Output 16 level"},
      {"PlayLvMeter2", "Output 2 peak level"}, {"btnMuteOut1", "Output 1 mute"},
      {"Mute0000000F", "Output 16 mute"},    {"chkLink12", "Link outputs 1 and 2"},
      {"chkLink1516", "Link outputs 15 and 16"}, {"pnSlider12", "Outputs 1 and 2"},
      {"Panel4", "Outputs 7 and 8"},         {"chkPeakMeter", "Peak Meter"},
  };
  for (const auto& c : cases) EXPECT_EQ(NameOf(c.component), QString::fromUtf8(c.name)) << c.component;
  QAccessibleInterface* form = Iface(window);
  EXPECT_EQ(form->role(), QAccessible::Window);
  EXPECT_EQ(form->text(QAccessible::Name), "Analog Outputs");
  EXPECT_EQ(Iface(dynamic_cast<forms::TControl*>(window->FindComponent("Slider16")))->role(), QAccessible::Slider);
}

TEST_F(AccessibleNamesTest, InputAndMonitorButtonsSayTheirChannels) {
  Open<TfrmAnalogInp>(1);
  EXPECT_EQ(NameOf("SpeedButton14"), "Input 1 Line");
  EXPECT_EQ(NameOf("SpeedButton13"), "Input 1 Mic");
  EXPECT_EQ(NameOf("SpeedButton17"), "Inputs 3 and 4 CD");
  EXPECT_EQ(NameOf("Slider6"), "Input 5 gain");
  EXPECT_EQ(NameOf("chkLink12"), "Link inputs 1 and 2");  // its caption is its own component name
  window->Free();
  window = nullptr;
  Open<TfrmMon>(1);
  EXPECT_EQ(NameOf("SpeedButton11"), "Inputs 3 and 4 On");
  EXPECT_EQ(NameOf("SpeedButton22"), "Inputs 7 and 8 OnRec");
  EXPECT_EQ(NameOf("SpeedButton23"), "Inputs 1 and 2 Mute Play");
  EXPECT_EQ(NameOf("scrOut1"), "Input 2 monitor level");
  EXPECT_EQ(NameOf("chkLink78"), "Link inputs 7 and 8");
}

TEST_F(AccessibleNamesTest, DigitalMetersSayTheirCardLabel) {
  Open<TfrmDigInp>(3);
  std::vector<QString> names;
  for (controls::TLevelMeter* meter : window->MeterList()) names.push_back(Iface(meter)->text(QAccessible::Name));
  EXPECT_EQ(names, (std::vector<QString>{"S/PDIF IN left peak level", "S/PDIF IN right peak level",
                                         "S/PDIF IN II left peak level", "S/PDIF IN II right peak level",
                                         "S/PDIF IN III left peak level", "S/PDIF IN III right peak level"}));
}

// Every printed mark of a fader scale stands level with the knob's centre at the mark's position
// (within a pixel; an end mark within the few pixels its label stands beyond the knob's reach),
// and the fader reads the mark there.
TEST_F(AccessibleNamesTest, EachScaleMarkReadsWhereItsLabelStands) {
  struct Case {
    std::function<TMixerWindow*()> open;
    const char* fader;
    const controls::TFaderScale* scale;
    std::vector<const char*> labels;  // the marks' captions, in the order of the scale's marks
  };
  const Case cases[] = {
      {[this] { return Open<TfrmWaveLevel>(1); }, "scrOut2", &OutputLevelScale(), {"-30", "-20", "-10", "-5", "0"}},
      {[this] { return Open<TfrmAnalogInp>(1); }, "Slider1", &InputGainScale(), {"0", "5", "10", "15", "22.5"}},
      {[this] { return Open<TfrmMon>(1); }, "scrOut2", &MonitorLevelScale(), {"-35", "-20", "-10", "0", "+12"}},
  };
  for (const Case& c : cases) {
    c.open();
    SCOPED_TRACE(window->Caption());
    auto* fader = dynamic_cast<controls::TSlider*>(window->FindComponent(c.fader));
    ASSERT_NE(fader, nullptr);
    forms::TWinControl* column = fader->Parent();
    ASSERT_EQ(c.scale->Marks().size(), c.labels.size());
    for (size_t i = 0; i < c.labels.size(); ++i) {
      const controls::TScaleMark& mark = c.scale->Marks()[i];
      // The label right of the first column, in the column's parent.
      forms::TControl* label = nullptr;
      for (int k = 0; k < column->Parent()->ControlCount(); ++k) {
        forms::TControl* candidate = column->Parent()->Controls(k);
        if (candidate->Caption() == c.labels[i] && candidate->Left() == column->Left() + 55) label = candidate;
      }
      ASSERT_NE(label, nullptr) << c.labels[i];
      fader->SetPosition(mark.position);
      const int knobCentre = fader->Knob()->ClientToScreen({0, fader->Knob()->Height() / 2}).Y;
      const double labelCentre = label->ClientToScreen({0, 0}).Y + 5.5;
      // A mark at an end of the travel stands for that end, its label a little beyond the knob's reach.
      const bool end = mark.position == fader->Min() || mark.position == fader->Max();
      EXPECT_NEAR(knobCentre, labelCentre, end ? 3.0 : 1.0) << c.labels[i];
      const double db = std::stod(std::string(c.labels[i][0] == '+' ? c.labels[i] + 1 : c.labels[i]));
      EXPECT_EQ(mark.db, db);
      EXPECT_EQ(Iface(fader)->text(QAccessible::Value).toStdString(), c.scale->Text(mark.position));
    }
    window->Free();
    window = nullptr;
  }
  Open<TfrmWaveLevel>(1);
  EXPECT_EQ(Iface(Fader(1))->text(QAccessible::Value), QString::fromUtf8("\u2212\u221E dB"));  // the "∞" mark
}

TEST_F(AccessibleNamesTest, AFaderSetThroughItsValueSendsThePairAndMovesTheLinkedPartner) {
  Open<TfrmWaveLevel>(1);
  Iface(Fader(1))->valueInterface()->setCurrentValue(309.0);  // "-10"
  EXPECT_EQ(Fader(1)->Position(), 309);
  EXPECT_EQ(Fader(2)->Position(), 309);  // the link box is checked
  const auto sent = Sent(card::WODM_SETVOLUME);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].dw1, (static_cast<std::uintptr_t>(OutputLevel(309)) << 16) | OutputLevel(309));
  EXPECT_EQ(sent[0].handle, window->ControlHandle(0));
}

TEST_F(AccessibleNamesTest, TheMuteButtonIsAToggleThatItsPressActionClicks) {
  Open<TfrmWaveLevel>(1);
  auto* mute = dynamic_cast<forms::TSpeedButton*>(window->FindComponent("btnMuteOut1"));
  QAccessibleInterface* iface = Iface(mute);
  EXPECT_TRUE(iface->state().checkable);
  EXPECT_FALSE(iface->state().checked);
  ASSERT_NE(iface->actionInterface(), nullptr);
  EXPECT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(mute->Down());
  EXPECT_TRUE(iface->state().checked);
  EXPECT_TRUE(iface->state().pressed);
  const auto sent = Sent(card::WODM_SET_OUTPUT_MUTE);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].dw1, 0xFFFFu);
}

}  // namespace
}  // namespace mixer
