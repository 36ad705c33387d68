#pragma once
// A notification icon as a StatusNotifierItem: the tray protocol of today's desktops (KDE Plasma,
// GNOME with AppIndicator support, XFCE, Cinnamon, Budgie, waybar), spoken over the session bus.
// Each icon is an object "/StatusNotifierItem" under a bus name of its own, registered with the
// desktop's org.kde.StatusNotifierWatcher, and registered again whenever a watcher (re)appears
// (a panel restarted).
//
// Such trays report gestures, not button events, and know no double click: a click on the icon
// is the item's Activate. The item hands each gesture to its owner as the gesture a user makes in
// a tray of the platform's own: Activate is the icon's left double click (what opens a program
// from its icon there), SecondaryActivate a middle click, ContextMenu a right click; Scroll has no
// counterpart and does nothing. The item has no menu of its own.
//
// Every call to the bus is bounded or asynchronous: a hung tray never hangs the program.
#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusObjectPath>

#include <functional>
#include <memory>

namespace win::host {

// The bus names and paths of the protocol.
inline constexpr const char* kStatusNotifierWatcherService = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kStatusNotifierWatcherPath = "/StatusNotifierWatcher";
inline constexpr const char* kStatusNotifierItemInterface = "org.kde.StatusNotifierItem";
inline constexpr const char* kStatusNotifierItemPath = "/StatusNotifierItem";

// Whether the session bus has a watcher with a tray (a registered host) behind it, asked within
// a bounded time (a watcher that does not answer counts as none).
bool StatusNotifierTrayPresent();

// One picture of the icon: ARGB32, the bytes in network order, as the protocol carries it.
struct SniPixmap {
  int width = 0;
  int height = 0;
  QByteArray bytes;
};
using SniPixmaps = QList<SniPixmap>;
// The tool tip: an icon name, pictures, a title and a text.
struct SniToolTip {
  QString iconName;
  SniPixmaps pixmaps;
  QString title;
  QString text;
};

// The icon's picture at the sizes trays show (16 to 64 pixels).
SniPixmaps PixmapsOf(const QIcon& icon);

// What an icon shows and how its owner hears the tray's gestures.
struct StatusNotifierLook {
  QString id;     // stable across runs: trays remember their user's choices by it
  QString title;  // the program's name as a tray lists it
  QIcon picture;
  QString tip;
};

enum class SniGesture { Activate, SecondaryActivate, ContextMenu };

class StatusNotifierItem : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ Category)
  Q_PROPERTY(QString Id READ Id)
  Q_PROPERTY(QString Title READ Title)
  Q_PROPERTY(QString Status READ Status)
  Q_PROPERTY(int WindowId READ WindowId)
  Q_PROPERTY(QString IconName READ IconName)
  Q_PROPERTY(win::host::SniPixmaps IconPixmap READ IconPixmap)
  Q_PROPERTY(QString OverlayIconName READ IconName)
  Q_PROPERTY(win::host::SniPixmaps OverlayIconPixmap READ NoPixmaps)
  Q_PROPERTY(QString AttentionIconName READ IconName)
  Q_PROPERTY(win::host::SniPixmaps AttentionIconPixmap READ NoPixmaps)
  Q_PROPERTY(QString AttentionMovieName READ IconName)
  Q_PROPERTY(win::host::SniToolTip ToolTip READ ToolTip)
  Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
  Q_PROPERTY(QDBusObjectPath Menu READ Menu)

 public:
  using GestureHandler = std::function<void(SniGesture)>;

  // Publishes the item on the session bus and registers it with the watcher. Published() is
  // false when the bus cannot be reached or the name is taken.
  StatusNotifierItem(const StatusNotifierLook& look, GestureHandler onGesture);
  ~StatusNotifierItem() override;  // leaves the bus: the tray drops the item

  bool Published() const { return published_; }
  const QString& ServiceName() const { return service_; }
  // Takes a new look; the tray hears of each part that changed.
  void SetLook(const StatusNotifierLook& look);

  // The properties, as the tray reads them.
  QString Category() const;
  QString Id() const { return look_.id; }
  QString Title() const { return look_.title; }
  QString Status() const { return QStringLiteral("Active"); }
  int WindowId() const { return 0; }
  QString IconName() const { return {}; }
  SniPixmaps IconPixmap() const { return pixmaps_; }
  SniPixmaps NoPixmaps() const { return {}; }
  SniToolTip ToolTip() const;
  bool ItemIsMenu() const { return false; }
  QDBusObjectPath Menu() const;

 public slots:
  void Activate(int x, int y);
  void SecondaryActivate(int x, int y);
  void ContextMenu(int x, int y);
  void Scroll(int delta, const QString& orientation);

 signals:
  void NewTitle();
  void NewIcon();
  void NewAttentionIcon();
  void NewOverlayIcon();
  void NewToolTip();
  void NewStatus(const QString& status);

 private:
  void Register();

  StatusNotifierLook look_;
  SniPixmaps pixmaps_;
  GestureHandler onGesture_;
  QString service_;
  bool published_ = false;
  QObject* watcherWatch_ = nullptr;  // re-registers when a watcher appears
};

}  // namespace win::host

Q_DECLARE_METATYPE(win::host::SniPixmap)
Q_DECLARE_METATYPE(win::host::SniToolTip)

QDBusArgument& operator<<(QDBusArgument& argument, const win::host::SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, win::host::SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const win::host::SniToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, win::host::SniToolTip& tip);
