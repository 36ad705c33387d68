/*
 * Runs top-level forms on a parentless Qt window. The form keeps outer bounds with its frame,
 * while the widget holds only the client area, offset and shrunk by the border style's frame
 * metrics. Changes by code pass through SetBounds and the size limits, then SyncWindowGeometry
 * moves the widget under the adjustingPeer_ flag. Resize, move and state events arriving outside
 * that flag are read back as the user's doing. Show, close, modal and release paths run On*
 * handlers while holding the shared alive_ flag, because a handler may destroy the form. A static
 * list of live forms serves FindForm and TopLevelForms.
 */
#include "host/forms/form.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMoveEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <climits>
#include <functional>

#include "host/forms/application.h"
#include "host/win/scope.h"
#include "host/forms/host.h"
#include "host/forms/peer.h"

namespace forms {
namespace {

// Forms in construction order, each from its constructor until its destructor; a function-local
// static, so it exists before the first form registers.
std::vector<TCustomForm*>& liveForms() {
  static std::vector<TCustomForm*> forms;
  return forms;
}

// The original platform's smallest tracking size of a window with a caption (SM_CXMINTRACK,
// SM_CYMINTRACK on Windows 95); the largest is left open, so that a form wider than the screen
// the host happens to have keeps its designed size.
constexpr int kMinTrackWidth = 112;
constexpr int kMinTrackHeight = 27;
constexpr int kMaxTrack = 32767;
constexpr int kMinCoordinate = -32768, kMaxCoordinate = 32767;

// Only these two styles let the user resize; the others get a fixed-size widget.
bool Sizeable(TFormBorderStyle s) { return s == bsSizeable || s == bsSizeToolWin; }

}  // namespace

// The frame a border style puts around the client area: a border on each side and a caption above.
FrameMetrics FrameMetricsOf(TFormBorderStyle style) {
  switch (style) {
    case bsNone: return {0, 0};
    case bsSizeable: return {4, 19};
    case bsToolWindow: return {3, 16};
    case bsSizeToolWin: return {4, 16};
    default: return {3, 19};  // bsSingle, bsDialog
  }
}

// Climbs to the topmost parent and returns it only when it is a form; a null control, or a chain
// that ends in a non-form, gives null.
TCustomForm* GetParentForm(const TControl* control) {
  const TControl* c = control;
  while (c != nullptr && c->Parent() != nullptr) c = c->Parent();
  return const_cast<TCustomForm*>(dynamic_cast<const TCustomForm*>(c));
}

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  // With no Qt parent the peer becomes a window of its own, and closing it does not quit the
  // application.
  QWidget* w = Peer();
  w->setParent(nullptr);
  w->setAttribute(Qt::WA_QuitOnClose, false);
  // The base setter starts the form hidden without running OnShow or OnHide.
  TControl::SetVisible(false);
  SetColor(clBtnFace);
  SetParentFont(false);
  // Registered before SetBounds, because SetBounds asks for size limits by a message to the form's
  // handle.
  win::host::RegisterTopLevel(Handle(), this);
  liveForms().push_back(this);
  ApplyWindowFlags();
  SetBounds(0, 0, 320, 240);
}

TCustomForm::~TCustomForm() {
  *alive_ = false;
  win::host::UnregisterTopLevel(Handle());
  auto& list = liveForms();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  Application()->FormDestroyed(this);
  Peer()->hide();
}

void TCustomForm::BeforeDestruction() {
  TWinControl::BeforeDestruction();
  // OnDestroy runs at most once, however often destruction is begun.
  if (destroyedRun_) return;
  destroyedRun_ = true;
  win::host::Guarded([&] { DoDestroy(); });
}

void TCustomForm::BeginLoading() {
  SetLoadingState(true);
}

void TCustomForm::EndLoading() {
  // Owned components finish loading first, then the form, and only then OnCreate, so its handler
  // sees everything loaded.
  LoadedOwned();
  Loaded();
  win::host::Guarded([&] { DoCreate(); });
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}
void TCustomForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}
void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}
bool TCustomForm::CloseQuery() {
  bool canClose = true;
  // A handler may set canClose to false; with no handler the form may close.
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}
void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}
void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}
void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

// A form's caption is its window title, so a change retitles the window instead of repainting.
void TCustomForm::TextChanged() { Peer()->setWindowTitle(QString::fromStdString(Caption())); }

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  // Flags first, then the widget's geometry (the client area shifts with the frame), then the
  // children are realigned to the new client size.
  ApplyWindowFlags();
  SyncWindowGeometry();
  Realign();
}

void TCustomForm::SetBorderIcons(TBorderIcons icons) {
  if (icons == borderIcons_) return;
  borderIcons_ = icons;
  ApplyWindowFlags();
}

// Only stored; PlaceOnScreen reads it at the next show.
void TCustomForm::SetPosition(TPosition position) { position_ = position; }

void TCustomForm::SetFormStyle(TFormStyle style) {
  if (style == formStyle_) return;
  formStyle_ = style;
  ApplyWindowFlags();
}

void TCustomForm::SetIcon(win::HICON icon) {
  icon_ = icon;
  Peer()->setWindowIcon(win::host::IconImage(icon));
}

void TCustomForm::ApplyWindowFlags() {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
  if (borderStyle_ == bsNone) {
    flags |= Qt::FramelessWindowHint;
  } else {
    flags |= Qt::WindowTitleHint;
    if ((borderIcons_ & biSystemMenu) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // Minimize and maximize buttons exist only for bsSingle and bsSizeable; stay-on-top comes from
    // the form style or from SetPlacement's topmost request.
    bool boxes = borderStyle_ == bsSingle || borderStyle_ == bsSizeable;
    if (boxes && (borderIcons_ & biMinimize) != 0) flags |= Qt::WindowMinimizeButtonHint;
    if (boxes && (borderIcons_ & biMaximize) != 0) flags |= Qt::WindowMaximizeButtonHint;
  }
  if (formStyle_ == fsStayOnTop || topmost_) flags |= Qt::WindowStaysOnTopHint;
  QWidget* w = Peer();
  // Unchanged flags return here, because setWindowFlags hides the window.
  if (w->windowFlags() == flags) return;
  bool shown = w->isVisible();
  w->setWindowFlags(flags);  // hides a shown window
  // A window that was showing is shown again in the current state.
  if (shown) ApplyWindowState();
}

int TCustomForm::ClientWidth() const {
  FrameMetrics f = FrameMetricsOf(borderStyle_);
  // Clamped at zero, so a form narrower than its frame reports an empty client area, not a
  // negative one.
  return std::max(0, Width() - 2 * f.border);
}

int TCustomForm::ClientHeight() const {
  FrameMetrics f = FrameMetricsOf(borderStyle_);
  return std::max(0, Height() - 2 * f.border - f.caption);
}

void TCustomForm::SetClientWidth(int width) {
  FrameMetrics f = FrameMetricsOf(borderStyle_);
  // The inverse of ClientWidth: the frame is added back to get the outer width.
  SetWidth(width + 2 * f.border);
}

void TCustomForm::SetClientHeight(int height) {
  FrameMetrics f = FrameMetricsOf(borderStyle_);
  SetHeight(height + 2 * f.border + f.caption);
}

win::MINMAXINFO TCustomForm::AskSizeLimits() {
  bool captioned = borderStyle_ != bsNone;
  win::MINMAXINFO info{};
  FrameMetrics f = FrameMetricsOf(borderStyle_);
  // Defaults before the message: the maximized window covers the screen plus one border on each
  // side, pushed off-screen by a border. The form's handling of WM_GETMINMAXINFO may then change
  // any of them.
  info.ptMaxSize = {Screen()->Width() + 2 * f.border, Screen()->Height() + 2 * f.border};
  info.ptMaxPosition = {-f.border, -f.border};
  info.ptMinTrackSize = {captioned ? kMinTrackWidth : 0, captioned ? kMinTrackHeight : 0};
  info.ptMaxTrackSize = {kMaxTrack, kMaxTrack};
  win::SendMessageA(Handle(), win::WM_GETMINMAXINFO, 0, reinterpret_cast<win::LPARAM>(&info));
  return info;
}

void TCustomForm::SetBounds(int left, int top, int width, int height) {
  // Window coordinates are 16-bit on the platform: a place from a settings file beyond that is
  // taken to its edge, so no sum of place, frame and size can overflow.
  left = std::clamp<int>(left, kMinCoordinate, kMaxCoordinate);
  top = std::clamp<int>(top, kMinCoordinate, kMaxCoordinate);
  // Limits apply only when the size changes, so a pure move keeps a size outside them.
  if (width != Width() || height != Height()) {
    win::MINMAXINFO limits = AskSizeLimits();
    // The std::max keeps the clamp's lower bound no greater than its upper. If a handler sets the
    // maximum track width to 80 and the minimum stays at 112, the clamp runs between 112 and 112
    // and the minimum wins.
    width = std::clamp<int>(width, limits.ptMinTrackSize.x, std::max(limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x));
    height = std::clamp<int>(height, limits.ptMinTrackSize.y, std::max(limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y));
  }
  StoreBounds(left, top, width, height);
}

void TCustomForm::StoreBounds(int left, int top, int width, int height) {
  // Stores without limits; SetWindowState uses this for maximized bounds that it clamps itself.
  TControl::SetBounds(left, top, width, height);
  SyncWindowGeometry();
}

void TCustomForm::SyncWindowGeometry() {
  FrameMetrics f = FrameMetricsOf(borderStyle_);
  QWidget* w = Peer();
  QRect want(Left() + f.border, Top() + f.border + f.caption, ClientWidth(), ClientHeight());
  // Resize and move events that the calls below cause are not read back as the user's.
  win::host::FlagScope adjusting(adjustingPeer_);
  // While normal, a sizeable form's widget gets the track limits less the frame, and the maximum
  // is kept between the minimum and QWIDGETSIZE_MAX. When minimized or maximized the limits are
  // lifted, and other styles get a fixed size.
  if (Sizeable(borderStyle_) && windowState_ == wsNormal) {
    // The window manager learns the tracking limits, so that a user's resize stops at them
    // instead of being undone afterwards.
    win::MINMAXINFO limits = AskSizeLimits();
    const int frameWidth = 2 * f.border, frameHeight = 2 * f.border + f.caption;
    const int minWidth = std::max<int>(0, limits.ptMinTrackSize.x - frameWidth);
    const int minHeight = std::max<int>(0, limits.ptMinTrackSize.y - frameHeight);
    w->setMinimumSize(minWidth, minHeight);
    w->setMaximumSize(std::clamp<int>(limits.ptMaxTrackSize.x - frameWidth, minWidth, QWIDGETSIZE_MAX),
                      std::clamp<int>(limits.ptMaxTrackSize.y - frameHeight, minHeight, QWIDGETSIZE_MAX));
  } else if (Sizeable(borderStyle_)) {
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    w->setFixedSize(want.size());
  }
  // Skipped when already equal, to send no needless move or resize events.
  if (w->geometry() != want) w->setGeometry(want);
}

void TCustomForm::UserResized(int clientWidth, int clientHeight) {
  FrameMetrics f = FrameMetricsOf(borderStyle_);
  if (Sizeable(borderStyle_) && windowState_ == wsNormal &&
      (clientWidth != ClientWidth() || clientHeight != ClientHeight())) {
    // The widget's client size is turned back into outer bounds and passed through SetBounds, so
    // the limits apply.
    SetBounds(Left(), Top(), clientWidth + 2 * f.border, clientHeight + 2 * f.border + f.caption);
  }
  // A size the limits refused: put the window back to the size the form kept.
  SyncWindowGeometry();
}

void TCustomForm::PeerMovedByUser() {
  FrameMetrics f = FrameMetricsOf(borderStyle_);
  QPoint p = Peer()->geometry().topLeft();
  int left = p.x() - f.border, top = p.y() - f.border - f.caption;
  // The base setter is called directly, because the widget is already where the user put it and
  // needs no sync or clamping.
  if (left != Left() || top != Top()) TControl::SetBounds(left, top, Width(), Height());
}

void TCustomForm::PlaceOnScreen() {
  if (position_ == poScreenCenter || position_ == poDesktopCenter) {
    // Halves clamped at zero, so a form wider than the screen starts at the left edge: screen 800,
    // width 1000 gives max(0, -100) = 0.
    int x = std::max(0, (Screen()->Width() - Width()) / 2);
    int y = std::max(0, (Screen()->Height() - Height()) / 2);
    SetBounds(x, y, Width(), Height());
    // Centred once, at the first show, as the original platform does.
    position_ = poDesigned;
  }
}

void TCustomForm::SetVisible(bool visible) {
  if (visible == Visible()) return;
  TControl::SetVisible(visible);
  // A copy of the shared flag outlives the form, so the check after a handler stays valid if the
  // handler freed it.
  auto alive = alive_;
  if (visible) {
    // OnShow runs before the window appears; an exception in it is reported and the form shows.
    win::host::Guarded([&] { DoShow(); });
    // Nothing more is done if OnShow freed or hid the form.
    if (!*alive || !Visible()) return;
    PlaceOnScreen();
    ApplyWindowState();
    Peer()->activateWindow();
  } else {
    win::host::Guarded([&] { DoHide(); });
    if (!*alive) return;
    Peer()->hide();
  }
}

void TCustomForm::ApplyWindowState() {
  if (!Visible()) return;
  QWidget* w = Peer();
  win::host::FlagScope adjusting(adjustingPeer_);
  switch (windowState_) {
    case wsMinimized: w->showMinimized(); break;
    // A maximized form also shows normal, since SetWindowState has already given it the maximized
    // bounds.
    default: w->showNormal(); break;
  }
}

void TCustomForm::SetWindowState(TWindowState state) {
  if (state == windowState_) return;
  TWindowState old = windowState_;
  windowState_ = state;
  if (state == wsMaximized) {
    // The normal bounds are saved, then the maximum size is stored, clamped to the track limits,
    // past SetBounds. Leaving maximized for any state restores them, minimizing included.
    normalBounds_ = BoundsRect();
    win::MINMAXINFO limits = AskSizeLimits();
    StoreBounds(limits.ptMaxPosition.x, limits.ptMaxPosition.y,
                std::clamp<int>(limits.ptMaxSize.x, limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x),
                std::clamp<int>(limits.ptMaxSize.y, limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y));
  } else if (old == wsMaximized) {
    SetBoundsRect(normalBounds_);
  }
  ApplyWindowState();
}

void TCustomForm::SetPlacement(win::HWND insertAfter, int x, int y, int cx, int cy, win::UINT flags) {
  // Z-order is honoured only without SWP_NOZORDER. Topmost requests toggle the stay-on-top flag;
  // SWP_NOMOVE and SWP_NOSIZE keep the current place and size, and activation needs a visible
  // form.
  if ((flags & win::SWP_NOZORDER) == 0) {
    if (insertAfter == win::HWND_TOPMOST || insertAfter == win::HWND_NOTOPMOST) {
      bool on = insertAfter == win::HWND_TOPMOST;
      if (on != topmost_) {
        topmost_ = on;
        ApplyWindowFlags();
      }
    } else if (insertAfter == win::HWND_TOP) {
      Peer()->raise();
    } else if (insertAfter == win::HWND_BOTTOM) {
      Peer()->lower();
    }
  }
  int left = (flags & win::SWP_NOMOVE) != 0 ? Left() : x;
  int top = (flags & win::SWP_NOMOVE) != 0 ? Top() : y;
  int width = (flags & win::SWP_NOSIZE) != 0 ? Width() : cx;
  int height = (flags & win::SWP_NOSIZE) != 0 ? Height() : cy;
  SetBounds(left, top, width, height);
  if ((flags & win::SWP_SHOWWINDOW) != 0) Show();
  if ((flags & win::SWP_HIDEWINDOW) != 0) Hide();
  if ((flags & win::SWP_NOACTIVATE) == 0 && Visible()) Peer()->activateWindow();
}

// Whether a system command fits the current state and border: restore only away from normal, move
// only when not maximized, size only for a sizeable normal form.
bool TCustomForm::SystemCommandEnabled(win::UINT command) const {
  bool boxes = borderStyle_ == bsSingle || borderStyle_ == bsSizeable;
  switch (command) {
    case win::SC_RESTORE: return windowState_ != wsNormal;
    case win::SC_MOVE: return windowState_ != wsMaximized;
    case win::SC_SIZE: return Sizeable(borderStyle_) && windowState_ == wsNormal;
    case win::SC_MINIMIZE: return boxes && (borderIcons_ & biMinimize) != 0 && windowState_ != wsMinimized;
    case win::SC_MAXIMIZE: return boxes && (borderIcons_ & biMaximize) != 0 && windowState_ != wsMaximized;
    default: return true;
  }
}

void TCustomForm::SystemCommand(win::UINT command) {
  // The low four bits of a WM_SYSCOMMAND value are masked off before the command is matched.
  switch (command & 0xFFF0) {
    case win::SC_CLOSE: Close(); break;
    case win::SC_MINIMIZE: SetWindowState(wsMinimized); break;
    case win::SC_MAXIMIZE: SetWindowState(wsMaximized); break;
    case win::SC_RESTORE: SetWindowState(wsNormal); break;
    default: break;  // moving and sizing by keyboard belong to the window manager
  }
}

void TCustomForm::WndProc(TMessage& message) {
  // Close requests and system commands are answered here with Result 0; all other messages go to
  // the windowed base.
  switch (message.Msg) {
    case win::WM_CLOSE:
      Close();
      message.Result = 0;
      return;
    case win::WM_SYSCOMMAND:
      SystemCommand(static_cast<win::UINT>(message.WParam));
      message.Result = 0;
      return;
    default: TWinControl::WndProc(message);
  }
}

void TCustomForm::Close() {
  // A modal form closes by its ModalResult; ShowModal's loop runs the rest.
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  auto alive = alive_;
  DoClose(action);
  if (!*alive || action == caNone) return;
  // The main form's close goes to the application, whatever action other than caNone the handler
  // chose; caFree leads to Release.
  if (Application()->MainForm() == this) {
    Application()->MainFormClosed();
  } else if (action == caHide) {
    Hide();
  } else if (action == caMinimize) {
    SetWindowState(wsMinimized);
  } else {
    Release();
  }
}

void TCustomForm::Release() {
  if (releasing_) return;
  releasing_ = true;
  // The handle is captured instead of this, so a form already destroyed when the queued call runs
  // is not found and not freed again.
  win::HWND handle = Handle();
  // Destroyed from the queue, once the message being handled (maybe this form's own) is done.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [handle] {
        if (TCustomForm* form = host::FindForm(handle)) form->Free();
      },
      Qt::QueuedConnection);
}

void TCustomForm::SetModalResult(int result) {
  modalResult_ = result;
  // Wakes WaitForMessage in ShowModal's loop so it sees the result.
  if (modal_ && result != 0) win::host::WakeUiThread();
}

void TCustomForm::CloseModal() {
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  // A refusal by OnCloseQuery, or caNone from OnClose, zeroes the result, and ShowModal keeps
  // waiting.
  if (action == caNone) modalResult_ = 0;
  if (action == caFree) Release();
}

int TCustomForm::ShowModal() {
  // Raises for a form that is visible, disabled or already modal.
  if (Visible() || !Enabled() || modal_) throw EInvalidOperation("Cannot make a visible window modal");
  auto alive = alive_;
  modal_ = true;
  modalResult_ = 0;
  Peer()->setWindowModality(Qt::ApplicationModal);
  Show();
  win::host::NotifyModalOpened();
  while (*alive) {
    win::host::WaitForMessage();
    if (!*alive) break;
    // When the application terminates or the session ends, the loop gives mrCancel without asking
    // the form.
    if (Application()->Terminated() || win::host::SessionEnded()) {
      modalResult_ = mrCancel;
    } else if (modalResult_ != 0) {
      win::host::Guarded([&] { CloseModal(); });
    }
    if (modalResult_ != 0) break;
  }
  // A form destroyed during the loop gives mrCancel, and no member is touched.
  if (!*alive) return mrCancel;
  int result = modalResult_;
  Hide();
  Peer()->setWindowModality(Qt::NonModal);
  modal_ = false;
  return result;
}

bool TCustomForm::DialogKey(WORD key) {
  // Depth first, in control order.
  std::function<bool(TWinControl*)> offer = [&](TWinControl* parent) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TControl* c = parent->Controls(i);
      if (!c->Visible() || !c->Enabled()) continue;
      if (c->DialogKey(key)) return true;
      if (auto* w = dynamic_cast<TWinControl*>(c); w != nullptr && offer(w)) return true;
    }
    return false;
  };
  return offer(this);
}

bool TCustomForm::DialogChar(WORD key) {
  // Same walk as DialogKey, offering the accelerator letter.
  std::function<bool(TWinControl*)> offer = [&](TWinControl* parent) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TControl* c = parent->Controls(i);
      if (!c->Visible() || !c->Enabled()) continue;
      if (c->DialogChar(key)) return true;
      if (auto* w = dynamic_cast<TWinControl*>(c); w != nullptr && offer(w)) return true;
    }
    return false;
  };
  return offer(this);
}

void TCustomForm::SelectNext(TWinControl* current, bool forward) {
  std::vector<TWinControl*> order;
  std::function<void(TWinControl*)> collect = [&](TWinControl* parent) {
    std::vector<TWinControl*> children;
    for (int i = 0; i < parent->ControlCount(); ++i) {
      if (auto* w = dynamic_cast<TWinControl*>(parent->Controls(i))) children.push_back(w);
    }
    // Negative tab orders rank last, and stable_sort keeps control order among equal ranks; the
    // list is depth first, each control before its children.
    auto rank = [](const TWinControl* w) { return w->TabOrder() < 0 ? INT_MAX : w->TabOrder(); };
    std::stable_sort(children.begin(), children.end(),
                     [&](const TWinControl* a, const TWinControl* b) { return rank(a) < rank(b); });
    for (TWinControl* w : children) {
      order.push_back(w);
      collect(w);
    }
  };
  collect(this);
  if (order.empty()) return;
  const int count = static_cast<int>(order.size());
  const auto at = std::find(order.begin(), order.end(), current);
  // A current control not in the list starts before the first going forward, or after the last
  // going back.
  int index = at == order.end() ? (forward ? -1 : count) : static_cast<int>(at - order.begin());
  for (int step = 0; step < count; ++step) {
    // Adding count keeps the index non-negative when stepping back from 0. With [A, B, C] and
    // current C going forward, (2 + 1 + 3) % 3 = 0 selects A.
    index = (index + (forward ? 1 : -1) + count) % count;
    TWinControl* next = order[static_cast<size_t>(index)];
    if (next->TabStop() && next->CanFocus()) {
      next->SetFocus();
      return;
    }
  }
}

void TCustomForm::ActivateChanged(bool active) {
  // Repeated activation or deactivation events run the handler only once per change.
  if (active == active_) return;
  active_ = active;
  if (active) {
    Activate();
  } else {
    Deactivate();
  }
}

void TCustomForm::ShowSystemMenu(int x, int y) {
  QMenu menu;
  for (const auto& e : win::host::SystemMenuEntries(Handle())) {
    if (e.separator) {
      menu.addSeparator();
      continue;
    }
    QAction* a = menu.addAction(QString::fromStdString(e.text));
    a->setData(e.id);
    a->setCheckable(e.checked);
    a->setChecked(e.checked);
    a->setEnabled(!e.grayed);
  }
  QAction* chosen = menu.exec(QPoint(x, y));
  // The chosen entry's id goes back to the form as WM_SYSCOMMAND, where WndProc handles it.
  if (chosen != nullptr) win::SendMessageA(Handle(), win::WM_SYSCOMMAND, chosen->data().toUInt(), 0);
}

bool TCustomForm::PeerEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Close:
      // The title bar's close button: the form decides through Close.
      event->ignore();
      if (Visible()) win::SendMessageA(Handle(), win::WM_CLOSE, 0, 0);
      return true;
    case QEvent::Resize:
      // Judged by the window's size now, not the event's: a late event of an earlier change
      // by code must not undo a later one.
      if (!adjustingPeer_ && Peer()->isVisible()) UserResized(Peer()->width(), Peer()->height());
      return false;
    case QEvent::Move:
      if (!adjustingPeer_ && Peer()->isVisible()) PeerMovedByUser();
      return false;
    case QEvent::WindowActivate:
      ActivateChanged(true);
      return false;
    case QEvent::WindowDeactivate:
      ActivateChanged(false);
      return false;
    case QEvent::WindowStateChange:
      if (!adjustingPeer_) {
        Qt::WindowStates s = Peer()->windowState();
        TWindowState now = (s & Qt::WindowMinimized) ? wsMinimized : (s & Qt::WindowMaximized) ? wsMaximized : wsNormal;
        // Maximized is not adopted from the window, because maximizing sets its bounds through
        // SetWindowState; normal and minimized are taken as they are.
        if (now != wsMaximized && now != windowState_) windowState_ = now;
      }
      return false;
    case QEvent::ContextMenu: {
      auto* e = static_cast<QContextMenuEvent*>(event);
      ShowSystemMenu(e->globalPos().x(), e->globalPos().y());
      return true;
    }
    default: return TWinControl::PeerEvent(event);
  }
}

namespace host {

// Returns a copy, so callers may go through it while forms are created or destroyed.
std::vector<TCustomForm*> TopLevelForms() { return liveForms(); }

TCustomForm* FindForm(win::HWND handle) {
  for (TCustomForm* f : liveForms()) {
    if (f->Handle() == handle) return f;
  }
  return nullptr;
}

}  // namespace host
}  // namespace forms
