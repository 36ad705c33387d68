// The design of "Analog Inputs": the first card's controls, as the layout table gives them.
#include <vector>

#include "mixer/design_table.h"
#include "mixer/frm_analog_inp.h"
#include "mixer/input_window_design.h"
#include "mixer/window_looks.h"

namespace mixer {

namespace {

// The first card's pair columns.
struct TPairColumns {
  // Left edge of the pair's column panel in each of the three sections; the columns step by 78,
  // from 4 to 238.
  int x;
  const char* sources;  // source column: left Line / Mic, right Line / Mic, CD (pair 2 only)
  // Button names; each button is parented to the panel named by sources.
  const char* leftLine;
  const char* leftMic;
  const char* rightLine;
  const char* rightMic;
  // Only the second pair has a CD button; for the others this stays null and no row is added.
  const char* cd;
  const char* meters;  // meter column: left and right meter
  const char* leftMeter;
  const char* rightMeter;
  // Fader names; in the third and fourth pairs the left fader carries the higher name (Slider6,
  // Slider8), since the channel comes from the fader number and not from the name.
  const char* faders;  // fader column: left and right fader, link box
  const char* leftFader;
  const char* rightFader;
  const char* link;
};

// One row per input pair of the first card; the row's position is the pair index p from which the
// channel numbers below are derived.
constexpr TPairColumns kPairs[] = {
    //    sources       left Line        left Mic         right Line       right Mic        CD
    //    meters       meters              faders        faders                link box
    {4,   "pnSrcSel12", "SpeedButton14", "SpeedButton13", "SpeedButton16", "SpeedButton15", nullptr,
          "pnMeter12",  "Meter1", "Meter2", "pnSlider12", "Slider1", "Slider2", "chkLink12"},
    {82,  "pnSrcSel34", "SpeedButton2",  "SpeedButton1",  "SpeedButton4",  "SpeedButton3",  "SpeedButton17",
          "pnMeter34",  "Meter3", "Meter4", "pnSlider34", "Slider3", "Slider4", "chkLink34"},
    {160, "pnSrcSel56", "SpeedButton6",  "SpeedButton5",  "SpeedButton8",  "SpeedButton7",  nullptr,
          "pnMeter56",  "Meter5", "Meter6", "pnSlider56", "Slider6", "Slider5", "chkLink56"},
    {238, "pnSrcSel78", "SpeedButton10", "SpeedButton9",  "SpeedButton12", "SpeedButton11", nullptr,
          "pnMeter78",  "Meter7", "Meter8", "pnSlider78", "Slider8", "Slider7", "chkLink78"},
};

// Scale labels right of each column: text and top (the meters' scale is every analog window's).
constexpr design::TScaleLabel kGainScale[] = {{"22.5", 10}, {"15", 44}, {"10", 66}, {"5", 89}, {"0", 112}};
// A single "dB" label, added right of each fader column below the gain scale in the same way as
// the scale numbers.
constexpr design::TScaleLabel kGainUnit[] = {{"dB", 143}};

// The channel-number labels under the faders.
constexpr int kNumberX[] = {10, 32, 88, 110, 166, 188, 244, 266};

}  // namespace

// Collects the rows of the first card's whole design, each parent's row before its children's,
// then hands them to the shared builder.
void TfrmAnalogInp::BuildDesign() {
  using namespace design;
  // Look of the three section check boxes: they start checked and a click runs the handler given.
  const auto section = [this](void (TfrmAnalogInp::*handler)(forms::TObject*)) {
    return look::With(look::Checked, look::OnClick(this, handler));
  };
  // Look of a source button: in every pair the left channel's buttons (Line, Mic and the CD
  // button) use group 1 and the right channel's group 2; each pair's buttons stand in their own
  // column panel.
  const auto source = [this](int groupIndex) {
    return look::With(look::GroupButton(groupIndex), look::OnClick(this, &TfrmAnalogInp::RouteButtonClick));
  };
  // Look of a fader: its range goes up to kInputFaderMax and it carries its 1-based channel
  // number; changes go through Slider3Change to SliderChange.
  const auto fader = [this](int number) {
    return look::With([number](controls::TSlider* slider) { look::Fader(slider, kInputFaderMax, number); },
                      look::OnChange(this, &TfrmAnalogInp::Slider3Change));
  };
  // Every link box starts checked, and a click goes to chkLinkClick.
  const auto link = look::With(look::Checked, look::OnClick(this, &TfrmAnalogInp::chkLinkClick));
  // The first pair's columns are members (their heights are the sections' heights).
  auto column = [](forms::TPanel** member, const char* name, const char* parent, TPlace place) {
    // With a member pointer the panel is also stored there; only the first pair passes one, so
    // pnSrcSel12, pnMeter12 and pnSlider12 hold the first pair's columns.
    return member != nullptr ? Row(*member, name, parent, place, 0, {}, look::Column)
                             : Row<forms::TPanel>(name, parent, place, 0, {}, look::Column);
  };
  // One label-name collection, shared by every Add helper call of this design.
  TLabelNames labels;
  // The check panel sits right under the 438-high main panel (top 438); tag -1 marks the check
  // panel and its boxes, 0 the window's panels and sections.
  std::vector<TDesignRow> rows = {
      //  member           name               parent        left top width height  tag  captions (German, English)
      Row(pnChecks,        "pnChecks",        "",           {0, 438, 322, 47},     -1,  {}, look::CheckPanel),
      Row(chkSourceSelect, "chkSourceSelect", "pnChecks",   {8, 8, 97, 17},        -1,  {" &Routing", " &Routing"},
          section(&TfrmAnalogInp::chkSourceSelectClick)),
      Row(chkPeakMeter,    "chkPeakMeter",    "pnChecks",   {8, 25, 97, 17},       -1,  {" &Peak Meter", " &Peak Meter"},
          section(&TfrmAnalogInp::chkPeakMeterClick)),
      Row(chkGainSlider,   "chkGainSlider",   "pnChecks",   {108, 8, 97, 17},      -1,  {" &Fader", " &Fader"},
          section(&TfrmAnalogInp::chkGainSliderClick)),
      Row(grpInput,        "grpInput",        "",           {0, 0, 322, 438},      0,   {}, look::MainPanel),
      Row(ScrollBox1,      "ScrollBox1",      "grpInput",   {0, 0, 322, 438},      0,   {},
          [](forms::TScrollBox* box) { look::CardScrollBox(box, 2); }),
      Row(pnSrcSel,        "pnSrcSel",        "ScrollBox1", {2, 6, 314, 59},       0,   {}, look::Section),
  };
  for (int p = 0; p < 4; ++p) {
    const TPairColumns& c = kPairs[p];
    // Channel of the pair's left input, 0-based; the right input is left + 1, so pair p = 1 holds
    // channels 2 and 3.
    const int left = 2 * p;
    rows.push_back(column(p == 0 ? &pnSrcSel12 : nullptr, c.sources, "pnSrcSel", {c.x, 0, 53, 58}));
    rows.push_back(Row<forms::TSpeedButton>(c.leftLine, c.sources, {4, 21, 22, 16}, RouteTag(left, skLine), {"Line"},
                                            source(1)));
    // The first pair's Mic button is 21 × 14 at top 40; every other pair's is 22 × 16 at top 38.
    rows.push_back(Row<forms::TSpeedButton>(c.leftMic, c.sources, p == 0 ? TPlace{4, 40, 21, 14} : TPlace{4, 38, 22, 16},
                                            RouteTag(left, skMic), {"Mic"}, source(1)));
    rows.push_back(Row<forms::TSpeedButton>(c.rightLine, c.sources, {27, 21, 22, 16}, RouteTag(left + 1, skLine),
                                            {"Line"}, source(2)));
    rows.push_back(Row<forms::TSpeedButton>(c.rightMic, c.sources, {27, 38, 22, 16}, RouteTag(left + 1, skMic), {"Mic"},
                                            source(2)));
    if (c.cd != nullptr) {
      // The CD button spans both channel columns at top 4 but belongs to the left channel: it
      // carries that channel's route tag and uses group 1.
      rows.push_back(Row<forms::TSpeedButton>(c.cd, c.sources, {4, 4, 45, 16}, RouteTag(left, skCD), {"CD"}, source(1)));
    }
  }
  // Meter section below the sources, 176 high like its columns.
  rows.push_back(Row(pnMeters, "pnMeters", "ScrollBox1", {2, 64, 314, 176}, 0, {}, look::Section));
  for (int p = 0; p < 4; ++p) {
    const TPairColumns& c = kPairs[p];
    rows.push_back(column(p == 0 ? &pnMeter12 : nullptr, c.meters, "pnMeters", {c.x, 0, 53, 176}));
    // Meter tags are 0-based channel indices (2p and 2p + 1), unlike the 1-based fader numbers.
    rows.push_back(Row<controls::TLevelMeter>(c.leftMeter, c.meters, {6, 6, 18, 163}, 2 * p, {}, look::LevelMeter));
    rows.push_back(Row<controls::TLevelMeter>(c.rightMeter, c.meters, {28, 6, 18, 163}, 2 * p + 1, {}, look::LevelMeter));
    AddGuides(rows, labels, c.meters, 2, look::kMeterScale);
    // Scale labels stand in the section, 2 past the 53-wide column: for the first pair at 4 + 55 =
    // 59.
    AddScaleLabels(rows, labels, "pnMeters", c.x + 55, look::kMeterScale);
  }
  // Fader section at 240, right under the meters (64 + 176).
  rows.push_back(Row(pnSliders, "pnSliders", "ScrollBox1", {2, 240, 314, 164}, 0, {}, look::Section));
  for (int p = 0; p < 4; ++p) {
    const TPairColumns& c = kPairs[p];
    rows.push_back(column(p == 0 ? &pnSlider12 : nullptr, c.faders, "pnSliders", {c.x, 0, 53, 160}));
    // Fader numbers are 1-based: pair p = 1 gets 3 and 4.
    rows.push_back(Row<controls::TSlider>(c.leftFader, c.faders, {12, 12, 4, 112}, 0, {}, fader(2 * p + 1)));
    rows.push_back(Row<controls::TSlider>(c.rightFader, c.faders, {36, 12, 4, 112}, 0, {}, fader(2 * p + 2)));
    // The link box's caption is its own name; its tag is -1.
    rows.push_back(Row<forms::TCheckBox>(c.link, c.faders, {20, 139, 15, 17}, -1, {c.link}, link));
    AddBracketGlyphs(rows, labels, c.faders, 133);
    // Guides in the column and labels in the section use the same kGainScale tops, with the guides
    // offset by 2 inside the column.
    AddGuides(rows, labels, c.faders, 2, kGainScale);
    AddScaleLabels(rows, labels, "pnSliders", c.x + 55, kGainScale);
    AddScaleLabels(rows, labels, "pnSliders", c.x + 55, kGainUnit);
  }
  // Channel numbers below the faders: eight labels numbered 1 to 8 at the kNumberX positions.
  rows.push_back(Row(pnNumbers, "pnNumbers", "ScrollBox1", {8, 402, 285, 15}, 0, {}, look::Section));
  for (int k = 0; k < 8; ++k) AddChannelNumber(rows, labels, "pnNumbers", {kNumberX[k], 1, 13, 13}, k + 1);
  // Qualified, since the bare name would find this member function, which takes no rows.
  mixer::BuildDesign(this, rows);
}

}  // namespace mixer
