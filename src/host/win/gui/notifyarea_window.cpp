/*
 * Shows a row of notification icons in a small frameless window that stays on top and never takes
 * focus. SetIcons stores the list, sizes the strip to it, moves it to the bottom-right corner of
 * the primary screen's free area and shows it, or hides it when the list is empty. Painting, mouse
 * handling and tooltips all find the icon under the pointer through IconAt. Each press, release,
 * double click and move over an icon is posted to that icon's window as its mouse message.
 */
#include "host/win/gui/notifyarea_window.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

namespace win::host {
namespace {

// A notification-area slot of the original shell: a 16x16 icon in a 20x20 cell.
constexpr int kCell = 20;
constexpr int kIcon = 16;
constexpr int kPad = 2;

}  // namespace

NotifyAreaStrip::NotifyAreaStrip()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  // Together with Qt::WindowDoesNotAcceptFocus, this keeps show() from taking activation away from
  // the program's own windows.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle("Notification area");
  // Without mouse tracking, Qt would deliver moves only while a button is held.
  setMouseTracking(true);
}

void NotifyAreaStrip::SetIcons(std::vector<NotifyIconInfo> icons) {
  icons_ = std::move(icons);
  if (icons_.empty()) {
    hide();
    return;
  }
  // Three icons give 3 * 20 + 2 * 2 = 64 by 24 pixels.
  setFixedSize(static_cast<int>(icons_.size()) * kCell + 2 * kPad, kCell + 2 * kPad);
  PlaceInCorner();
  show();
  update();
}

void NotifyAreaStrip::PlaceInCorner() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect area = screen->availableGeometry();
  // QRect's right() and bottom() are inclusive, so the +1 puts the strip's last pixel on the
  // area's last pixel.
  move(area.right() - width() + 1, area.bottom() - height() + 1);
}

void NotifyAreaStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The sunken well of the classic taskbar's notification area.
  p.fillRect(rect(), QColor(192, 192, 192));
  p.setPen(QColor(128, 128, 128));
  p.drawLine(0, 0, width() - 1, 0);
  p.drawLine(0, 0, 0, height() - 1);
  p.setPen(Qt::white);
  p.drawLine(0, height() - 1, width() - 1, height() - 1);
  p.drawLine(width() - 1, 0, width() - 1, height() - 1);
  for (size_t i = 0; i < icons_.size(); ++i) {
    // The icon is centred in its cell: (20 - 16) / 2 = 2, so icon 0 starts at x = 4 and icon 1 at
    // x = 24.
    int x = kPad + static_cast<int>(i) * kCell + (kCell - kIcon) / 2;
    int y = kPad + (kCell - kIcon) / 2;
    IconImage(icons_[i].icon).paint(&p, QRect(x, y, kIcon, kIcon));
  }
}

const NotifyIconInfo* NotifyAreaStrip::IconAt(QPoint point) const {
  if (point.y() < kPad || point.y() >= kPad + kCell || point.x() < kPad) return nullptr;
  // The right padding yields an index one past the end. With three icons, x = 62 gives (62 - 2) /
  // 20 = 3, which returns null.
  size_t index = static_cast<size_t>((point.x() - kPad) / kCell);
  return index < icons_.size() ? &icons_[index] : nullptr;
}

void NotifyAreaStrip::Report(QMouseEvent* event, UINT left, UINT right, UINT middle) {
  const NotifyIconInfo* icon = IconAt(event->position().toPoint());
  if (icon == nullptr) return;
  UINT message = 0;
  switch (event->button()) {
    case Qt::LeftButton: message = left; break;
    case Qt::RightButton: message = right; break;
    case Qt::MiddleButton: message = middle; break;
    // Buttons other than left, right and middle post nothing.
    default: return;
  }
  PostIconMouseMessage(icon->window, icon->id, message);
}

void NotifyAreaStrip::mousePressEvent(QMouseEvent* event) {
  Report(event, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN);
}

void NotifyAreaStrip::mouseReleaseEvent(QMouseEvent* event) { Report(event, WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP); }

void NotifyAreaStrip::mouseDoubleClickEvent(QMouseEvent* event) {
  Report(event, WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK);
}

void NotifyAreaStrip::mouseMoveEvent(QMouseEvent* event) {
  if (const NotifyIconInfo* icon = IconAt(event->position().toPoint())) {
    PostIconMouseMessage(icon->window, icon->id, WM_MOUSEMOVE);
  }
}

bool NotifyAreaStrip::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const NotifyIconInfo* icon = IconAt(help->pos());
    // Returning true below suppresses QWidget's own tooltip handling. An icon without a tip, or no
    // icon, hides any tooltip that is showing.
    if (icon != nullptr && !icon->tip.empty()) {
      QToolTip::showText(help->globalPos(), QString::fromStdString(icon->tip), this);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
}

}  // namespace win::host
