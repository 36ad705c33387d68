// Virtual key codes and Qt keys.
#include <Qt>

#include "host/forms/peer.h"

namespace forms::host {
namespace {

// One row of the table between virtual key codes and Qt keys.
struct KeyPair {
  WORD vk;
  int qt;
};

// VK_RETURN appears twice, for Return and keypad Enter; lookups take the first match, so
// QtKeyOf(VK_RETURN) gives Key_Return while both Qt keys map back to VK_RETURN.
constexpr KeyPair kKeys[] = {
    {win::VK_BACK, Qt::Key_Backspace}, {win::VK_TAB, Qt::Key_Tab},       {win::VK_RETURN, Qt::Key_Return},
    {win::VK_RETURN, Qt::Key_Enter},   {win::VK_SHIFT, Qt::Key_Shift},   {win::VK_CONTROL, Qt::Key_Control},
    {win::VK_MENU, Qt::Key_Alt},       {win::VK_ESCAPE, Qt::Key_Escape}, {win::VK_SPACE, Qt::Key_Space},
    {win::VK_PRIOR, Qt::Key_PageUp},   {win::VK_NEXT, Qt::Key_PageDown}, {win::VK_END, Qt::Key_End},
    {win::VK_HOME, Qt::Key_Home},      {win::VK_LEFT, Qt::Key_Left},     {win::VK_UP, Qt::Key_Up},
    {win::VK_RIGHT, Qt::Key_Right},    {win::VK_DOWN, Qt::Key_Down},     {win::VK_INSERT, Qt::Key_Insert},
    {win::VK_DELETE, Qt::Key_Delete},
};

}  // namespace

WORD VirtualKeyOf(int qtKey) {
  for (const KeyPair& k : kKeys) {
    if (k.qt == qtKey) return k.vk;
  }
  // Digits and letters use their character code as the virtual key, e.g. Qt::Key_7 gives '7'; F1
  // through F24 are counted from VK_F1.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<WORD>('0' + (qtKey - Qt::Key_0));
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<WORD>('A' + (qtKey - Qt::Key_A));
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return static_cast<WORD>(win::VK_F1 + (qtKey - Qt::Key_F1));
  // 0 means the key has no virtual key code.
  return 0;
}

int QtKeyOf(WORD key) {
  for (const KeyPair& k : kKeys) {
    if (k.vk == key) return k.qt;
  }
  if (key >= '0' && key <= '9') return Qt::Key_0 + (key - '0');
  if (key >= 'A' && key <= 'Z') return Qt::Key_A + (key - 'A');
  if (key >= win::VK_F1 && key < win::VK_F1 + 24) return Qt::Key_F1 + (key - win::VK_F1);
  // 0 means the virtual key has no Qt key.
  return 0;
}

}  // namespace forms::host
