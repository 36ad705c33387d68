/*
 * Builds a form's components from a table of design rows. Each row's component is created owned by
 * the form and gets its name and Tag. A control also gets its parent, bounds and captions. The
 * row's property callback runs last. Rows are processed in table order, and parents are found by
 * name among the components already created.
 */
#include "mixer/design_table.h"

#include "controls/bilingual.h"

namespace mixer {
namespace {

// The description sets Caption, then CaptionEnglish, then CaptionGerman.
template <typename T>
bool SetBilingual(forms::TComponent* component, const TCaptions& captions) {
  auto* control = dynamic_cast<T*>(component);
  if (control == nullptr) return false;
  control->SetCaptionEnglish(captions.english);
  control->SetCaptionGerman(captions.shown);
  return true;
}

void SetCaptions(forms::TControl* control, const TCaptions& captions) {
  if (!captions.shown.empty()) control->SetCaption(captions.shown);
  if (captions.english.empty()) return;
  // The || chain stops at the first class the cast matches. A control of none of these classes
  // keeps only its shown caption.
  SetBilingual<controls::TExtLabel>(control, captions) || SetBilingual<controls::TExtButton>(control, captions) ||
      SetBilingual<controls::TExtCheckBox>(control, captions) ||
      SetBilingual<controls::TExtRadioButton>(control, captions) ||
      SetBilingual<controls::TExtGroupBox>(control, captions) ||
      SetBilingual<controls::TExtSpeedButton>(control, captions);
}

forms::TWinControl* ParentOf(forms::TCustomForm* form, const TDesignRow& row) {
  if (row.parent.empty()) return form;
  // Only components created by earlier rows can be found, so a parent's row must come before its
  // children's. A name that belongs to a non-windowed component also raises.
  auto* parent = dynamic_cast<forms::TWinControl*>(form->FindComponent(row.parent));
  if (parent == nullptr) {
    throw forms::EComponentError("Entwurf: " + row.name + " steht in " + row.parent + ", das es nicht gibt");
  }
  return parent;
}

}  // namespace

void BuildDesign(forms::TCustomForm* form, std::span<const TDesignRow> rows) {
  for (const TDesignRow& row : rows) {
    forms::TComponent* component = row.create(form);
    if (!row.name.empty()) component->SetName(row.name);
    component->SetTag(row.tag);
    // Non-controls skip parent, bounds and captions, so their row's parent is never looked up.
    if (auto* control = dynamic_cast<forms::TControl*>(component)) {
      control->SetParent(ParentOf(form, row));
      control->SetBounds(row.place.left, row.place.top, row.place.width, row.place.height);
      SetCaptions(control, row.captions);
    }
    // This runs after everything above, so it can override the parent, bounds, Tag or captions.
    if (row.properties) row.properties(component);
  }
}

}  // namespace mixer
