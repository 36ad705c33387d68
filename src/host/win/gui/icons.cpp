// The program's icons, drawn by the host: a fader motif. "MAINICON" shows three fader tracks with
// their knobs on a blue ground (the application), "MIXERICON" two faders beside a level meter
// (the notification area and the mixer windows).
#include "host/win/gui/icons.h"

#include <QPainter>
#include <QPixmap>

#include <cstring>
#include <map>

namespace win {
namespace {

struct Icons {
  std::map<HICON, QIcon> live;
  HICON next = 0x2000;
};
Icons& icons() {
  static Icons i;
  return i;
}

// Coordinates are on the 32-unit grid that the icon's painter is scaled to.
void DrawFader(QPainter& p, int x, int top, int bottom, int knobY) {
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRect(x - 1, top, 2, bottom - top);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(x - 3, knobY - 2, 6, 4);
  p.setPen(QPen(QColor(96, 96, 96), 1));
  p.drawLine(x - 2, knobY, x + 2, knobY);
}

// Every icon is drawn on a 32-pixel grid, scaled to its size, with a black outline.
void BeginIcon(QPainter& p, int size) {
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  p.setPen(QPen(Qt::black, 1));
}

// The drawings, on the 32-unit grid; the painter is scaled to the icon's size.
void PaintMainIcon(QPainter& p) {
  p.setBrush(QColor(0, 0, 128));
  p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 3, 3);
  const int knobs[] = {20, 10, 16};
  for (int i = 0; i < 3; ++i) DrawFader(p, 8 + 8 * i, 4, 28, knobs[i]);
}

void PaintMixerIcon(QPainter& p) {
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(QRectF(0.5, 0.5, 31, 31));
  DrawFader(p, 7, 4, 28, 18);
  DrawFader(p, 16, 4, 28, 12);
  // A level meter: green lamps, an orange and a red one at the top.
  for (int lamp = 0; lamp < 6; ++lamp) {
    QColor c = lamp == 5 ? QColor(255, 0, 0) : lamp == 4 ? QColor(255, 160, 0) : QColor(0, 220, 0);
    p.setBrush(c);
    p.drawRect(23, 24 - 4 * lamp, 6, 3);
  }
}

QPixmap DrawIcon(void (*paint)(QPainter&), int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  BeginIcon(p, size);
  paint(p);
  return pm;
}

}  // namespace

HICON LoadIconA(HINSTANCE instance, const char* name) {
  (void)instance;
  if (name == nullptr) return 0;
  host::EnsureUiThread();
  QIcon icon;
  for (int size : {16, 32, 64}) {
    if (std::strcmp(name, "MAINICON") == 0) {
      icon.addPixmap(DrawIcon(PaintMainIcon, size));
    } else if (std::strcmp(name, "MIXERICON") == 0) {
      icon.addPixmap(DrawIcon(PaintMixerIcon, size));
    } else {
      return 0;
    }
  }
  HICON h = icons().next++;
  icons().live[h] = icon;
  return h;
}

BOOL DestroyIcon(HICON icon) { return icons().live.erase(icon) != 0 ? TRUE : FALSE; }

namespace host {
bool PaintIcon(std::string_view name, QPainter& painter, int size) {
  void (*paint)(QPainter&) = name == "MAINICON" ? PaintMainIcon : name == "MIXERICON" ? PaintMixerIcon : nullptr;
  if (!paint) return false;
  painter.save();
  BeginIcon(painter, size);
  paint(painter);
  painter.restore();
  return true;
}

QIcon IconImage(HICON icon) {
  auto it = icons().live.find(icon);
  return it == icons().live.end() ? QIcon() : it->second;
}
}  // namespace host

}  // namespace win
