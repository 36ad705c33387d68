// The control kit through Qt's accessibility, as a screen reader reaches it: the fader is a slider
// whose value is its position and whose text is read on its scale, set as a drag sets it; the level
// meter is a level indicator whose lamps are not objects of their own, announced at most once per
// round however often its lamps switch, and not at all while nobody listens.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <cmath>
#include <string>
#include <vector>

#include "controls/accessible_controls.h"
#include "controls/db_text.h"
#include "controls/levelmeter.h"
#include "controls/slider.h"
#include "controls_fixture.h"

namespace {

using namespace forms;
using controls::TLevelMeter;
using controls::TSlider;

TEST(DbText, ReadsAsSpoken) {
  const struct {
    double db;
    int decimals;
    const char* text;
  } cases[] = {
      {-10, 1, "\u221210 dB"},    {-12.345, 1, "\u221212.3 dB"}, {22.5, 1, "+22.5 dB"},
      {0, 1, "0 dB"},             {-0.04, 1, "0 dB"},            {-INFINITY, 1, "\u2212\u221E dB"},
      {NAN, 0, "\u2212\u221E dB"}, {-49.16, 0, "\u221249 dB"},   {3.96, 0, "+4 dB"},
  };
  for (const auto& c : cases) EXPECT_EQ(controls::DbText(c.db, c.decimals), c.text) << c.db;
}

TEST(FaderScale, InterpolatesBetweenMarksAndExtendsTheOuterSlopes) {
  static constexpr controls::TScaleMark kMarks[] = {{100, -30}, {200, -20}, {400, 0}};
  const controls::TFaderScale silent(kMarks, true, 0);
  const controls::TFaderScale open(kMarks, false);
  EXPECT_EQ(silent.Text(200), "\u221220 dB");
  EXPECT_EQ(silent.Text(300), "\u221210 dB");  // halfway between -20 and 0
  EXPECT_EQ(silent.Text(150), "\u221225 dB");
  EXPECT_EQ(silent.Text(50), "\u221235 dB");  // below the lowest mark: its segment's slope
  EXPECT_EQ(silent.Text(0), "\u2212\u221E dB");
  EXPECT_EQ(open.Text(0), "\u221240 dB");
  EXPECT_EQ(open.Text(500), "+10 dB");
}

TEST(LampDb, FollowsTheMetersLogarithmicLaw) {
  EXPECT_EQ(controls::LampDb(0, 40), -INFINITY);
  EXPECT_DOUBLE_EQ(controls::LampDb(39, 40), 0);
  // The level that lights exactly lamp i maps onto it: 511 * log10(1 + 25 v) / log10(26) = 511 i / 39.
  for (int i = 1; i < 40; ++i) {
    const double v = std::pow(10, controls::LampDb(i, 40) / 20);
    EXPECT_NEAR(511 * std::log10(1 + 25 * v) / std::log10(26.0), 511.0 * i / 39, 1e-9) << i;
  }
}

class AccessibleControlsTest : public zelto::test::ControlsTest {
 protected:
  void TearDown() override {
    if (listener != 0) forms::host::RemoveAccessibleListener(listener);
    ControlsTest::TearDown();
  }
  static QAccessibleInterface* Iface(TControl* control) { return QAccessible::queryAccessibleInterface(control->Peer()); }

  // The fader of the mixer windows (0..511 over 100 pixels) on a form; OnChange counted.
  TSlider* Fader() {
    form = new zelto::test::DescribedForm([&](TForm* f) {
      fader = new TSlider(f);
      fader->SetParent(f);
      fader->SetBounds(12, 12, 4, 112);
      fader->SetMax(511);
      fader->SetBtnHeight(26);
      fader->SetMoveRestriction(6);
      fader->OnChange = [this](TObject*) { changes.push_back(fader->Position()); };
    });
    form->Show();
    changes.clear();
    return fader;
  }
  TLevelMeter* Meter() {
    form = PlainForm();
    meter = new TLevelMeter(form);
    meter->SetParent(form);
    meter->SetLumiHeight(5);
    meter->SetHeight(163);
    form->Show();
    return meter;
  }
  // Listens as an inspector inside the program does, counting the value changes announced.
  void Listen() {
    listener = forms::host::AddAccessibleListener([this](TControl* control, forms::host::TAccessibleChange change) {
      if (control == meter && change == forms::host::TAccessibleChange::Value) ++events;
    });
  }

  TForm* form = nullptr;
  TSlider* fader = nullptr;
  TLevelMeter* meter = nullptr;
  std::vector<int> changes;
  int events = 0;
  int listener = 0;
};

TEST_F(AccessibleControlsTest, AFaderIsASliderWithItsPositionAndRange) {
  Fader();
  fader->SetPosition(309);
  QAccessibleInterface* iface = Iface(fader);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Slider);
  EXPECT_EQ(iface->childCount(), 0);
  QAccessibleValueInterface* value = iface->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->currentValue().toDouble(), 309);
  EXPECT_EQ(value->minimumValue().toDouble(), 0);
  EXPECT_EQ(value->maximumValue().toDouble(), 511);
  EXPECT_DOUBLE_EQ(value->minimumStepSize().toDouble(), 5.11);  // one pixel of 100
  EXPECT_EQ(iface->text(QAccessible::Value), "309");  // no scale given: the bare position
  static constexpr controls::TScaleMark kMarks[] = {{84, -30}, {309, -10}, {511, 0}};
  static const controls::TFaderScale scale(kMarks, true);
  controls::DescribeFader(fader, &scale);
  EXPECT_EQ(iface->text(QAccessible::Value), QString::fromUtf8("\u221210 dB"));
  EXPECT_EQ(iface->text(QAccessible::Description), QString::fromUtf8("\u221210 dB"));
  // Its knob is a part of it, not an object beside it.
  QAccessibleInterface* parent = Iface(form);
  for (int i = 0; i < parent->childCount(); ++i) EXPECT_NE(parent->child(i)->object(), fader->Knob()->Peer());
}

TEST_F(AccessibleControlsTest, SettingTheValueMovesTheFaderAsADragDoes) {
  Fader();
  QAccessibleValueInterface* value = Iface(fader)->valueInterface();
  const struct {
    double set;
    int position;
  } cases[] = {{309, 309}, {100.4, 100}, {100.5, 100}, {101.5, 102}, {-20, 0}, {9999, 511}};
  for (const auto& c : cases) {
    changes.clear();
    value->setCurrentValue(c.set);
    EXPECT_EQ(fader->Position(), c.position) << c.set;
    EXPECT_EQ(changes, std::vector<int>{c.position}) << c.set;  // one OnChange, as one drag step
  }
  // The knob stands where a drag to that position leaves it.
  EXPECT_EQ(fader->Knob()->Top(), 12 + 6 - 26 / 2);
  value->setCurrentValue(QVariant("not a number"));
  value->setCurrentValue(NAN);
  EXPECT_EQ(fader->Position(), 511);
}

TEST_F(AccessibleControlsTest, AMeterIsALevelIndicatorReadingItsShownLevel) {
  Meter();
  QAccessibleInterface* iface = Iface(meter);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::ProgressBar);
  EXPECT_EQ(iface->childCount(), 0);  // the 40 lamps are not objects
  QAccessibleValueInterface* value = iface->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(iface->text(QAccessible::Value), QString::fromUtf8("\u2212\u221E dB"));
  EXPECT_EQ(value->currentValue().toDouble(), -60);
  EXPECT_EQ(value->maximumValue().toDouble(), 0);
  // Only the lowest lamp lit (the bar's last lamp as it falls): a level below lamp 1's, not silence.
  meter->Lamp(0)->SetOn(true);
  EXPECT_EQ(iface->text(QAccessible::Value), QString::fromStdString("< " + controls::DbText(controls::LampDb(1, 40), 0)));
  meter->Lamp(0)->SetOn(false);
  meter->SetLevel(32767);  // full scale: every lamp
  EXPECT_EQ(iface->text(QAccessible::Value), "0 dB");
  EXPECT_EQ(value->currentValue().toDouble(), 0);
  // The bar falls a lamp per tick while the peak lamp holds: the level read is the bar's top, below
  // the dark lamps that part it from the peak.
  for (int i = 0; i < 10; ++i) meter->Perform(controls::WM_METER_TICK, 0, 0);
  ASSERT_TRUE(meter->Lamp(39)->On());
  ASSERT_FALSE(meter->Lamp(38)->On());
  int top = 38;
  while (!meter->Lamp(top)->On()) --top;
  EXPECT_LT(top, 32);
  const double bar = value->currentValue().toDouble();
  EXPECT_DOUBLE_EQ(bar, controls::LampDb(top, 40));
  EXPECT_EQ(iface->text(QAccessible::Value),
            QString::fromStdString(controls::DbText(bar, 0) + ", peak 0 dB"));
  EXPECT_TRUE(iface->state().readOnly);
  value->setCurrentValue(0.0);  // a shown value is not set from outside
  EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), bar);
}

TEST_F(AccessibleControlsTest, AMeterIsAnnouncedOncePerRoundHoweverOftenItsLampsSwitch) {
  Meter();
  Iface(meter);  // looked at by assistive technology
  // Nobody listens: nothing is announced.
  meter->SetLevel(32767);
  forms::host::AnnounceAccessibleChanges();
  Listen();
  forms::host::AnnounceAccessibleChanges();
  EXPECT_EQ(events, 1);  // the level it was told last differs
  for (int i = 0; i < 200; ++i) {
    meter->SetLevel(i * 150);
    meter->Perform(controls::WM_METER_TICK, 0, 0);
  }
  forms::host::AnnounceAccessibleChanges();
  EXPECT_EQ(events, 2);
  forms::host::AnnounceAccessibleChanges();  // nothing changed since
  EXPECT_EQ(events, 2);
}

TEST_F(AccessibleControlsTest, AListenerRemovedWhileAnotherIsToldHearsNothingMore) {
  Meter();
  Iface(meter);
  int second = 0;
  std::vector<std::string> told;
  // The first listener (an inspector closing) removes the second while it is told.
  const int first = forms::host::AddAccessibleListener([&](TControl*, forms::host::TAccessibleChange) {
    told.push_back("first");
    forms::host::RemoveAccessibleListener(second);
  });
  second = forms::host::AddAccessibleListener([&](TControl*, forms::host::TAccessibleChange) { told.push_back("second"); });
  meter->SetLevel(32767);
  forms::host::AnnounceAccessibleChanges();
  forms::host::RemoveAccessibleListener(first);
  EXPECT_EQ(told, std::vector<std::string>{"first"});
}

}  // namespace
