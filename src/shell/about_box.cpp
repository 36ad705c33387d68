/*
 * Lays out the about box in code: an outer bevelled panel holding a grey inner panel, with an OK
 * button below it. The inner panel holds the product name, a separator, the sound-system line, the
 * version, a second separator and four centred credit lines. FormCreate, wired to OnCreate, fills
 * in the name, version and system texts.
 */
#include "shell/about_box.h"

#include "host/forms/make_control.h"

namespace shell {

namespace {

// This light grey is set on Panel2 only; Panel1 takes its parent's colour.
constexpr forms::TColor kInnerGrey = forms::RGB(225, 225, 225);

// A label of fixed size whose text is centred across the inner panel.
forms::TLabel* MakeCentredLine(TAboutBox* form, const char* name, int top, int height, const char* text) {
  // A left of 6 and a width of 257 leave 6 pixels on each side of the 269-wide inner panel.
  auto* label = forms::MakeControl<forms::TLabel>(form, form->Panel2, name, 6, top, 257, height);
  label->SetAutoSize(false);
  label->SetAlignment(forms::taCenter);
  label->Font()->SetHeight(-13);
  label->SetCaption(text);
  return label;
}

forms::TBevel* MakeSeparator(TAboutBox* form, const char* name, int top) {
  auto* bevel = forms::MakeControl<forms::TBevel>(form, form->Panel2, name, 6, top, 257, 9);
  // Only a bottom line is drawn, at the foot of the 9-pixel-high bevel.
  bevel->SetShape(forms::bsBottomLine);
  return bevel;
}

}  // namespace

TAboutBox::TAboutBox(forms::TComponent* owner) : forms::TForm(owner) {
  BeginLoading();
  SetName("AboutBox");
  SetCaption("Info");
  SetBorderStyle(forms::bsDialog);
  SetBorderIcons(forms::biSystemMenu);
  SetPosition(forms::poScreenCenter);
  SetClientWidth(294);
  SetClientHeight(296);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);

  Panel1 = forms::MakeControl<forms::TPanel>(this, this, "Panel1", 4, 2, 285, 257);
  Panel1->SetBevelInner(forms::bvRaised);
  Panel1->SetBevelOuter(forms::bvLowered);
  Panel1->SetParentColor(true);

  // Placed at 8,8 and 269 by 241, the inner panel leaves 8 pixels around it inside Panel1's 285 by
  // 257.
  Panel2 = forms::MakeControl<forms::TPanel>(this, Panel1, "Panel2", 8, 8, 269, 241);
  Panel2->SetBevelInner(forms::bvLowered);
  Panel2->SetBevelOuter(forms::bvNone);
  Panel2->SetColor(kInnerGrey);

  lbName = forms::MakeControl<forms::TLabel>(this, Panel2, "lbName", 6, 8, 257, 25);
  lbName->SetAutoSize(false);
  lbName->SetAlignment(forms::taCenter);
  lbName->Font()->SetName("Arial");
  lbName->Font()->SetHeight(-24);
  lbName->Font()->SetStyle(forms::fsBold | forms::fsItalic);
  lbName->Font()->SetColor(forms::clNavy);

  Bevel1 = MakeSeparator(this, "Bevel1", 32);

  lbsytem = forms::MakeControl<forms::TLabel>(this, Panel2, "lbsytem", 20, 44, 65, 17);
  lbsytem->Font()->SetHeight(-13);
  lbsytem->SetCaption("Sound System");

  // The bilingual texts stay empty: creation assigns the caption directly.
  lbSys = forms::MakeControl<controls::TExtLabel>(this, Panel2, "lbSys", 112, 44, 65, 17);
  lbSys->Font()->SetHeight(-13);

  // The version line is created empty; FormCreate sets its text.
  lbVersion = MakeCentredLine(this, "lbVersion", 64, 16, "");
  Bevel2 = MakeSeparator(this, "Bevel2", 80);

  lbCredits1 = MakeCentredLine(this, "lbCredits1", 112, 16, "Mixer Manager");
  lbCredits1->Font()->SetStyle(forms::fsBold);
  lbCredits2 = MakeCentredLine(this, "lbCredits2", 130, 16, "für die Zelto PCI Karte");
  lbCredits3 = MakeCentredLine(this, "lbCredits3", 176, 16, "Analoge und digitale Kanäle");
  lbCredits4 = MakeCentredLine(this, "lbCredits4", 194, 16, "von bis zu vier Karten");

  // A left of 110 centres the 75-wide button in the 294-wide client area: (294 - 75) / 2 = 109.5.
  OKButton = forms::MakeControl<forms::TButton>(this, this, "OKButton", 110, 266, 75, 25);
  OKButton->SetCaption("OK");
  OKButton->SetDefault(true);
  OKButton->SetModalResult(forms::mrOk);

  OnCreate = [this](forms::TObject* sender) { FormCreate(sender); };
  EndLoading();
}

void TAboutBox::FormCreate(forms::TObject*) {
  lbName->SetCaption("Zelto");
  lbVersion->SetCaption("Version 3.00");
  lbSys->SetCaption("für Windows 95/98 (TM)");
}

}  // namespace shell
