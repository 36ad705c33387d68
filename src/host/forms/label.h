#pragma once
// Labels: a caption drawn on the parent, without a window of their own (windowless: no input of
// their own, a click lands on the parent; assistive technology reads them). An '&' underlines the next
// character ("&&" is a plain '&'). With AutoSize the label takes the size of its text whenever
// the caption or the font changes (outside loading); a right-justified label keeps its right edge.
#include "host/forms/control.h"
#include "host/forms/controltypes.h"

namespace forms {

class TCustomLabel : public TGraphicControl {
 public:
  explicit TCustomLabel(TComponent* owner);
  const char* ClassName() const override { return "TCustomLabel"; }

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout layout);
  // A transparent label leaves its background unpainted, so what lies below shows through.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  // Breaks the caption into lines at blanks to fit the width (AutoSize then keeps the width).
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool show);

 protected:
  void Paint() override;
  void Loaded() override;
  void TextChanged() override;
  void FontChanged() override;
  // Resizes to the text when AutoSize is on.
  void AdjustBounds();

 private:
  int TextFlags() const;
  bool autoSize_ = true;
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool transparent_ = false;
  bool wordWrap_ = false;
  bool showAccelChar_ = true;
};

class TLabel : public TCustomLabel {
 public:
  using TCustomLabel::TCustomLabel;
  const char* ClassName() const override { return "TLabel"; }
};

}  // namespace forms
