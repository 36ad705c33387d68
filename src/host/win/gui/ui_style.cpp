/*
 * Sets the application-wide look. ApplyClassicLook picks Qt's "Windows" style when the style
 * factory offers it and installs one palette for the whole application. LeaveAcceleratorsToForms
 * turns off Qt's automatic mnemonic shortcuts, so only the form library reacts to accelerator
 * keys.
 */
#include "host/win/gui/ui_style.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

// Qt's switch for mnemonic shortcuts (declared by Qt for its documentation only).
Q_GUI_EXPORT void qt_set_sequence_auto_mnemonic(bool b);

namespace win::host {

void LeaveAcceleratorsToForms() { qt_set_sequence_auto_mnemonic(false); }

void ApplyClassicLook() {
  // When the factory answers null, the current style stays, but the palette below is still
  // installed.
  if (QStyle* style = QStyleFactory::create("Windows")) QApplication::setStyle(style);
  // The Windows 95 standard scheme: button face 192,192,192, white windows, navy selection.
  QPalette p;
  const QColor face(192, 192, 192);
  p.setColor(QPalette::Window, face);
  p.setColor(QPalette::Button, face);
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase, face);
  p.setColor(QPalette::WindowText, Qt::black);
  p.setColor(QPalette::ButtonText, Qt::black);
  p.setColor(QPalette::Text, Qt::black);
  p.setColor(QPalette::Light, Qt::white);
  p.setColor(QPalette::Midlight, face);
  p.setColor(QPalette::Mid, QColor(128, 128, 128));
  p.setColor(QPalette::Dark, QColor(128, 128, 128));
  p.setColor(QPalette::Shadow, Qt::black);
  p.setColor(QPalette::Highlight, QColor(0, 0, 128));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
  p.setColor(QPalette::ToolTipText, Qt::black);
  // setColor without a group sets every group, so only the disabled group is overridden to grey;
  // active and inactive text stays black.
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
  QApplication::setPalette(p);
}

}  // namespace win::host
