#pragma once
// The standard controls with their texts in two languages. The German text is the one shown; the
// English text is stored with the control and never shown. A form description gives Caption
// first, then CaptionEnglish, then CaptionGerman, so the German text is what stays on display.
// Assigning Caption or Hint directly (texts made at run time) leaves both stored texts alone.
#include <string>

#include "host/forms/button.h"
#include "host/forms/checkbox.h"
#include "host/forms/groupbox.h"
#include "host/forms/label.h"
#include "host/forms/radiobutton.h"
#include "host/forms/speedbutton.h"

namespace controls {

// CaptionEnglish and CaptionGerman on top of a standard control.
template <typename Base>
class TBilingual : public Base {
 public:
  using Base::Base;

  const std::string& CaptionEnglish() const { return captionEnglish_; }
  // Stores the text; nothing shown changes.
  void SetCaptionEnglish(const std::string& text) { captionEnglish_ = text; }
  const std::string& CaptionGerman() const { return captionGerman_; }
  // Stores the text and shows it, as an assignment to Caption would.
  void SetCaptionGerman(const std::string& text) {
    captionGerman_ = text;
    this->SetCaption(text);
  }

 private:
  std::string captionEnglish_;
  std::string captionGerman_;
};

class TExtLabel : public TBilingual<forms::TLabel> {
 public:
  using TBilingual::TBilingual;
  const char* ClassName() const override { return "TExtLabel"; }
};

class TExtButton : public TBilingual<forms::TButton> {
 public:
  using TBilingual::TBilingual;
  const char* ClassName() const override { return "TExtButton"; }
};

class TExtCheckBox : public TBilingual<forms::TCheckBox> {
 public:
  using TBilingual::TBilingual;
  const char* ClassName() const override { return "TExtCheckBox"; }
};

class TExtRadioButton : public TBilingual<forms::TRadioButton> {
 public:
  using TBilingual::TBilingual;
  const char* ClassName() const override { return "TExtRadioButton"; }
};

class TExtGroupBox : public TBilingual<forms::TGroupBox> {
 public:
  using TBilingual::TBilingual;
  const char* ClassName() const override { return "TExtGroupBox"; }
};

// A speed button that also tells when it went down: OnDown runs after the button changed from up
// to down, by SetDown or by a click (then after OnClick). It never runs for going up, for a button
// that stays down, or for a button without a group index, which is never down.
class TExtSpeedButton : public TBilingual<forms::TSpeedButton> {
 public:
  using TBilingual::TBilingual;
  const char* ClassName() const override { return "TExtSpeedButton"; }

  const std::string& HintEnglish() const { return hintEnglish_; }
  // Stores the text only.
  void SetHintEnglish(const std::string& text) { hintEnglish_ = text; }
  const std::string& HintGerman() const { return hintGerman_; }
  // Stores the text and makes it the tool-tip text.
  void SetHintGerman(const std::string& text);

  bool Down() const { return forms::TSpeedButton::Down(); }
  // The speed button's own down handling (group exclusivity, AllowAllUp, repaint), then OnDown.
  void SetDown(bool down);

  forms::TNotifyEvent OnDown;

 protected:
  void MouseUp(forms::TMouseButton button, forms::TShiftState shift, int x, int y) override;

 private:
  void NotifyIfWentDown(bool wasDown);
  std::string hintEnglish_;
  std::string hintGerman_;
};

}  // namespace controls
