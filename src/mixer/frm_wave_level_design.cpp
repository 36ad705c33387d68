// The design of "Analog Outputs": the first card's controls, as the layout table gives them.
#include <string>
#include <vector>

#include "controls/bilingual.h"
#include "mixer/design_table.h"
#include "mixer/frm_wave_level.h"

namespace mixer {
namespace {

using forms::TLabel;
using forms::TPanel;

constexpr int kColumnX[] = {4, 82, 160, 238};  // the four pair columns, in both sections
constexpr forms::TColor kGuideGrey = forms::clGray;

// Properties shared by rows of one kind.
void CheckPanelLook(TPanel* panel) {
  panel->SetAlign(forms::alClient);
  panel->SetBevelInner(forms::bvRaised);
  panel->SetBevelOuter(forms::bvLowered);
}
void SectionLook(TPanel* panel) { panel->SetBevelOuter(forms::bvNone); }
void ColumnLook(TPanel* panel) { panel->SetBevelOuter(forms::bvLowered); }
void Checked(forms::TCheckBox* box) { box->SetChecked(true); }
void ScaleFont(TLabel* label) { label->Font()->SetHeight(-9); }
void GuideLook(TLabel* label) {
  label->SetAutoSize(false);
  label->Font()->SetHeight(-9);
  label->Font()->SetColor(kGuideGrey);
}
void SymbolGlyph(TLabel* label) {
  label->Font()->SetName("Symbol");
  label->Font()->SetHeight(-13);
}
void Infinity(TLabel* label) {
  label->Font()->SetName("Symbol");
  label->Font()->SetHeight(-11);
}
void CentredNumber(TLabel* label) {
  label->SetAutoSize(false);
  label->SetAlignment(forms::taCenter);
  label->Font()->SetHeight(-9);
}
void Meter(controls::TLevelMeter* meter) {
  meter->SetLumiHeight(5);
  meter->SetNumLumisRed(1);
  meter->SetNumLumisOrange(12);
  meter->SetTimerInterval(40);
  meter->SetLevelMaxHold(3000);
}
void Fader(controls::TSlider* fader) {
  fader->SetMax(511);
  fader->SetMin(0);
  fader->SetBtnHeight(26);
  fader->SetBtnWidth(18);
  fader->SetMoveRestriction(6);
}
void MuteButton(forms::TSpeedButton* button, int groupIndex) {
  button->SetAllowAllUp(true);
  button->SetGroupIndex(groupIndex);
}

// The meter scale right of a pair column, with a grey guide mark at each step inside the column.
struct TMark {
  const char* text;
  int top;
};
constexpr TMark kMeterScale[] = {{"0", 3}, {"-5", 24}, {"-10", 48}, {"-20", 96}, {"-30", 128}, {"-40", 144}, {"-60", 156}};
constexpr TMark kFaderScale[] = {{"0", 10}, {"-5", 32}, {"-10", 52}, {"-20", 75}, {"-30", 96}};

// Names of the scale and guide labels: they must be named to be cloned for further cards.
std::string ScaleName(const char* kind, int pair, int step) {
  return std::string(kind) + std::to_string(pair + 1) + "_" + std::to_string(step + 1);
}

void AddMeterScale(std::vector<TDesignRow>& rows, int pair, const char* column) {
  const int x = kColumnX[pair];
  for (int i = 0; i < 7; ++i) {
    const TMark& m = kMeterScale[i];
    rows.push_back(Row<TLabel>(ScaleName("lbMeterScale", pair, i).c_str(), "pnMeters", {x + 55, m.top, 18, 11}, 0,
                               {m.text}, ScaleFont));
    rows.push_back(Row<TLabel>(ScaleName("lbMeterGuide", pair, i).c_str(), column, {47, m.top + 2, 5, 11}, 0, {"--"},
                               GuideLook));
  }
}

void AddFaderScale(std::vector<TDesignRow>& rows, int pair) {
  const int x = kColumnX[pair];
  for (int i = 0; i < 5; ++i) {
    const TMark& m = kFaderScale[i];
    rows.push_back(Row<TLabel>(ScaleName("lbFaderScale", pair, i).c_str(), "pnSliders", {x + 55, m.top, 18, 11}, 0,
                               {m.text}, ScaleFont));
  }
  rows.push_back(Row<TLabel>(ScaleName("lbFaderScale", pair, 5).c_str(), "pnSliders", {x + 55, 114, 12, 13}, 0,
                             {"\xA5"}, Infinity));
  rows.push_back(Row<TLabel>(ScaleName("lbFaderScale", pair, 6).c_str(), "pnSliders", {x + 55, 143, 14, 11}, 0, {"dB"},
                             ScaleFont));
}

}  // namespace

void TfrmWaveLevel::BuildDesign() {
  // A pair's faders, mute buttons, brackets and link box; member names per the pair table.
  struct TPairNames {
    const char* meterColumn;
    const char* leftMeter;
    const char* rightMeter;
    const char* faderColumn;
    const char* leftFader;
    const char* rightFader;
    const char* leftMute;
    const char* rightMute;
    const char* linkBox;
    const char* linkCaption;
  };
  static constexpr TPairNames kPairs[] = {
      {"pnMeter12", "PlayLvMeter1", "PlayLvMeter2", "pnSlider12", "scrOut2", "scrOut1", "btnMuteOut1", "btnMuteOut2",
       "chkLink12", "1"},
      {"Panel2", "LevelMeter1", "LevelMeter2", "Panel6", "Slider1", "Slider2", "SpeedButton1", "SpeedButton2",
       "chkLink34", "2"},
      {"Panel3", "LevelMeter3", "LevelMeter4", "Panel7", "Slider3", "Slider4", "SpeedButton3", "SpeedButton4",
       "chkLink56", "3"},
      {"Panel4", "LevelMeter5", "LevelMeter6", "Panel8", "Slider5", "Slider6", "SpeedButton5", "SpeedButton6",
       "chkLink78", "4"},
  };
  TPanel** const meterColumns[] = {&pnMeter12, &Panel2, &Panel3, &Panel4};
  TPanel** const faderColumns[] = {&pnSlider12, &Panel6, &Panel7, &Panel8};

  //      member        name            parent        left, top, width, height   tag  captions (German, English)
  std::vector<TDesignRow> rows = {
      Row(pnChecks,     "pnChecks",     "",           {0, 396, 323, 47},         -1, {}, CheckPanelLook),
      Row(chkPeakMeter, "chkPeakMeter", "pnChecks",   {8, 8, 97, 17},            -1, {" &Peak Meter", " &Peak Meter"}, Checked),
      Row(chkFader,     "chkFader",     "pnChecks",   {108, 8, 97, 17},          -1, {" &Fader", " &Fader"}, Checked),
      Row(grpGround,    "grpGround",    "",           {0, 0, 323, 396},           0, {},
          [](TPanel* p) { p->SetAlign(forms::alTop); p->SetBevelOuter(forms::bvNone); }),
      Row(ScrollBox1,   "ScrollBox1",   "grpGround",  {0, 0, 323, 396},           0, {},
          [](forms::TScrollBox* s) {
            s->SetAlign(forms::alClient);
            s->SetBorderStyle(forms::bsNone);
            s->HorzScrollBar()->SetIncrement(78);
            s->VertScrollBar()->SetVisible(false);
          }),
      Row(pnMeters,     "pnMeters",     "ScrollBox1", {2, 2, 310, 177},           0, {}, SectionLook),
      Row(pnSliders,    "pnSliders",    "ScrollBox1", {2, 182, 310, 177},         0, {}, SectionLook),
      Row(pnNumbers,    "pnNumbers",    "ScrollBox1", {8, 360, 285, 15},          0, {}, SectionLook),
  };
  for (int pair = 0; pair < 4; ++pair) {
    const TPairNames& n = kPairs[pair];
    const int x = kColumnX[pair];
    const int left = 2 * pair;  // the channel of the card of the pair's left side
    rows.insert(rows.end(), {
      Row(*meterColumns[pair], n.meterColumn, "pnMeters",   {x, 0, 53, 176},    0, {}, ColumnLook),
      Row<controls::TLevelMeter>(n.leftMeter, n.meterColumn, {6, 6, 18, 163},  left, {}, Meter),
      Row<controls::TLevelMeter>(n.rightMeter, n.meterColumn, {28, 6, 18, 163}, left + 1, {}, Meter),
      Row(*faderColumns[pair], n.faderColumn, "pnSliders",  {x, 0, 53, 176},    0, {}, ColumnLook),
      Row<controls::TSlider>(n.leftFader, n.faderColumn,  {12, 12, 4, 112},    0, {},
          [left](controls::TSlider* f) { Fader(f); f->SetNumber(left + 1); }),
      Row<controls::TSlider>(n.rightFader, n.faderColumn, {36, 12, 4, 112},    0, {},
          [left](controls::TSlider* f) { Fader(f); f->SetNumber(left + 2); }),
      Row<forms::TSpeedButton>(n.leftMute, n.faderColumn, {4, 134, 20, 16},    left, {"M"},
          [](forms::TSpeedButton* b) { MuteButton(b, 1); }),
      Row<forms::TSpeedButton>(n.rightMute, n.faderColumn, {28, 134, 20, 16},  left + 1, {"M"},
          [](forms::TSpeedButton* b) { MuteButton(b, 2); }),
      Row<TLabel>(ScaleName("lbBracket", pair, 0).c_str(), n.faderColumn, {10, 151, 8, 17}, 0, {"\xEB"}, SymbolGlyph),
      Row<TLabel>(ScaleName("lbBracket", pair, 1).c_str(), n.faderColumn, {36, 151, 8, 17}, 0, {"\xFB"}, SymbolGlyph),
      Row<forms::TCheckBox>(n.linkBox, n.faderColumn,     {19, 154, 15, 17},  -1, {n.linkCaption}, Checked),
    });
    AddMeterScale(rows, pair, n.meterColumn);
    AddFaderScale(rows, pair);
  }
  // The channel numbers, centred under the faders' tracks.
  constexpr int kNumberX[] = {4, 28, 82, 106, 160, 184, 238, 262};
  for (int channel = 0; channel < 8; ++channel) {
    const std::string number = std::to_string(channel + 1);
    rows.push_back(Row<TLabel>(("lbNumber" + number).c_str(), "pnNumbers", {kNumberX[channel], 1, 16, 13},
                               channel + 1, {number}, CentredNumber));
  }
  mixer::BuildDesign(this, rows);
}

}  // namespace mixer
