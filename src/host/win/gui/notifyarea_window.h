#pragma once
// The host's own notification area for desktops without a system tray: a small frameless strip,
// always on top in the screen's bottom-right corner, that shows the icons in a row and turns
// mouse events on an icon into its callback messages.
#include <QWidget>

#include <vector>

#include "host/win/gui/notifyicon.h"

namespace win::host {

class NotifyAreaStrip : public QWidget {
 public:
  NotifyAreaStrip();
  // Shows these icons (hidden while there are none).
  void SetIcons(std::vector<NotifyIconInfo> icons);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // The icon under a point of the strip, or null.
  const NotifyIconInfo* IconAt(QPoint point) const;
  void Report(QMouseEvent* event, UINT left, UINT right, UINT middle);
  void PlaceInCorner();

  std::vector<NotifyIconInfo> icons_;
};

}  // namespace win::host
