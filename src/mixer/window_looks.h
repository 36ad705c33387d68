#pragma once
// The looks that the five mixer windows share, as further properties of design rows
// (design_table.h), and the one way a row wires a control to a window's handler. A window's design
// takes its panels, scroll box, meters, faders and scale labels from here; what differs between
// windows is said where it differs (a row that adds a property to a shared look), so a difference
// is a decision that can be read, not drift.
//
//   Row(pnChecks, "pnChecks", "", {0, 396, 323, 47}, -1, {}, look::CheckPanel),
//   Row(chkFader, "chkFader", "pnChecks", {108, 8, 97, 17}, -1, {" &Fader", " &Fader"},
//       look::With(look::Checked, look::OnClick(this, &TfrmWaveLevel::chkFaderClick))),
#include <functional>

#include "controls/levelmeter.h"
#include "controls/slider.h"
#include "host/forms/checkbox.h"
#include "host/forms/label.h"
#include "host/forms/panel.h"
#include "host/forms/scrollbox.h"
#include "host/forms/speedbutton.h"

namespace mixer::look {

// ---- Panels ----

// The check-box panel at the window's bottom: it fills what the main panel leaves, a raised edge
// inside a lowered one.
void CheckPanel(forms::TPanel* panel);
// The main panel of the analog windows, above the check-box panel: top-aligned, without an edge.
void MainPanel(forms::TPanel* panel);
// The main panel of the digital windows: top-aligned, with the check-box panel's double edge.
void FramedMainPanel(forms::TPanel* panel);
// A section of the card scroll box (meters, faders, sources, numbers): no edge.
void Section(forms::TPanel* panel);
// A pair column: a lowered edge around a pair's meters or faders.
void Column(forms::TPanel* panel);
// The scroll box that holds the card sections: it fills its panel, has no border and scrolls by
// one pair column (78 pixels); `margin` beyond the last card; the vertical bar hidden unless asked.
void CardScrollBox(forms::TScrollBox* box, int margin, bool verticalBar = false);

// ---- Meters and faders ----

// Every level meter: lamps of 5 pixels, the top one red and twelve orange, ticks of 40 ms, a
// peak held for 3 s.
void LevelMeter(controls::TLevelMeter* meter);
// A fader of a pair column: 0 to `max`, knob 18 x 26, move restriction 6, and its Number.
void Fader(controls::TSlider* fader, int max, int number);

// ---- Labels and boxes ----

// A scale label's text and its top in the container the window puts it in.
struct TScaleLabel {
  const char* text;
  int top;
};
// The dB steps of the analog windows' meters (163 pixels high), level with their lamps.
inline constexpr TScaleLabel kMeterScale[] = {{"0", 3},    {"-5", 24},   {"-10", 48}, {"-20", 96},
                                             {"-30", 128}, {"-40", 144}, {"-60", 156}};

// Scale texts, "dB" and channel numbers of the output window: the small font (9 pixels).
void ScaleText(forms::TLabel* label);
// The grey guide mark "--" at a column's edge, one per scale mark: small and grey.
void GuideMark(forms::TLabel* label);
// A glyph of the "Symbol" font (the brackets under a fader pair) at 13 pixels.
void SymbolGlyph(forms::TLabel* label);
// The infinity glyph at a fader scale's bottom: "Symbol" at 11 pixels.
void InfinityGlyph(forms::TLabel* label);
// Grey text (the input windows' bracket glyphs).
void Grey(forms::TLabel* label);
// A label that keeps its design size whatever its text (a guide mark clipped to its 5 pixels).
void FixedSize(forms::TLabel* label);
// A label of fixed size with its text centred (channel numbers).
void Centred(forms::TLabel* label);
// A check box checked from the start.
void Checked(forms::TCheckBox* box);
// A speed button of a group in which every button may be up (mute, source and monitor buttons).
inline auto GroupButton(int groupIndex) {
  return [groupIndex](forms::TSpeedButton* button) {
    button->SetGroupIndex(groupIndex);
    button->SetAllowAllUp(true);
  };
}

// ---- Handlers and combinations ----

// Wires a control's OnClick to a handler of the window: OnClick(this, &TfrmMon::MonModeClick).
template <typename TWindow, typename THandler>
auto OnClick(TWindow* window, THandler handler) {
  return [window, handler](auto* control) {
    control->OnClick = [window, handler](forms::TObject* sender) { std::invoke(handler, window, sender); };
  };
}
// Wires a fader's OnChange to a handler of the window.
template <typename TWindow, typename THandler>
auto OnChange(TWindow* window, THandler handler) {
  return [window, handler](auto* control) {
    control->OnChange = [window, handler](forms::TObject* sender) { std::invoke(handler, window, sender); };
  };
}
// Several further properties of one row, applied in order (a look first, its handler last).
template <typename... TProperties>
constexpr auto With(TProperties... properties) {
  return [properties...](auto* component) { (std::invoke(properties, component), ...); };
}

}  // namespace mixer::look
