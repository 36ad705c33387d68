#include "mixer/input_window_design.h"

namespace mixer::design {

namespace {
constexpr forms::TColor kScaleGrey = forms::clGray;
}

void AsCheckPanel(forms::TPanel* panel) {
  panel->SetAlign(forms::alClient);
  panel->SetBevelInner(forms::bvRaised);
  panel->SetBevelOuter(forms::bvLowered);
}

void AsMainPanel(forms::TPanel* panel) {
  panel->SetAlign(forms::alTop);
  panel->SetBevelOuter(forms::bvNone);
}

void AsCardScrollBox(forms::TScrollBox* box, int margin) {
  box->SetAlign(forms::alClient);
  box->SetBorderStyle(forms::bsNone);
  box->VertScrollBar()->SetVisible(false);
  box->HorzScrollBar()->SetIncrement(78);
  box->HorzScrollBar()->SetMargin(margin);
}

void AsSection(forms::TPanel* panel) { panel->SetBevelOuter(forms::bvNone); }

void AsColumn(forms::TPanel* panel) { panel->SetBevelOuter(forms::bvLowered); }

void AsFader(controls::TSlider* fader, int number) {
  fader->SetMin(0);
  fader->SetMax(32767);
  fader->SetBtnHeight(26);
  fader->SetBtnWidth(18);
  fader->SetMoveRestriction(6);
  fader->SetNumber(number);
}

void AsInputMeter(controls::TLevelMeter* meter) {
  meter->SetLumiHeight(5);
  meter->SetNumLumisRed(1);
  meter->SetNumLumisOrange(12);
  meter->SetTimerInterval(40);
  meter->SetLevelMaxHold(3000);
}

void AddScaleLabels(std::vector<TDesignRow>& rows, TLabelNames& names, const char* parent, int x,
                    std::span<const TScaleMark> marks) {
  for (const TScaleMark& mark : marks) {
    rows.push_back(Row<forms::TLabel>(names.Next().c_str(), parent, {x, mark.top, 20, 11}, 0, {mark.text},
                                      [](forms::TLabel* label) { label->Font()->SetHeight(-9); }));
  }
}

void AddGuides(std::vector<TDesignRow>& rows, TLabelNames& names, const char* column, int offset,
               std::span<const TScaleMark> marks) {
  for (const TScaleMark& mark : marks) {
    rows.push_back(Row<forms::TLabel>(names.Next().c_str(), column, {47, mark.top + offset, 5, 11}, 0, {"--"},
                                      [](forms::TLabel* label) {
                                        label->Font()->SetHeight(-9);
                                        label->Font()->SetColor(kScaleGrey);
                                      }));
  }
}

void AddBracketGlyphs(std::vector<TDesignRow>& rows, TLabelNames& names, const char* parent, int top) {
  auto symbol = [](forms::TLabel* label) {
    label->Font()->SetName("Symbol");
    label->Font()->SetHeight(-13);
    label->Font()->SetColor(kScaleGrey);
  };
  rows.push_back(Row<forms::TLabel>(names.Next().c_str(), parent, {13, top, 6, 16}, 0, {"\xEB"}, symbol));
  rows.push_back(Row<forms::TLabel>(names.Next().c_str(), parent, {35, top, 6, 16}, 0, {"\xFB"}, symbol));
}

void AddChannelNumber(std::vector<TDesignRow>& rows, TLabelNames& names, const char* parent, TPlace place,
                      int number) {
  static const char* kDigits[] = {"1", "2", "3", "4", "5", "6", "7", "8"};
  rows.push_back(Row<forms::TLabel>(names.Next().c_str(), parent, place, number, {kDigits[number - 1]},
                                    [](forms::TLabel* label) {
                                      label->SetAutoSize(false);
                                      label->SetAlignment(forms::taCenter);
                                    }));
}

}  // namespace mixer::design
