#include "host/forms/peer.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>

namespace forms::host {
namespace {
int peerEventDepth = 0;

struct DepthGuard {
  DepthGuard() { ++peerEventDepth; }
  ~DepthGuard() { --peerEventDepth; }
};
}  // namespace

bool InPeerEvent() { return peerEventDepth > 0; }

void DisposePeer(QWidget* peer) {
  if (peer == nullptr) return;
  if (auto* p = dynamic_cast<Peer*>(peer)) p->Detach();
  peer->hide();
  if (InPeerEvent()) {
    peer->setParent(nullptr);
    peer->deleteLater();
  } else {
    delete peer;
  }
}

QWidget* PeerNursery() {
  static QWidget* const nursery = [] {
    auto* widget = new QWidget;
    // Qt resolves the font of every widget it holds against its screen, which a window never
    // shown finds by searching the screens for its centre each time (thousands of times while a
    // window of four cards is built). The nursery never moves: the screen found once is the one.
    QScreen* screen = QGuiApplication::screenAt(widget->geometry().center());
    widget->setScreen(screen != nullptr ? screen : QGuiApplication::primaryScreen());
    return widget;
  }();
  return nursery;
}

Peer::Peer(TControl* control, QWidget* parent) : QWidget(parent), control_(control) {}

bool Peer::event(QEvent* event) {
  if (control_ != nullptr && control_->Peer() == this) {
    bool swallow = false;
    {
      DepthGuard depth;
      TControl* control = control_;
      win::host::Guarded([&] { swallow = control->PeerEvent(event); });
    }
    if (swallow) return true;
  }
  return QWidget::event(event);
}

namespace {
const QRegion* paintingRegion = nullptr;

// Names the region of the paint under way for as long as it lasts.
class PaintingRegionScope {
 public:
  explicit PaintingRegionScope(const QRegion& region) : outer_(paintingRegion) { paintingRegion = &region; }
  ~PaintingRegionScope() { paintingRegion = outer_; }
  PaintingRegionScope(const PaintingRegionScope&) = delete;
  PaintingRegionScope& operator=(const PaintingRegionScope&) = delete;

 private:
  const QRegion* outer_;
};
}  // namespace

const QRegion* PaintingRegion() { return paintingRegion; }

void Peer::paintEvent(QPaintEvent* event) {
  if (control_ == nullptr) return;
  DepthGuard depth;
  const PaintingRegionScope region(event->region());
  QPainter painter(this);
  const QRect r = event->rect();
  control_->DispatchPaint(&painter, Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
}

void Peer::mousePressEvent(QMouseEvent* e) { e->accept(); }
void Peer::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
void Peer::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }
void Peer::mouseMoveEvent(QMouseEvent* e) { e->accept(); }
void Peer::keyPressEvent(QKeyEvent* e) { e->accept(); }
void Peer::keyReleaseEvent(QKeyEvent* e) { e->accept(); }

bool PeerFilter::eventFilter(QObject* watched, QEvent* event) {
  if (control_ == nullptr || watched != control_->Peer()) return false;
  DepthGuard depth;
  bool swallow = false;
  TControl* control = control_;
  win::host::Guarded([&] { swallow = control->PeerEvent(event); });
  return swallow;
}

}  // namespace forms::host
