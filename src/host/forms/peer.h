#pragma once
// The Qt side of a control: the generic peer widget (painted by the control's Paint) and the event
// filter that routes any peer's input to its control. Host-internal.
#include <QObject>
#include <QWidget>

#include "host/forms/control.h"

namespace forms::host {

class Peer : public QWidget {
 public:
  explicit Peer(TControl* control);
  void Detach() { control_ = nullptr; }
  // The control recorded by MarkPeer: kept here rather than as a dynamic property, because the
  // accessibility layer asks for it on every event of every peer.
  TControl* Marked() const { return marked_; }
  void Mark(TControl* control) { marked_ = control; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Input that a control does not use stops here instead of travelling on to the parent's peer.
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  TControl* control_;
  TControl* marked_ = nullptr;
};

class PeerFilter : public QObject {
 public:
  explicit PeerFilter(TControl* control) : control_(control) {}
  void Detach() { control_ = nullptr; }
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TControl* control_;
};

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
// The virtual key code of a Qt key (0 when there is none).
WORD VirtualKeyOf(int qtKey);
// The Qt key of a virtual key code (for simulated input).
int QtKeyOf(WORD key);

// True while a peer's event is being handled (a peer is then deleted later, not at once).
bool InPeerEvent();
// Deletes a peer that its control no longer uses: hidden and detached at once, deleted now or,
// while a peer event is being handled, when control returns to the loop.
void DisposePeer(QWidget* peer);

}  // namespace forms::host
