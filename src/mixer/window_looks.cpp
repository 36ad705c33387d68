/*
 * Sets the looks that the mixer windows share by calling property setters on the control it is
 * given. Each function stands alone, keeps no state and touches only the properties it names, so a
 * design row can combine several with look::With. The later one wins where two set the same
 * property. The scale texts and guide marks share one font height and one grey, so they always
 * match.
 */
#include "mixer/window_looks.h"

namespace mixer::look {

namespace {
// Shared by ScaleText and GuideMark, so scale texts and their guide marks keep one size.
constexpr int kSmallFont = -9;  // the scales' font height
constexpr forms::TColor kGuideGrey = forms::clGray;
}  // namespace

void CheckPanel(forms::TPanel* panel) {
  panel->SetAlign(forms::alClient);
  panel->SetBevelInner(forms::bvRaised);
  panel->SetBevelOuter(forms::bvLowered);
}

void MainPanel(forms::TPanel* panel) {
  panel->SetAlign(forms::alTop);
  panel->SetBevelOuter(forms::bvNone);
}

void FramedMainPanel(forms::TPanel* panel) {
  panel->SetAlign(forms::alTop);
  panel->SetBevelInner(forms::bvRaised);
  panel->SetBevelOuter(forms::bvLowered);
}

void Section(forms::TPanel* panel) { panel->SetBevelOuter(forms::bvNone); }

void Column(forms::TPanel* panel) { panel->SetBevelOuter(forms::bvLowered); }

void CardScrollBox(forms::TScrollBox* box, int margin, bool verticalBar) {
  box->SetAlign(forms::alClient);
  box->SetBorderStyle(forms::bsNone);
  box->VertScrollBar()->SetVisible(verticalBar);
  // One click of the horizontal bar moves by 78 pixels, the width of one pair column.
  box->HorzScrollBar()->SetIncrement(78);
  // The vertical bar is only shown or hidden here; every window gets the same horizontal step.
  box->HorzScrollBar()->SetMargin(margin);
}

void LevelMeter(controls::TLevelMeter* meter) {
  meter->SetLumiHeight(5);
  meter->SetNumLumisRed(1);
  meter->SetNumLumisOrange(12);
  meter->SetTimerInterval(40);
  meter->SetLevelMaxHold(3000);
}

void Fader(controls::TSlider* fader, int max, int number) {
  // The range always starts at 0, so a fader's Position runs from 0 to max.
  fader->SetMin(0);
  fader->SetMax(max);
  fader->SetBtnHeight(26);
  fader->SetBtnWidth(18);
  fader->SetMoveRestriction(6);
  fader->SetNumber(number);
}

void ScaleText(forms::TLabel* label) { label->Font()->SetHeight(kSmallFont); }

void GuideMark(forms::TLabel* label) {
  label->Font()->SetHeight(kSmallFont);
  label->Font()->SetColor(kGuideGrey);
}

void SymbolGlyph(forms::TLabel* label) {
  label->Font()->SetName("Symbol");
  label->Font()->SetHeight(-13);
}

// Two pixels smaller than SymbolGlyph's 13, in the same font.
void InfinityGlyph(forms::TLabel* label) {
  label->Font()->SetName("Symbol");
  label->Font()->SetHeight(-11);
}

void Grey(forms::TLabel* label) { label->Font()->SetColor(kGuideGrey); }

void FixedSize(forms::TLabel* label) { label->SetAutoSize(false); }

// AutoSize is turned off first so the label keeps its design width; only with a width wider than
// the text does centring show.
void Centred(forms::TLabel* label) {
  label->SetAutoSize(false);
  label->SetAlignment(forms::taCenter);
}

void Checked(forms::TCheckBox* box) { box->SetChecked(true); }

}  // namespace mixer::look
