/*
 * Keeps the German hint as the tool-tip text and raises OnDown. SetDown and MouseUp read Down
 * before the base call and compare it with Down after.
 */
#include "controls/bilingual.h"

namespace controls {

void TExtSpeedButton::SetHintGerman(const std::string& text) {
  hintGerman_ = text;
  SetHint(text);
}

void TExtSpeedButton::SetDown(bool down) {
  const bool wasDown = Down();
  forms::TSpeedButton::SetDown(down);
  NotifyIfWentDown(wasDown);
}

void TExtSpeedButton::MouseUp(forms::TMouseButton button, forms::TShiftState shift, int x, int y) {
  const bool wasDown = Down();
  forms::TSpeedButton::MouseUp(button, shift, x, y);
  NotifyIfWentDown(wasDown);
}

void TExtSpeedButton::NotifyIfWentDown(bool wasDown) {
  // Fires only on a change from up to down and only when a handler is assigned.
  if (Down() && !wasDown && OnDown) OnDown(this);
}

}  // namespace controls
