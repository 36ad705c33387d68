#pragma once
// Shapes: a rectangle, square, rounded rectangle or square, ellipse or circle drawn with a pen and
// filled with a brush, on the parent, without a window of their own.
#include "host/forms/control.h"

namespace forms {

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TGraphicControl {
 public:
  explicit TShape(TComponent* owner);
  TShape(TComponent* owner, TWindowless windowless);
  const char* ClassName() const override { return "TShape"; }

  TShapeType Shape() const { return shape_; }
  void SetShape(TShapeType shape);
  // Changing the brush or the pen repaints the shape.
  TBrush* Brush() { return &brush_; }
  TPen* Pen() { return &pen_; }
  void SetBrush(const TBrush& brush) { brush_.Assign(brush); }
  void SetPen(const TPen& pen) { pen_.Assign(pen); }

 protected:
  void Paint() override;

 private:
  TShapeType shape_ = stRectangle;
  TBrush brush_;
  TPen pen_;

  void Init();
};

}  // namespace forms
