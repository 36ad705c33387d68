// The rules that the analog input and input monitor windows apply to what they send and read:
// the two fader scales, the source choice on a pair record, the monitor buttons' mapping, and the
// names of the source buttons.
#include <gtest/gtest.h>

#include <tuple>

#include "mixer/input_scales.h"
#include "mixer/monitor_modes.h"
#include "mixer/pair_state.h"
#include "mixer/route_table.h"

namespace {

using namespace mixer;

// The card value halves onto the fader: 3 is 1.5, rounded to even gain 2 and dropped to monitor 1;
// 5 is 2.5, gain 2, monitor 2; 7 is 3.5, gain 4, monitor 3. PositionToCardValue doubles back, so
// position 3 sends 6.
TEST(InputScales, GainRoundsHalfStepsToEvenAndMonitorLevelDropsThem) {
  struct Case {
    std::uint16_t value;
    int gain;
    int monitor;
  };
  const Case cases[] = {
      {0, 0, 0},         {1, 0, 0},         {3, 2, 1},         {5, 2, 2},
      {7, 4, 3},         {65534, 32767, 32767},
      // Full scale: one above the fader's top for the gain, which shows the fader at its top.
      {65535, 32767, 32767},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GainToPosition(c.value), c.gain) << c.value;
    EXPECT_EQ(MonitorLevelToPosition(c.value), c.monitor) << c.value;
  }
  EXPECT_EQ(PositionToCardValue(32767), 65534);
  EXPECT_EQ(PositionToCardValue(0), 0);
  EXPECT_EQ(PositionToCardValue(3), 6);
}

TEST(PairState, TravelsWithItsFirstByteLowest) {
  // Byte 0 is skMic (1), byte 1 the 1, byte 2 skCD (2), byte 3 kMonitorOnRec (1), giving
  // 0x01020101.
  const TPairState record{skMic, 1, skCD, kMonitorOnRec};
  EXPECT_EQ(record.Value(), 0x01020101u);
}

TEST(PairState, SourceChoice) {
  struct Case {
    const char* what;
    TPairState before;
    int channel;
    TSourceKind kind;
    TPairState after;
    bool bothInputs;
  };
  // Even channels are a pair's left input (byte 0), odd ones its right (byte 2); bytes 1 and 3 are
  // carried through. Choosing CD, or leaving CD while this input is on it, sets both inputs and
  // reports bothInputs.
  const Case cases[] = {
      {"CD takes both inputs", {skLine, 1, skMic, 2}, 2, skCD, {skCD, 1, skCD, 2}, true},
      {"Mic of the right input leaves CD for both", {skCD, 0, skCD, 0}, 3, skMic, {skMic, 0, skMic, 0}, true},
      {"Line of the left input leaves CD for both", {skCD, 0, skCD, 1}, 10, skLine, {skLine, 0, skLine, 1}, true},
      {"Line of one input off CD changes that input", {skMic, 0, skMic, 0}, 5, skLine, {skMic, 0, skLine, 0}, false},
      {"Mic of a left input", {skLine, 1, skLine, 2}, 0, skMic, {skMic, 1, skLine, 2}, false},
      {"the other input's CD stays when this one is not on CD", {skLine, 0, skCD, 0}, 2, skMic, {skMic, 0, skCD, 0},
       false},
  };
  for (const Case& c : cases) {
    const TSourceChoice choice = ChooseSource(c.before, c.channel, c.kind);
    EXPECT_EQ(choice.record, c.after) << c.what;
    EXPECT_EQ(choice.bothInputs, c.bothInputs) << c.what;
  }
}

TEST(MonitorModes, WhatAModeButtonWrites) {
  struct Case {
    TMonitorButton button;
    bool pressed;
    std::uint8_t mode;
    std::uint16_t punch;
  };
  // Pressing mbOn writes mode 2 with punch 0, mbOnPunch mode 2 with punch 0xFFFF, mbOnRec mode 1
  // with 0xFFFF; releasing any writes mode 0 with 0xFFFF.
  const Case cases[] = {
      {mbOn, true, 2, 0},           {mbOnPunch, true, 2, 0xFFFF},  {mbOnRec, true, 1, 0xFFFF},
      {mbOn, false, 0, 0xFFFF},     {mbOnPunch, false, 0, 0xFFFF}, {mbOnRec, false, 0, 0xFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MonitorModeFor(c.button, c.pressed), c.mode) << c.button << " " << c.pressed;
    EXPECT_EQ(PunchFlagFor(c.button, c.pressed), c.punch) << c.button << " " << c.pressed;
  }
}

TEST(MonitorModes, WhichButtonsShowPressed) {
  struct Case {
    std::uint8_t mode;
    std::uint8_t mute;
    std::uint16_t punch;
    bool on, onPunch, onRec, mutePlay;
  };
  // Mode 1 shows mbOnRec whatever the punch; mode 2 shows mbOnPunch with punch 0xFFFF and mbOn
  // with 0; a nonzero mute byte, 1 or 5 alike, shows mbMutePlay and, in these cases, not mbOn.
  const Case cases[] = {
      // An unanswered read leaves zeros: monitoring counts as on.
      {0, 0, 0, true, false, false, false},
      {2, 0, 0, true, false, false, false},
      {2, 0, 0xFFFF, false, true, false, false},
      {1, 0, 0xFFFF, false, false, true, false},
      {1, 0, 0, false, false, true, false},
      {0, 1, 0xFFFF, false, false, false, true},
      {0, 5, 0xFFFF, false, false, false, true},
  };
  for (const Case& c : cases) {
    const TPairState record{skLine, c.mute, skLine, c.mode};
    EXPECT_EQ(ShownPressed(mbOn, record, c.punch), c.on) << int(c.mode) << " " << c.punch;
    EXPECT_EQ(ShownPressed(mbOnPunch, record, c.punch), c.onPunch) << int(c.mode) << " " << c.punch;
    EXPECT_EQ(ShownPressed(mbOnRec, record, c.punch), c.onRec) << int(c.mode) << " " << c.punch;
    EXPECT_EQ(ShownPressed(mbMutePlay, record, c.punch), c.mutePlay) << int(c.mute);
  }
}

TEST(MonitorModes, ButtonPairFromGroupIndex) {
  // A button's group index maps to its pair: mute-play indexes 32 and 47 give pairs 0 and 15.
  EXPECT_EQ(MonitorButtonPair(mbOn, 1), 0);
  EXPECT_EQ(MonitorButtonPair(mbOnRec, 9), 8);
  EXPECT_EQ(MonitorButtonPair(mbMutePlay, 32), 0);
  EXPECT_EQ(MonitorButtonPair(mbMutePlay, 47), 15);
}

TEST(RouteNames, EightUpperCaseHexDigitsOfTheTag) {
  // RouteTag puts the kind in the high word (skLine 0, skMic 1, skCD 2) and the channel in the
  // low: channel 10 on CD is 0x2000A. RouteChannel and RouteKind split 0x2001A back into 26 and
  // skCD.
  EXPECT_EQ(RouteName(RouteTag(8, skLine)), "Route00000008");
  EXPECT_EQ(RouteName(RouteTag(8, skMic)), "Route00010008");
  EXPECT_EQ(RouteName(RouteTag(10, skCD)), "Route0002000A");
  EXPECT_EQ(RouteChannel(0x2001A), 26);
  EXPECT_EQ(RouteKind(0x2001A), skCD);
}

}  // namespace
