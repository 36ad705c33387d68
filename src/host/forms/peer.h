#pragma once
// The Qt side of a control: the generic peer widget (painted by the control's Paint) and the event
// filter that routes any peer's input to its control. Host-internal.
#include <QObject>
#include <QRegion>
#include <QWidget>

#include "host/forms/control.h"

namespace forms::host {

class Peer : public QWidget {
 public:
  Peer(TControl* control, QWidget* parent);
  void Detach() { control_ = nullptr; }
  // The control recorded by MarkPeer: kept here rather than as a dynamic property, because the
  // accessibility layer asks for it on every event of every peer.
  TControl* Marked() const { return marked_; }
  void Mark(TControl* control) { marked_ = control; }

 protected:
  // Hands every event to the control first (TControl::PeerEvent), as the filter does for a
  // native widget that stands for a control: the library's own peers, thousands on a window,
  // need no filter object of their own.
  bool event(QEvent* event) override;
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

// Routes the events of a native widget that stands for a control (ReplacePeer) to the control.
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

// The hidden widget that new peers are made in until their control gets a parent (forms take
// theirs out at once). A widget made without a parent is a window, and Qt gives every window
// bookkeeping of its own (screen, icon, size limits) that a peer keeps once it joins its parent:
// thousands of peers would carry it for nothing. Never shown, never freed.
QWidget* PeerNursery();

// The region that the peer being painted paints, in its own coordinates (null outside a paint):
// the bounding rectangle that Paint gets may hold much that needs no painting, such as the lamps
// between two that switched in a meter.
const QRegion* PaintingRegion();

// True while a peer's event is being handled (a peer is then deleted later, not at once).
bool InPeerEvent();
// Deletes a peer that its control no longer uses: hidden and detached at once, deleted now or,
// while a peer event is being handled, when control returns to the loop.
void DisposePeer(QWidget* peer);

}  // namespace forms::host
