// The design of "Analog Input Monitors": the first card's controls, as the layout table gives them.
#include <vector>

#include "mixer/design_table.h"
#include "mixer/frm_mon.h"
#include "mixer/input_window_design.h"
#include "mixer/window_looks.h"

namespace mixer {

namespace {

// The first card's pair columns, all standing directly in grpSliders.
struct TMonitorColumn {
  // Left edge of the pair's four buttons and of its fader panel, all standing in grpSliders; the
  // columns step by 78, from 6 to 240.
  int x;
  const char* on;
  const char* onPunch;
  const char* onRec;
  const char* mutePlay;
  const char* faders;  // fader panel: left and right fader, link box
  // In the first pair the left fader is scrOut2 and the right one scrOut1; the channel comes from
  // the fader number, not from the name.
  const char* leftFader;
  const char* rightFader;
  const char* link;
};

constexpr TMonitorColumn kColumns[] = {
    //  x   "On"             "OnPunch"        "OnRec"          "Mute Play"      fader panel  faders                link box
    {6,   "SpeedButton10", "SpeedButton8",  "SpeedButton7",  "SpeedButton23", "Panel5", "scrOut2", "scrOut1", "chkLink12"},
    {84,  "SpeedButton11", "SpeedButton13", "SpeedButton14", "SpeedButton24", "Panel2", "Slider1", "Slider2", "chkLink34"},
    {162, "SpeedButton15", "SpeedButton17", "SpeedButton18", "SpeedButton25", "Panel3", "Slider3", "Slider4", "chkLink56"},
    {240, "SpeedButton19", "SpeedButton21", "SpeedButton22", "SpeedButton26", "Panel4", "Slider5", "Slider6", "chkLink78"},
};

// Tops in grpSliders coordinates: the labels use them as they are, and the guides shift them into
// the fader panel.
constexpr design::TScaleLabel kLevelScale[] = {{"+12", 85}, {"0", 110}, {"-10", 131}, {"-20", 153}, {"-35", 184}};
constexpr design::TScaleLabel kLevelUnit[] = {{"dB", 221}};
// Used both for the fader panels' top and for the guides' offset, so the two move together.
constexpr int kFaderPanelTop = 75;

// The channel-number labels under the fader panels.
constexpr int kNumberX[] = {18, 38, 94, 114, 172, 192, 250, 270};
// Loop count per card; frm_mon.cpp keeps its own constant of the same value to shift group indices
// for each cloned card.
constexpr int kPairsPerCard = 4;

}  // namespace

// Collects the first card's rows, each parent's row before its children's, and hands them to the
// shared builder.
void TfrmMon::BuildDesign() {
  using namespace design;
  // Look of a monitor button: its group index and its click handler.
  const auto button = [this](int groupIndex, void (TfrmMon::*handler)(forms::TObject*)) {
    return look::With(look::GroupButton(groupIndex), look::OnClick(this, handler));
  };
  // Faders carry their 1-based channel number and report changes straight to SliderChange.
  const auto fader = [this](int number) {
    return look::With([number](controls::TSlider* slider) { look::Fader(slider, kInputFaderMax, number); },
                      look::OnChange(this, &TfrmMon::SliderChange));
  };
  const auto link = look::With(look::Checked, look::OnClick(this, &TfrmMon::chkLinkClick));
  TLabelNames labels;
  // The check panel sits right under the 273-high main panel.
  std::vector<TDesignRow> rows = {
      //  member     name          parent      left top width height  tag  captions
      Row(pnChecks,   "pnChecks",   "",         {0, 273, 322, 31},     -1,  {}, look::CheckPanel),
      Row(chkFaders,  "chkFaders",  "pnChecks", {8, 8, 97, 17},        -1,  {" &Fader"},
          look::With(look::Checked, look::OnClick(this, &TfrmMon::chkFadersClick))),
      Row(pnGround,   "pnGround",   "",         {0, 0, 322, 273},      0,   {}, look::MainPanel),
      Row(grpSliders, "grpSliders", "pnGround", {0, 0, 322, 273},      0,   {},
          [](forms::TScrollBox* box) { look::CardScrollBox(box, 4); }),
  };
  for (int p = 0; p < kPairsPerCard; ++p) {
    const TMonitorColumn& c = kColumns[p];
    // All buttons share the parent grpSliders, so only the group index tells the pairs apart: the
    // modes use groups 1 to 4 and Mute Play uses kMuteGroupBase + p. MonitorButtonPair and
    // PressedModeButton in frm_mon.cpp rely on this.
    const int modeGroup = p + 1;
    const int muteGroup = kMuteGroupBase + p;
    // The tag is the button kind that the click handlers and ReadButtons read back.
    rows.push_back(Row<forms::TSpeedButton>(c.on, "grpSliders", {c.x, 6, 53, 17}, mbOn, {"On"},
                                            button(modeGroup, &TfrmMon::MonModeClick)));
    rows.push_back(Row<forms::TSpeedButton>(c.onPunch, "grpSliders", {c.x, 22, 53, 17}, mbOnPunch, {"OnPunch"},
                                            button(modeGroup, &TfrmMon::MonModeClick)));
    rows.push_back(Row<forms::TSpeedButton>(c.onRec, "grpSliders", {c.x, 38, 53, 17}, mbOnRec, {"OnRec"},
                                            button(modeGroup, &TfrmMon::MonModeClick)));
    rows.push_back(Row<forms::TSpeedButton>(c.mutePlay, "grpSliders", {c.x, 56, 53, 17}, mbMutePlay, {"Mute Play"},
                                            button(muteGroup, &TfrmMon::MuteWaveOutClick)));
    // The fader panel runs from 75 to 235; the channel numbers follow at 237.
    rows.push_back(Row<forms::TPanel>(c.faders, "grpSliders", {c.x, kFaderPanelTop, 53, 160}, 0, {}, look::Column));
    rows.push_back(Row<controls::TSlider>(c.leftFader, c.faders, {12, 12, 4, 112}, 0, {}, fader(2 * p + 1)));
    rows.push_back(Row<controls::TSlider>(c.rightFader, c.faders, {36, 12, 4, 112}, 0, {}, fader(2 * p + 2)));
    // Every link box gets the caption "chkLinkInp34", whatever its name.
    rows.push_back(Row<forms::TCheckBox>(c.link, c.faders, {20, 137, 15, 17}, -1, {"chkLinkInp34"}, link));
    AddBracketGlyphs(rows, labels, c.faders, 133);
    // Guide tops become panel-relative: the "0" at 110 lands at 110 + 2 − 75 = 37.
    AddGuides(rows, labels, c.faders, 2 - kFaderPanelTop, kLevelScale);
    AddScaleLabels(rows, labels, "grpSliders", c.x + 55, kLevelScale);
    AddScaleLabels(rows, labels, "grpSliders", c.x + 55, kLevelUnit);
  }
  for (int k = 0; k < 8; ++k) AddChannelNumber(rows, labels, "grpSliders", {kNumberX[k], 237, 13, 14}, k + 1);
  // Qualified, since the bare name would find this member function.
  mixer::BuildDesign(this, rows);
}

}  // namespace mixer
