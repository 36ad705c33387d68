// The shared design and handlers of the digital input and digital output windows.
#include "mixer/digital_meter_window.h"

#include <algorithm>
#include <array>

#include "mixer/design_table.h"
#include "mixer/window_looks.h"

namespace mixer {
namespace {

using namespace forms;

constexpr int kCheckPanelHeight = 31;
constexpr int kGroundHeight = 237;
constexpr int kLevelsHeight = kGroundHeight - 4;  // inside pnGround's two bevels

// The card labels of the second to fourth card add these numerals.
constexpr std::array<const char*, 4> kRomanNumerals = {"I", "II", "III", "IV"};

// The dB scale beside the meters: the analog windows' steps, level with the lamps of these taller
// meters (175 pixels), and a grey guide mark at the column's edge.
constexpr std::array<look::TScaleLabel, 7> kScale = {{
    {"0", 6}, {"-5", 34}, {"-10", 62}, {"-20", 110}, {"-30", 146}, {"-40", 162}, {"-60", 174},
}};
constexpr int kScaleLeft = 63;
constexpr int kColumnTop = 4;  // of Panel10 in grpLevels; the guide marks in it stand that much higher

std::string Numbered(const char* stem, int number) { return stem + std::to_string(number); }

}  // namespace

int DigitalFullWidth(int cards) { return std::max(kSpdifInFamily.cardStep * cards + 20, kDigitalWidthPerCard); }

int DigitalCreationWidth(int cards, int designWidth) {
  return cards > 1 ? kDigitalWidthPerCard * cards : designWidth;
}

std::string CardLabelCaption(const std::string& label, int count) {
  const int entry = std::clamp(count, 0, static_cast<int>(kRomanNumerals.size()) - 1);
  return label + " " + kRomanNumerals[static_cast<std::size_t>(entry)];
}

TDigitalMeterWindow::TDigitalMeterWindow(TComponent* owner, const TDigitalDesign& design, int& kindHeightLimit)
    : TMixerWindow(owner, design.family, kindHeightLimit), design_(design) {}

void TDigitalMeterWindow::BuildMeterDesign() {
  const TDigitalDesign& d = design_;
  SetName(d.formName);
  SetCaption(d.caption);
  SetBounds(Left(), Top(), d.width, kDigitalDesignHeight);

  std::vector<TDesignRow> rows = {
      //  member          name            parent       left top width height           tag  captions
      Row(pnChecks,     "pnChecks",     "",          {0, kGroundHeight, d.panelWidth, kCheckPanelHeight}, -1, {},
          look::CheckPanel),
      Row(chkPeakMeter, "chkPeakMeter", "pnChecks",  {8, 7, 90, 17},                    -1,
          {" &Peak Meter", " &Peak Meter"},
          look::With(look::Checked, look::OnClick(this, &TDigitalMeterWindow::chkPeakMeterClick))),
      Row(pnGround,     "pnGround",     "",          {0, 0, d.panelWidth, kGroundHeight}, 0, {}, look::FramedMainPanel),
      Row(grpLevels,    "grpLevels",    "pnGround",  {2, 2, d.levelsWidth, kLevelsHeight}, 0, {},
          [&d](TScrollBox* s) { look::CardScrollBox(s, 4, d.verticalScrollBar); }),
  };
  // Scale and guide labels are named: only named controls are cloned for further cards.
  for (std::size_t i = 0; i < kScale.size(); ++i) {
    rows.push_back(Row<TLabel>(Numbered("lbScale", static_cast<int>(i) + 1).c_str(), "grpLevels",
                               {kScaleLeft, kScale[i].top, 18, 11}, 0, {kScale[i].text}, look::ScaleText));
  }
  rows.push_back(Row<TLabel>("lbScaleDb", "grpLevels", {kScaleLeft, 186, 14, 11}, 0, {"dB"}, look::ScaleText));
  // Sized to its text, so that the clones' longer captions show whole.
  rows.push_back(Row(lbLabel, "lbLabel", "grpLevels", {d.cardLabelLeft, 198, d.cardLabelWidth, 13}, 0,
                     {d.cardLabel}));
  rows.push_back(Row(Panel10, "Panel10", "grpLevels", {8, kColumnTop, 53, 185}, 0, {}, look::Column));
  rows.push_back(Row(PlayLvMeter1, "PlayLvMeter1", "Panel10", {6, 5, 18, 175}, 0, {}, look::LevelMeter));
  rows.push_back(Row(PlayLvMeter2, "PlayLvMeter2", "Panel10", {28, 5, 18, 175}, 1, {}, look::LevelMeter));
  for (std::size_t i = 0; i < kScale.size(); ++i) {
    rows.push_back(Row<TLabel>(Numbered("lbGuide", static_cast<int>(i) + 1).c_str(), "Panel10",
                               {47, kScale[i].top - kColumnTop + 2, 5, 11}, 0, {"--"}, look::GuideMark));
  }
  BuildDesign(this, rows);
}

void TDigitalMeterWindow::FormCreate(TObject* sender) {
  // The width comes before the ready flag: from then on the size limits hold, and the creation
  // width of several cards lies beyond the full width the user may drag the window to.
  SetWidth(DigitalCreationWidth(card::CardCount, Width()));
  TMixerWindow::FormCreate(sender);
}

std::vector<TCardContainer> TDigitalMeterWindow::CardContainers() {
  return {{grpLevels, [this](TCustomForm* window, TControl*& clone) { CloneCardColumn(window, clone); }}};
}

void TDigitalMeterWindow::CloneCardColumn(TCustomForm*, TControl*& clone) {
  if (auto* meter = dynamic_cast<controls::TLevelMeter*>(clone)) {
    meter->SetTag(meter->Tag() + Family().channelsPerCard * CardBeingCloned());
  } else if (dynamic_cast<TLabel*>(clone) != nullptr && clone->Caption() == design_.cardLabel) {
    clone->SetCaption(CardLabelCaption(design_.cardLabel, ++relabelled_));
  }
}

void TDigitalMeterWindow::chkPeakMeterClick(TObject*) {
  UpdateSystemMenuItem(chkPeakMeter);
  if (chkPeakMeter->Checked()) {
    ShowSection({pnGround, pnGround->Height(), {}}, true);
    StartMetering();
  } else {
    StopMetering();
    ShowSection({pnGround, pnGround->Height(), {}}, false);
  }
}

}  // namespace mixer
