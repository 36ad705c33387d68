// CloneComponents and the table of the classes it can copy.
#include "controls/bilingual.h"
#include "controls/levelmeter.h"
#include "controls/slider.h"
#include "host/forms/application.h"
#include "host/forms/bevel.h"
#include "host/forms/groupbox.h"
#include "mixer/form_utils.h"

namespace mixer {
namespace {

using namespace forms;
using controls::TExtRadioButton;
using controls::TExtSpeedButton;
using controls::TLevelMeter;
using controls::TSlider;

struct Clone {
  TControl* control = nullptr;  // null: the class is not in the table
  bool container = false;       // a panel or a group box, whose own controls are cloned too
};

TControl* CloneLabel(const TLabel* s, TComponent* owner) {
  auto* c = new TLabel(owner);
  c->SetCaption(s->Caption());
  c->SetFont(*s->Font());
  c->SetAlignment(s->Alignment());
  c->SetAutoSize(s->AutoSize());
  c->SetTransparent(s->Transparent());
  return c;
}

TControl* CloneButton(const TButton* s, TComponent* owner) {
  auto* c = new TButton(owner);
  c->SetCaption(s->Caption());
  c->SetFont(*s->Font());
  c->SetShowHint(s->ShowHint());
  c->SetHint(s->Hint());
  c->OnClick = s->OnClick;
  c->OnEnter = s->OnEnter;
  c->OnExit = s->OnExit;
  return c;
}

// What a plain and a bilingual speed button share. The group index goes before the pressed
// state: a button without a group is never down, so the other way round the state would be lost.
void CopySpeedButton(const TSpeedButton* s, TSpeedButton* c) {
  c->SetCaption(s->Caption());
  c->SetFont(*s->Font());
  c->SetAllowAllUp(s->AllowAllUp());
  c->SetGroupIndex(s->GroupIndex());
  c->SetDown(s->Down());
  c->OnClick = s->OnClick;
  c->OnDblClick = s->OnDblClick;
  c->OnMouseDown = s->OnMouseDown;
  c->OnMouseUp = s->OnMouseUp;
  c->SetLayout(s->Layout());
  c->SetMargin(s->Margin());
  c->SetNumGlyphs(s->NumGlyphs());
  c->SetSpacing(s->Spacing());
  c->SetCursor(s->Cursor());
  c->SetShowHint(s->ShowHint());
  c->SetHint(s->Hint());
}

// The bilingual texts stay behind: the clone shows the caption only.
TControl* CloneExtSpeedButton(const TExtSpeedButton* s, TComponent* owner) {
  auto* c = new TExtSpeedButton(owner);
  CopySpeedButton(s, c);
  c->SetFlat(s->Flat());
  c->OnDown = s->OnDown;
  return c;
}

TControl* CloneSpeedButton(const TSpeedButton* s, TComponent* owner) {
  auto* c = new TSpeedButton(owner);
  CopySpeedButton(s, c);
  c->SetVisible(s->Visible());
  c->SetFlat(s->Flat());
  return c;
}

// Check boxes and radio buttons copy the same properties. The checked state goes before the
// handlers, so setting it on the clone runs nothing.
template <typename Target, typename Source>
TControl* CloneCheck(const Source* s, TComponent* owner) {
  auto* c = new Target(owner);
  c->SetCaption(s->Caption());
  c->SetFont(*s->Font());
  c->SetChecked(s->Checked());
  c->OnClick = s->OnClick;
  c->OnEnter = s->OnEnter;
  c->OnExit = s->OnExit;
  c->OnMouseDown = s->OnMouseDown;
  c->OnMouseUp = s->OnMouseUp;
  c->SetShowHint(s->ShowHint());
  c->SetHint(s->Hint());
  return c;
}

// LinkCheck stays unset: the window gives each fader the link box of its own pair.
TControl* CloneSlider(const TSlider* s, TComponent* owner) {
  auto* c = new TSlider(owner);
  c->SetBtnHeight(s->BtnHeight());
  c->SetBtnWidth(s->BtnWidth());
  c->SetMax(s->Max());
  c->SetMin(s->Min());
  c->SetMoveRestriction(s->MoveRestriction());
  c->SetNumber(s->Number());
  c->SetPosition(s->Position());
  c->OnChange = s->OnChange;
  return c;
}

TControl* CloneLevelMeter(const TLevelMeter* s, TComponent* owner) {
  auto* c = new TLevelMeter(owner);
  c->SetNumLumisOrange(s->NumLumisOrange());
  c->SetNumLumisRed(s->NumLumisRed());
  c->SetLumiColor(s->LumiColor());
  c->SetLumiHeight(s->LumiHeight());
  c->SetTimerEnable(s->TimerEnable());
  c->SetTimerInterval(s->TimerInterval());
  c->SetOn(s->On());
  c->SetLevelMax(s->LevelMax());
  c->SetLevelMaxHold(s->LevelMaxHold());
  c->SetLevel(s->Level());
  return c;
}

TControl* ClonePanel(const TPanel* s, TComponent* owner) {
  auto* c = new TPanel(owner);
  c->SetCaption(s->Caption());
  c->SetParentColor(s->ParentColor());
  c->SetFont(*s->Font());
  c->SetAlignment(s->Alignment());
  c->SetBevelInner(s->BevelInner());
  c->SetBevelOuter(s->BevelOuter());
  c->SetBevelWidth(s->BevelWidth());
  return c;
}

TControl* CloneGroupBox(const TGroupBox* s, TComponent* owner) {
  auto* c = new TGroupBox(owner);
  c->SetAlign(s->Align());
  c->SetCaption(s->Caption());
  c->SetFont(*s->Font());
  c->SetCtl3D(s->Ctl3D());
  c->SetParentCtl3D(s->ParentCtl3D());
  return c;
}

TControl* CloneBevel(const TBevel* s, TComponent* owner) {
  auto* c = new TBevel(owner);
  c->SetAlign(s->Align());
  c->SetShape(s->Shape());
  c->SetStyle(s->Style());
  return c;
}

// The first row whose class the source belongs to decides. Faders and level meters are panels by
// descent but are taken as what they are; bilingual labels, buttons, check boxes and group boxes
// become plain controls.
Clone CloneByClass(const TControl* s, TComponent* owner) {
  if (auto* x = dynamic_cast<const TLabel*>(s)) return {CloneLabel(x, owner)};
  if (auto* x = dynamic_cast<const TButton*>(s)) return {CloneButton(x, owner)};
  if (auto* x = dynamic_cast<const TExtSpeedButton*>(s)) return {CloneExtSpeedButton(x, owner)};
  if (auto* x = dynamic_cast<const TSpeedButton*>(s)) return {CloneSpeedButton(x, owner)};
  if (auto* x = dynamic_cast<const TCheckBox*>(s)) return {CloneCheck<TCheckBox>(x, owner)};
  if (auto* x = dynamic_cast<const TExtRadioButton*>(s)) return {CloneCheck<TExtRadioButton>(x, owner)};
  if (auto* x = dynamic_cast<const TRadioButton*>(s)) return {CloneCheck<TRadioButton>(x, owner)};
  if (auto* x = dynamic_cast<const TSlider*>(s)) return {CloneSlider(x, owner)};
  if (auto* x = dynamic_cast<const TLevelMeter*>(s)) return {CloneLevelMeter(x, owner)};
  if (auto* x = dynamic_cast<const TPanel*>(s)) return {ClonePanel(x, owner), true};
  if (auto* x = dynamic_cast<const TGroupBox*>(s)) return {CloneGroupBox(x, owner), true};
  if (auto* x = dynamic_cast<const TBevel*>(s)) return {CloneBevel(x, owner)};
  return {};
}

}  // namespace

void CloneComponents(TWinControl* source, TWinControl* target, int offsetX, int offsetY, TCustomForm* window,
                     const TCloneCallback& callback) {
  std::vector<TControl*> made;
  // The controls that stand in the source now; clones join only after the visit. Handlers that
  // run in between may remove controls, so the bound is checked anew.
  const int count = source->ControlCount();
  for (int i = 0; i < count && i < source->ControlCount(); ++i) {
    Application()->ProcessMessages();
    TControl* original = source->Controls(i);
    if (original->Name().empty()) continue;
    Clone clone = CloneByClass(original, window);
    if (clone.control == nullptr) {
      throw EComponentError("CloneComponents: Komponentenklasse von " + original->Name() + " nicht implementiert.");
    }
    clone.control->SetBounds(original->Left() + offsetX, original->Top() + offsetY, original->Width(),
                             original->Height());
    clone.control->SetTag(original->Tag());
    if (callback) callback(window, clone.control);
    if (clone.control == nullptr) continue;
    made.push_back(clone.control);
    // The callback may have put another control in the clone's place.
    auto* container = dynamic_cast<TWinControl*>(clone.control);
    if (clone.container && container != nullptr) {
      CloneComponents(static_cast<TWinControl*>(original), container, 0, 0, window, callback);
    }
  }
  for (TControl* control : made) {
    control->SetParent(target);
    Application()->ProcessMessages();
  }
}

}  // namespace mixer
