// The lamp, the bar graph and the level meter: lamps built and coloured, levels on the
// logarithmic scale, the fall-back and the peak hold on ticks, the meter's own timer, resizing.
#include <functional>
#include <set>

#include "controls/bargraph.h"
#include "controls/levelmeter.h"
#include "controls/meter_scale.h"
#include "controls_fixture.h"
#include "host/forms/automation.h"

#include <QJsonArray>

namespace {

using namespace forms;
using namespace controls;

// Collects the indices of lamps whose On() is set, counting from lamp 0, which sits lowest in the
// column (in the window meter lamp 0 has top 156 and lamp 39 top 0).
std::set<int> LitLamps(const TBarGraph* bar) {
  std::set<int> lit;
  for (int i = 0; i < bar->LampCount(); ++i) {
    if (bar->Lamp(i)->On()) lit.insert(i);
  }
  return lit;
}

// Inclusive at both ends, so Range(0, 39) holds 40 indices; a first index greater than the last
// gives an empty set.
std::set<int> Range(int first, int last) {
  std::set<int> r;
  for (int i = first; i <= last; ++i) r.insert(i);
  return r;
}

// a is taken by value, so the union is built on a copy and the caller's set stays as it was.
std::set<int> Joined(std::set<int> a, const std::set<int>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

class MeterTest : public zelto::test::ControlsTest {
 protected:
  // The meter as the mixer windows describe it: 163 high, lamps 5 high (40 lamps), 1 red and
  // 12 orange, a tick of 40 ms and a hold of 3000 ms (75 ticks).
  TLevelMeter* WindowMeter() {
    // The builder fills meter through the captured reference. Lamp 0 starts at 163 − 5 − 2 = 156,
    // and each lamp above sits 4 higher, so lamp 39 ends at 0.
    TLevelMeter* meter = nullptr;
    new zelto::test::DescribedForm([&](TForm* form) {
      auto* column = new TPanel(form);
      column->SetParent(form);
      column->SetBounds(4, 0, 53, 176);
      meter = new TLevelMeter(form);
      meter->SetParent(column);
      meter->SetLeft(6);
      meter->SetTop(6);
      meter->SetHeight(163);
      meter->SetLumiHeight(5);
      meter->SetNumLumisRed(1);
      meter->SetNumLumisOrange(12);
      meter->SetTimerInterval(40);
      meter->SetLevelMaxHold(3000);
    });
    return meter;
  }

  // The tick goes through the meter's message handling with the timer id in WPARAM. The result is
  // 1 when the tick was taken and 0 when an enabled own timer refuses a foreign id.
  static win::LRESULT Tick(TLevelMeter* meter, win::WPARAM timer = 0) {
    return meter->Perform(WM_METER_TICK, timer, 0);
  }
  static void Ticks(TLevelMeter* meter, int count) {
    for (int i = 0; i < count; ++i) Tick(meter);
  }
};

TEST_F(MeterTest, LampTakesItsFillOnlyWhenSwitched) {
  auto* lamp = new TLumi(PlainForm());
  EXPECT_EQ(lamp->Width(), 16);
  EXPECT_EQ(lamp->Height(), 6);
  EXPECT_EQ(lamp->Brush()->Color(), RGB(128, 128, 128));
  EXPECT_EQ(lamp->Pen()->Color(), clBlack);
  // Setting ColorOn while the lamp is dark leaves the grey fill; the brush only follows the colour
  // of the state SetOn picks.
  lamp->SetColorOn(clRed);
  EXPECT_EQ(lamp->Brush()->Color(), RGB(128, 128, 128));
  lamp->SetOn(true);
  EXPECT_EQ(lamp->Brush()->Color(), clRed);
  lamp->SetColorOff(clBlue);
  lamp->SetOn(true);
  EXPECT_EQ(lamp->Brush()->Color(), clRed);
  // Switching off takes ColorOff, here the blue set while the lamp was lit.
  lamp->SetOn(false);
  EXPECT_EQ(lamp->Brush()->Color(), clBlue);
}

TEST_F(MeterTest, BarGraphBuildsAGreenColumnAndNeverFallsThroughLevel) {
  auto* bar = new TBarGraph(PlainForm());
  EXPECT_EQ(bar->Width(), 18);
  EXPECT_EQ(bar->Height(), 164);
  EXPECT_EQ(bar->BevelOuter(), bvLowered);
  ASSERT_EQ(bar->LampCount(), 32);
  for (int i = 0; i < 32; ++i) {
    // Lamps are 15 wide (18 − 3) at left 1 and 6 high, each 5 above the one below, so lamp 0 has
    // top 164 − 6 − 2 = 156 and lamp 31 has top 1.
    EXPECT_EQ(bar->Lamp(i)->BoundsRect(), Bounds(1, 164 - 6 - 2 - i * 5, 15, 6)) << i;
    EXPECT_EQ(bar->Lamp(i)->ColorOn(), RGB(0, 255, 0));
    EXPECT_EQ(bar->Lamp(i)->Parent(), bar);
    // The lamps are the bar's only controls, in the same order as their indices.
    EXPECT_EQ(bar->Controls(i), bar->Lamp(i));
  }

  bar->SetLevel(65535 / 2);  // round(0.49999 * 31) = 15
  EXPECT_EQ(LitLamps(bar), Range(0, 15));
  bar->SetLevel(65536);  // above LevelMax: ignored entirely
  EXPECT_EQ(bar->Level(), 65535 / 2);
  bar->SetLevel(100);  // below the lit index: nothing falls
  EXPECT_EQ(bar->Level(), 100);
  EXPECT_EQ(LitLamps(bar), Range(0, 15));
  // Switching the whole bar on lights every lamp and moves LitIndex to the top, 31, although Level
  // still holds 100.
  bar->SetOn(true);
  EXPECT_EQ(LitLamps(bar), Range(0, 31));
  EXPECT_EQ(bar->LitIndex(), 31);
}

TEST_F(MeterTest, DefaultMeterColoursTwoRedAndTenOrange) {
  auto* meter = new TLevelMeter(PlainForm());
  EXPECT_STREQ(meter->ClassName(), "TLevelMeter");
  EXPECT_EQ(meter->LevelMax(), 32767);
  EXPECT_EQ(meter->TimerInterval(), 50);
  EXPECT_EQ(meter->LevelMaxHold(), 2000);
  ASSERT_EQ(meter->LampCount(), 32);
  for (int i = 0; i < 32; ++i) {
    // Colours are counted from the top: with 32 lamps, 2 red and 10 orange, lamps 30 and 31 are
    // red, 20 to 29 orange and 0 to 19 green.
    const TColor expected = i >= 30 ? RGB(255, 0, 0) : i >= 20 ? RGB(255, 128, 0) : RGB(0, 255, 0);
    EXPECT_EQ(meter->Lamp(i)->ColorOn(), expected) << i;
    EXPECT_FALSE(meter->Lamp(i)->On());
  }
}

TEST_F(MeterTest, WindowMeterHasFortyLampsColouredFromTheTop) {
  TLevelMeter* meter = WindowMeter();
  ASSERT_EQ(meter->LampCount(), 40);
  EXPECT_EQ(meter->Lamp(0)->Top(), 156);
  EXPECT_EQ(meter->Lamp(39)->Top(), 0);
  for (int i = 0; i < 40; ++i) {
    // With 40 lamps, 1 red and 12 orange, only lamp 39 is red and lamps 27 to 38 are orange.
    const TColor expected = i == 39 ? RGB(255, 0, 0) : i >= 27 ? RGB(255, 128, 0) : RGB(0, 255, 0);
    EXPECT_EQ(meter->Lamp(i)->ColorOn(), expected) << i;
  }
}

TEST_F(MeterTest, FullScaleFallsOneLampPerTickUnderTheHeldPeak) {
  TLevelMeter* meter = WindowMeter();
  meter->SetLevel(32767);
  // A full-scale level starts the hold at 3000 / 40 = 75 ticks and puts the peak on the top lamp.
  EXPECT_EQ(meter->HoldCounter(), 75);
  EXPECT_EQ(meter->PeakIndex(), 39);
  struct Case {
    int ticksSoFar;
    std::set<int> lit;
  } cases[] = {
      {0, Range(0, 39)},
      {1, Joined(Range(0, 37), {39})},  // the lamp just below the top goes dark
      {2, Joined(Range(0, 37), {39})},  // nothing new
      {3, Joined(Range(0, 36), {39})},
      {39, {0, 39}},
      {40, {39}},  // the bar has fallen
      {74, {39}},
      {75, {}},    // the hold of 3000 ms / 40 ms ran out
      {80, {}},
  };
  // The cases are cumulative: ticksSoFar counts ticks since the SetLevel above, and the loop sends
  // only the ticks missing since the previous case, so entries must come in rising order.
  int done = 0;
  for (const Case& c : cases) {
    // A meter without an enabled own timer takes every tick, returning 1, even after the bar and
    // the peak have gone dark.
    for (; done < c.ticksSoFar; ++done) EXPECT_EQ(Tick(meter), 1);
    EXPECT_EQ(LitLamps(meter), c.lit) << "after " << c.ticksSoFar << " ticks";
  }
  // After the hold ran out, both indices sit at 0, the bottom lamp, though lamp 0 itself is dark.
  EXPECT_EQ(meter->PeakIndex(), 0);
  EXPECT_EQ(meter->LitIndex(), 0);
}

TEST_F(MeterTest, LevelsMoveTheBarAndThePeakHold) {
  // A case is a list of SetLevel calls and tick runs applied in order. The levels map to lamps as
  // 1310 → 8, 5657 → 20, 10000 → 26 and 32767 → 39.
  enum Kind { kLevel, kTicks };
  struct Step {
    Kind kind;
    int value;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int litIndex, peakIndex, hold;
    std::set<int> lit;
  } cases[] = {
      {"level 0 holds nothing, yet starts the counter", {{kLevel, 0}}, 0, 0, 75, {}},
      {"ticks on a dark meter", {{kLevel, 0}, {kTicks, 3}}, 0, 0, 72, {}},
      {"a 25th of full scale", {{kLevel, 1310}}, 8, 8, 75, Range(0, 8)},
      {"above full scale changes no lamp but restarts the hold",
       {{kLevel, 0}, {kTicks, 1}, {kLevel, 65534}}, 0, 0, 75, {}},
      {"at or below the bar changes nothing once it fell",
       {{kLevel, 32767}, {kTicks, 2}, {kLevel, 16384}, {kLevel, 40000}}, 37, 39, 73, Joined(Range(0, 37), {39})},
      {"below the bar before the first tick restarts the hold",
       {{kLevel, 32767}, {kLevel, 16384}}, 39, 39, 75, Range(0, 39)},
      {"reaching the held peak again", {{kLevel, 32767}, {kTicks, 2}, {kLevel, 32767}}, 39, 39, 75, Range(0, 39)},
      {"passing a lower peak moves it", {{kLevel, 5657}, {kTicks, 5}, {kLevel, 10000}}, 26, 26, 75, Range(0, 26)},
      {"a lower level after the fall keeps the old peak",
       {{kLevel, 10000}, {kTicks, 10}, {kLevel, 5657}}, 20, 26, 65, Joined(Range(0, 20), {26})},
  };
  // Each case gets a new meter, so no level, index or counter carries over from the case before.
  for (const Case& c : cases) {
    TLevelMeter* meter = WindowMeter();
    for (const Step& s : c.steps) {
      if (s.kind == kLevel) {
        meter->SetLevel(s.value);
      } else {
        Ticks(meter, s.value);
      }
    }
    EXPECT_EQ(meter->LitIndex(), c.litIndex) << c.what;
    EXPECT_EQ(meter->PeakIndex(), c.peakIndex) << c.what;
    // The hold loses one per tick, so 3 ticks leave 72 and 10 ticks leave 65. Where a later level
    // restarts it, the case expects 75 again, while 5657 after the fall from 26 leaves 65.
    EXPECT_EQ(meter->HoldCounter(), c.hold) << c.what;
    EXPECT_EQ(LitLamps(meter), c.lit) << c.what;
  }
}

TEST_F(MeterTest, AllOnLightsEveryLampAndHoldsTheTop) {
  TLevelMeter* meter = WindowMeter();
  // SetOn(true) also sets Level to LevelMax and restarts the hold, as a full-scale SetLevel does.
  meter->SetOn(true);
  EXPECT_EQ(LitLamps(meter), Range(0, 39));
  EXPECT_EQ(meter->Level(), 32767);
  EXPECT_EQ(meter->PeakIndex(), 39);
  EXPECT_EQ(meter->HoldCounter(), 75);
}

TEST_F(MeterTest, OnlyASwitchedLampChangesItsBrush) {
  TLevelMeter* meter = WindowMeter();
  int brushChanges = 0;
  for (int i = 0; i < meter->LampCount(); ++i) {
    TBrush* brush = meter->Lamp(i)->Brush();
    // The previous OnChange is moved into the lambda by init-capture and still called, so the
    // lamps keep repainting while the count runs.
    brush->OnChange = [&brushChanges, repaint = brush->OnChange](TObject* sender) {
      ++brushChanges;
      repaint(sender);
    };
  }
  meter->SetLevel(1310);
  // 1310 lights lamps 0 to 8, nine brush changes; setting the same level again switches no lamp,
  // so the count stays.
  EXPECT_EQ(brushChanges, 9);
  meter->SetLevel(1310);
  EXPECT_EQ(brushChanges, 9);
  std::vector<int> perTick;
  for (int i = 0; i < 12; ++i) {
    brushChanges = 0;
    Tick(meter);
    perTick.push_back(brushChanges);
  }
  // Lamp 7, then the already dark lamp 7 again, then lamps 6 .. 0; from the 10th tick on the dark
  // lamp 0 again, while the peak lamp 8 stays lit for the hold of 75 ticks.
  EXPECT_EQ(perTick, (std::vector<int>{1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}));
}

TEST_F(MeterTest, RecolouringKeepsTheFillOfLitLamps) {
  TLevelMeter* meter = WindowMeter();
  meter->SetLevel(32767);
  meter->SetNumLumisRed(3);
  EXPECT_EQ(meter->Lamp(37)->ColorOn(), RGB(255, 0, 0));
  // Lamp 37 gets red as its ColorOn, but because it is already lit, its brush keeps the orange it
  // was switched on with.
  EXPECT_EQ(meter->Lamp(37)->Brush()->Color(), RGB(255, 128, 0));
  meter->SetNumLumisOrange(0);
  // With no orange, lamp 36, just below the three red ones, falls back to green.
  EXPECT_EQ(meter->Lamp(36)->ColorOn(), RGB(0, 255, 0));
}

TEST_F(MeterTest, ResizingMovesOrRebuildsTheLamps) {
  TLevelMeter* meter = WindowMeter();
  TLumi* bottom = meter->Lamp(0);
  meter->SetHeight(165);  // still 40 lamps: they move down
  ASSERT_EQ(meter->LampCount(), 40);
  EXPECT_EQ(meter->Lamp(0), bottom);
  // 165 − 5 − 2 = 158.
  EXPECT_EQ(bottom->Top(), 158);
  meter->SetWidth(20);
  // Lamp width follows the meter's width minus 3: 20 − 3 = 17.
  EXPECT_EQ(bottom->Width(), 17);

  meter->SetLevel(100);
  meter->SetHeight(167);  // room for 41: built anew, coloured, dark, and _On (false) applied again
  ASSERT_EQ(meter->LampCount(), 41);
  EXPECT_EQ(meter->Lamp(40)->ColorOn(), RGB(255, 0, 0));
  EXPECT_EQ(meter->Lamp(0)->Width(), 17);
  EXPECT_EQ(meter->Lamp(0)->Top(), 160);
  EXPECT_EQ(LitLamps(meter), std::set<int>{});
  // The rebuild also drops the level from 100 to 0.
  EXPECT_EQ(meter->Level(), 0);

  meter->SetLumiHeight(6);  // 167 div 5
  EXPECT_EQ(meter->LampCount(), 33);
  // The old lamps are gone from the controls, so the 33 new lamps are the meter's only children.
  EXPECT_EQ(meter->ControlCount(), 33);
  // The top lamp of the new column is red again, with colours counted from the top as before.
  EXPECT_EQ(meter->Lamp(32)->ColorOn(), RGB(255, 0, 0));
}

// A column after a rebuild, whatever lamps it kept: as many lamps as fit, in control order, each
// in its place, dark with the grey fill and coloured as a new column would be.
void ExpectNewColumn(TBarGraph* bar, int lamps, const std::function<TColor(int)>& colorOn, const char* what) {
  // ASSERT returns from this helper only, so the caller's loop goes on to its next case.
  ASSERT_EQ(bar->LampCount(), lamps) << what;
  EXPECT_EQ(bar->ControlCount(), lamps) << what;
  for (int i = 0; i < lamps; ++i) {
    const TLumi* lamp = bar->Lamp(i);
    EXPECT_EQ(bar->Controls(i), lamp) << what << ", lamp " << i;
    // Each lamp sits at left 1, is Width − 3 wide and LumiHeight high, with its top taken from
    // meter::LampTop.
    EXPECT_EQ(lamp->BoundsRect(), Bounds(1, meter::LampTop(bar->Height(), bar->LumiHeight(), i), bar->Width() - 3,
                                         bar->LumiHeight()))
        << what << ", lamp " << i;
    EXPECT_EQ(lamp->ColorOn(), colorOn(i)) << what << ", lamp " << i;
    // Every lamp gets the grey ColorOff, so a ColorOff set on an old lamp is not carried into the
    // new ones.
    EXPECT_EQ(lamp->ColorOff(), RGB(128, 128, 128)) << what << ", lamp " << i;
    EXPECT_FALSE(lamp->On()) << what << ", lamp " << i;
    EXPECT_EQ(bar->Lamp(i)->Brush()->Color(), RGB(128, 128, 128)) << what << ", lamp " << i;
  }
}

TEST_F(MeterTest, RebuiltColumnIsLikeANewOneAndKeepsTheLitIndex) {
  using Step = std::function<void(TLevelMeter*)>;
  const Step lumi4 = [](TLevelMeter* m) { m->SetLumiHeight(4); };
  const Step lumi9 = [](TLevelMeter* m) { m->SetLumiHeight(9); };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int lamps;
  } cases[] = {
      {"fewer lamps", {lumi9}, 20},
      {"fewer, then more", {lumi9, lumi4}, 54},
      {"more, then fewer", {lumi4, lumi9}, 20},
      {"no room, then room again", {[](TLevelMeter* m) { m->SetLumiHeight(1); }, lumi4}, 54},
      {"taller, then shorter", {[](TLevelMeter* m) { m->SetHeight(201); }, [](TLevelMeter* m) { m->SetHeight(99); }}, 24},
      {"recoloured, then fewer", {[](TLevelMeter* m) { m->SetNumLumisRed(5); }, lumi9}, 20},
  };
  for (const Case& c : cases) {
    TLevelMeter* meter = WindowMeter();
    // Lamp 3 gets a blue ColorOff and the meter is lit to the top before the steps, so the checks
    // show that neither survives the rebuild.
    meter->Lamp(3)->SetColorOff(clBlue);
    meter->SetLevel(32767);
    for (const Step& step : c.steps) step(meter);
    ExpectNewColumn(meter, c.lamps, [&](int i) {
      return meter::LampColor(i, c.lamps, meter->NumLumisRed(), meter->NumLumisOrange());
    }, c.what);
    // LitIndex stays 39 after the rebuild, even where only 20 lamps remain.
    EXPECT_EQ(meter->LitIndex(), 39) << c.what;
  }

  auto* bar = new TBarGraph(PlainForm());
  bar->SetOn(true);
  bar->SetLumiColor(clBlue);
  bar->SetLumiHeight(4);
  // A bar graph rebuilt after SetOn(true) still comes back dark, with every lamp in the LumiColor
  // set before the rebuild.
  ExpectNewColumn(bar, 54, [](int) { return clBlue; }, "a bar graph's lamps in the new LumiColor");
}

TEST_F(MeterTest, OwnTimerTicksTheMeterOnAForm) {
  TLevelMeter* meter = WindowMeter();
  // A 5 ms period lets the real timer tick often enough within PumpUntil to bring the bar down
  // from 39.
  meter->SetTimerInterval(5);
  meter->SetTimerEnable(true);
  ASSERT_NE(meter->TimerId(), 0u);
  meter->SetLevel(32767);
  EXPECT_TRUE(PumpUntil([&] { return meter->LitIndex() < 30; }));

  const win::UINT first = meter->TimerId();
  meter->SetTimerInterval(6);  // restarted with the new period
  EXPECT_NE(meter->TimerId(), first);
  // TimerAlive shows the old id was killed, not just replaced.
  EXPECT_FALSE(win::host::TimerAlive(first));

  const win::UINT running = meter->TimerId();
  // Freeing the meter kills its running timer.
  meter->Free();
  EXPECT_FALSE(win::host::TimerAlive(running));
}

TEST_F(MeterTest, OwnTimerIgnoresForeignTicks) {
  TLevelMeter* meter = WindowMeter();
  // A 60 s period keeps the real timer from firing during the test, so every tick below is sent by
  // hand.
  meter->SetTimerInterval(60000);
  meter->SetTimerEnable(true);
  meter->SetLevel(32767);
  // With the own timer enabled, a tick with another id returns 0 and changes no lamp.
  EXPECT_EQ(Tick(meter, meter->TimerId() + 1), 0);
  EXPECT_EQ(LitLamps(meter), Range(0, 39));
  EXPECT_EQ(Tick(meter, meter->TimerId()), 1);
  EXPECT_EQ(meter->LitIndex(), 38);
  meter->SetTimerEnable(false);
  EXPECT_EQ(meter->TimerId(), 0u);
  // Once disabled, the id is 0 and a tick with any id is taken again.
  EXPECT_EQ(Tick(meter, 12345), 1);
}

TEST_F(MeterTest, AutomationChannelShowsLevelAndLitLamps) {
  TLevelMeter* meter = WindowMeter();
  meter->Owner()->SetName("frmMeters");
  meter->SetName("LvMeter1");
  meter->SetLevel(1310);
  const QJsonObject answer = host::HandleAutomationRequest(R"({"op":"controls","window":"frmMeters"})");
  QJsonObject described;
  // The last control named LvMeter1 wins; if none is listed, described stays empty and the checks
  // below fail.
  for (const QJsonValue& c : answer.value("controls").toArray()) {
    if (c.toObject().value("name").toString() == "LvMeter1") described = c.toObject();
  }
  EXPECT_EQ(described.value("class").toString(), "TLevelMeter");
  EXPECT_EQ(described.value("level").toInt(), 1310);
  // 1310 lights lamps 0 to 8, so nine entries.
  EXPECT_EQ(described.value("litLamps").toArray().size(), 9);
  EXPECT_EQ(described.value("peakIndex").toInt(), 8);
}

TEST_F(MeterTest, MeterOnNoFormStoresTheFlagOnly) {
  auto* meter = new TLevelMeter(nullptr);
  // Without a form, the meter stores the enable flag but starts no timer, so TimerId stays 0.
  meter->SetTimerEnable(true);
  EXPECT_TRUE(meter->TimerEnable());
  EXPECT_EQ(meter->TimerId(), 0u);
  meter->Free();
}

}  // namespace
