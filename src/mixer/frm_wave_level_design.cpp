// The design of "Analog Outputs": the first card's controls, as the layout table gives them.
#include <string>
#include <vector>

#include "controls/bilingual.h"
#include "mixer/design_table.h"
#include "mixer/frm_wave_level.h"
#include "mixer/window_looks.h"

namespace mixer {
namespace {

using forms::TLabel;
using forms::TPanel;

// The four pair columns stand 78 pixels apart and are used in both sections; a pair's scale labels
// sit at x + 55, just right of its 53-pixel column (pair 2: column at 160, scale at 215).
constexpr int kColumnX[] = {4, 82, 160, 238};  // the four pair columns, in both sections
// The top position of every fader, given to look::Fader; OutputLevel in frm_wave_level.h maps
// these 0 to 511 positions onto 0 to 65535.
constexpr int kFaderMax = 511;                  // the faders' positions: 0 to 511

// The fader scale right of a pair column: dB steps, then the infinity glyph and "dB" below.
constexpr look::TScaleLabel kFaderScale[] = {{"0", 10}, {"-5", 32}, {"-10", 52}, {"-20", 75}, {"-30", 96}};

// This window's guide marks keep their 5-pixel width, and its channel numbers are small.
constexpr auto kGuideMark = look::With(look::FixedSize, look::GuideMark);
// Channel numbers are centred small scale text, set on the eight number labels at the end of
// BuildDesign.
constexpr auto kChannelNumber = look::With(look::Centred, look::ScaleText);

// Names of the scale and guide labels: they must be named to be cloned for further cards.
std::string ScaleName(const char* kind, int pair, int step) {
  // The pair and step are 0-based but the name is 1-based: kind "lbMeterScale", pair 0, step 2
  // gives "lbMeterScale1_3".
  return std::string(kind) + std::to_string(pair + 1) + "_" + std::to_string(step + 1);
}

// One scale label per mark of look::kMeterScale goes into pnMeters at x + 55. A guide mark goes
// inside the pair's meter column at 47, 2 pixels below the label's top. The step counter keeps the
// names of one pair apart.
void AddMeterScale(std::vector<TDesignRow>& rows, int pair, const char* column) {
  const int x = kColumnX[pair];
  int step = 0;
  for (const look::TScaleLabel& m : look::kMeterScale) {
    rows.push_back(Row<TLabel>(ScaleName("lbMeterScale", pair, step).c_str(), "pnMeters", {x + 55, m.top, 18, 11}, 0,
                               {m.text}, look::ScaleText));
    rows.push_back(Row<TLabel>(ScaleName("lbMeterGuide", pair, step).c_str(), column, {47, m.top + 2, 5, 11}, 0, {"--"},
                               kGuideMark));
    ++step;
  }
}

// Adds the five dB labels of kFaderScale as steps 1 to 5, then the infinity glyph and "dB" as
// steps 6 and 7, so pair 0 gets lbFaderScale1_1 to lbFaderScale1_7.
void AddFaderScale(std::vector<TDesignRow>& rows, int pair) {
  const int x = kColumnX[pair];
  int step = 0;
  for (const look::TScaleLabel& m : kFaderScale) {
    rows.push_back(Row<TLabel>(ScaleName("lbFaderScale", pair, step++).c_str(), "pnSliders", {x + 55, m.top, 18, 11}, 0,
                               {m.text}, look::ScaleText));
  }
  // After the loop, step is 5, so this index and the next continue the name sequence without a gap
  // or a repeat.
  rows.push_back(Row<TLabel>(ScaleName("lbFaderScale", pair, 5).c_str(), "pnSliders", {x + 55, 114, 12, 13}, 0,
                             {"\xA5"}, look::InfinityGlyph));
  rows.push_back(Row<TLabel>(ScaleName("lbFaderScale", pair, 6).c_str(), "pnSliders", {x + 55, 143, 14, 11}, 0, {"dB"},
                             look::ScaleText));
}

}  // namespace

// Collects one TDesignRow per control of the first card: the fixed panels, then each pair's
// columns and controls with their scales, then the channel numbers. Each row names as parent a row
// added before it. Every row goes to mixer::BuildDesign at once.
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
  // The component names of the four pairs, used as they stand; pair 0 keeps the fields' member
  // names so the matching members are filled.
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
  // Addresses of the column members, dereferenced per pair so that Row fills pnMeter12, Panel2 and
  // the rest; the pair's other controls exist only under their names.
  TPanel** const meterColumns[] = {&pnMeter12, &Panel2, &Panel3, &Panel4};
  TPanel** const faderColumns[] = {&pnSlider12, &Panel6, &Panel7, &Panel8};

  //      member        name            parent        left, top, width, height   tag  captions (German, English)
  std::vector<TDesignRow> rows = {
      Row(pnChecks,     "pnChecks",     "",           {0, 396, 323, 47},         -1, {}, look::CheckPanel),
      Row(chkPeakMeter, "chkPeakMeter", "pnChecks",   {8, 8, 97, 17},            -1, {" &Peak Meter", " &Peak Meter"},
          look::With(look::Checked, look::OnClick(this, &TfrmWaveLevel::chkPeakMeterClick))),
      Row(chkFader,     "chkFader",     "pnChecks",   {108, 8, 97, 17},          -1, {" &Fader", " &Fader"},
          look::With(look::Checked, look::OnClick(this, &TfrmWaveLevel::chkFaderClick))),
      Row(grpGround,    "grpGround",    "",           {0, 0, 323, 396},           0, {}, look::MainPanel),
      Row(ScrollBox1,   "ScrollBox1",   "grpGround",  {0, 0, 323, 396},           0, {},
          [](forms::TScrollBox* s) { look::CardScrollBox(s, 0); }),
      Row(pnMeters,     "pnMeters",     "ScrollBox1", {2, 2, 310, 177},           0, {}, look::Section),
      Row(pnSliders,    "pnSliders",    "ScrollBox1", {2, 182, 310, 177},         0, {}, look::Section),
      Row(pnNumbers,    "pnNumbers",    "ScrollBox1", {8, 360, 285, 15},          0, {}, look::Section),
  };
  // Each fader gets the range 0 to kFaderMax, its 1-based channel number and SliderChange as
  // OnChange, so the clones carry the handler too.
  const auto fader = [this](int number) {
    return look::With([number](controls::TSlider* f) { look::Fader(f, kFaderMax, number); },
                      look::OnChange(this, &TfrmWaveLevel::SliderChange));
  };
  // Every mute button shares btnMuteOut1Click; left buttons join group 1 and right buttons group
  // 2.
  const auto mute = [this](int groupIndex) {
    return look::With(look::GroupButton(groupIndex), look::OnClick(this, &TfrmWaveLevel::btnMuteOut1Click));
  };
  // Link boxes start checked in the design, so each pair starts linked until a loaded state says
  // otherwise.
  const auto link = look::With(look::Checked, look::OnClick(this, &TfrmWaveLevel::chkLinkClick));
  for (int pair = 0; pair < 4; ++pair) {
    const TPairNames& n = kPairs[pair];
    const int x = kColumnX[pair];
    // For pair 2, left is 4: the meters get Tags 4 and 5, the faders the numbers 5 and 6, and the
    // mute buttons Tags 4 and 5.
    const int left = 2 * pair;  // the channel of the card of the pair's left side
    rows.insert(rows.end(), {
      Row(*meterColumns[pair], n.meterColumn, "pnMeters",   {x, 0, 53, 176},    0, {}, look::Column),
      Row<controls::TLevelMeter>(n.leftMeter, n.meterColumn, {6, 6, 18, 163},  left, {}, look::LevelMeter),
      Row<controls::TLevelMeter>(n.rightMeter, n.meterColumn, {28, 6, 18, 163}, left + 1, {}, look::LevelMeter),
      Row(*faderColumns[pair], n.faderColumn, "pnSliders",  {x, 0, 53, 176},    0, {}, look::Column),
      Row<controls::TSlider>(n.leftFader, n.faderColumn,  {12, 12, 4, 112},    0, {}, fader(left + 1)),
      Row<controls::TSlider>(n.rightFader, n.faderColumn, {36, 12, 4, 112},    0, {}, fader(left + 2)),
      Row<forms::TSpeedButton>(n.leftMute, n.faderColumn, {4, 134, 20, 16},    left, {"M"}, mute(1)),
      Row<forms::TSpeedButton>(n.rightMute, n.faderColumn, {28, 134, 20, 16},  left + 1, {"M"}, mute(2)),
      Row<TLabel>(ScaleName("lbBracket", pair, 0).c_str(), n.faderColumn, {10, 151, 8, 17}, 0, {"\xEB"}, look::SymbolGlyph),
      Row<TLabel>(ScaleName("lbBracket", pair, 1).c_str(), n.faderColumn, {36, 151, 8, 17}, 0, {"\xFB"}, look::SymbolGlyph),
      Row<forms::TCheckBox>(n.linkBox, n.faderColumn,     {19, 154, 15, 17},  -1, {n.linkCaption}, link),
    });
    // The scales follow the pair's own rows because the meter guides are placed inside the meter
    // column, which must already be a row.
    AddMeterScale(rows, pair, n.meterColumn);
    AddFaderScale(rows, pair);
  }
  // The channel numbers, centred under the faders' tracks.
  constexpr int kNumberX[] = {4, 28, 82, 106, 160, 184, 238, 262};
  // The eight labels lbNumber1 to lbNumber8 carry their 1-based channel as Tag and caption.
  // kNumberX places them at each column's x and x + 24, the same 24-pixel spacing as the faders at
  // 12 and 36 (channel 3 at 82, kColumnX[1]).
  for (int channel = 0; channel < 8; ++channel) {
    const std::string number = std::to_string(channel + 1);
    rows.push_back(Row<TLabel>(("lbNumber" + number).c_str(), "pnNumbers", {kNumberX[channel], 1, 16, 13},
                               channel + 1, {number}, kChannelNumber));
  }
  // The qualified name reaches the free BuildDesign of design_table.h; unqualified, it would find
  // this member function itself.
  mixer::BuildDesign(this, rows);
}

}  // namespace mixer
