// Notification icons as StatusNotifierItems on the session bus.
#include "host/win/gui/status_notifier.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusServiceWatcher>
#include <QtDBus/QDBusVariant>
#include <QtEndian>

#include <unistd.h>

namespace win::host {
namespace {

// How long the program waits for a watcher's answer when it chooses where its icons go. A tray
// answers within milliseconds; one that does not is taken as absent.
constexpr int kWatcherAnswerMs = 1000;
// The sizes trays ask for: panels of 16 to 32 pixels, scaled by 1 or 2.
constexpr int kPixmapSizes[] = {16, 22, 24, 32, 48, 64};

void RegisterTypes() {
  static const bool registered = [] {
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmaps>();
    qDBusRegisterMetaType<SniToolTip>();
    return true;
  }();
  (void)registered;
}

// A bus name per icon: the process id and a count, as the protocol suggests.
QString NextServiceName() {
  static int count = 0;
  return QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(getpid()).arg(++count);
}

}  // namespace

bool StatusNotifierTrayPresent() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr) return false;
  if (!bus.interface()->isServiceRegistered(kStatusNotifierWatcherService)) return false;
  QDBusMessage ask = QDBusMessage::createMethodCall(kStatusNotifierWatcherService, kStatusNotifierWatcherPath,
                                                    "org.freedesktop.DBus.Properties", "Get");
  ask << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("IsStatusNotifierHostRegistered");
  const QDBusMessage answer = bus.call(ask, QDBus::Block, kWatcherAnswerMs);
  if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return false;
  return answer.arguments().first().value<QDBusVariant>().variant().toBool();
}

SniPixmaps PixmapsOf(const QIcon& icon) {
  SniPixmaps out;
  if (icon.isNull()) return out;
  for (int size : kPixmapSizes) {
    QImage image = icon.pixmap(size, size).toImage();
    if (image.isNull()) continue;
    if (image.size() != QSize(size, size)) image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_ARGB32);
    SniPixmap pixmap{image.width(), image.height(), {}};
    pixmap.bytes.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
    auto* to = reinterpret_cast<quint32*>(pixmap.bytes.data());
    for (int y = 0; y < image.height(); ++y) {
      const auto* from = reinterpret_cast<const quint32*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) *to++ = qToBigEndian<quint32>(from[x]);
    }
    out.append(std::move(pixmap));
  }
  return out;
}

StatusNotifierItem::StatusNotifierItem(const StatusNotifierLook& look, GestureHandler onGesture)
    : look_(look), pixmaps_(PixmapsOf(look.picture)), onGesture_(std::move(onGesture)), service_(NextServiceName()) {
  RegisterTypes();
  // A connection of its own: every item is the object "/StatusNotifierItem" of its bus name.
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, service_);
  if (!bus.isConnected()) {
    QDBusConnection::disconnectFromBus(service_);
    return;
  }
  if (!bus.registerObject(kStatusNotifierItemPath, this,
                          QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSlots |
                              QDBusConnection::ExportAllSignals)) {
    return;
  }
  if (!bus.registerService(service_)) return;
  published_ = true;
  // A panel that restarts brings a new watcher, which knows no items: register with each anew.
  auto* watch = new QDBusServiceWatcher(kStatusNotifierWatcherService, bus,
                                        QDBusServiceWatcher::WatchForRegistration, this);
  connect(watch, &QDBusServiceWatcher::serviceRegistered, this, [this] { Register(); });
  watcherWatch_ = watch;
  Register();
}

StatusNotifierItem::~StatusNotifierItem() {
  delete watcherWatch_;
  if (published_) {
    QDBusConnection bus(service_);
    bus.unregisterService(service_);
    bus.unregisterObject(kStatusNotifierItemPath);
  }
  QDBusConnection::disconnectFromBus(service_);
}

void StatusNotifierItem::Register() {
  QDBusMessage call = QDBusMessage::createMethodCall(kStatusNotifierWatcherService, kStatusNotifierWatcherPath,
                                                     "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem");
  call << service_;
  // Asynchronous: the answer (or a watcher that never gives one) is of no further use.
  QDBusConnection(service_).call(call, QDBus::NoBlock);
}

void StatusNotifierItem::SetLook(const StatusNotifierLook& look) {
  const bool newTitle = look.title != look_.title;
  const bool newTip = look.tip != look_.tip || look.title != look_.title;
  const bool newIcon = look.picture.cacheKey() != look_.picture.cacheKey();
  look_ = look;
  if (newIcon) pixmaps_ = PixmapsOf(look_.picture);
  if (newTitle) emit NewTitle();
  if (newIcon) emit NewIcon();
  if (newTip || newIcon) emit NewToolTip();
}

QString StatusNotifierItem::Category() const {
  // The host's programs stand beside a device: trays group their icons with the hardware's.
  return QStringLiteral("Hardware");
}

SniToolTip StatusNotifierItem::ToolTip() const { return {QString(), pixmaps_, look_.tip, QString()}; }

QDBusObjectPath StatusNotifierItem::Menu() const {
  // The protocol's word for "no menu": trays then send ContextMenu, which the owner hears.
  return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU"));
}

void StatusNotifierItem::Activate(int, int) {
  if (onGesture_) onGesture_(SniGesture::Activate);
}
void StatusNotifierItem::SecondaryActivate(int, int) {
  if (onGesture_) onGesture_(SniGesture::SecondaryActivate);
}
void StatusNotifierItem::ContextMenu(int, int) {
  if (onGesture_) onGesture_(SniGesture::ContextMenu);
}
void StatusNotifierItem::Scroll(int, const QString&) {}

}  // namespace win::host

QDBusArgument& operator<<(QDBusArgument& argument, const win::host::SniPixmap& pixmap) {
  argument.beginStructure();
  argument << pixmap.width << pixmap.height << pixmap.bytes;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, win::host::SniPixmap& pixmap) {
  argument.beginStructure();
  argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
  argument.endStructure();
  return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const win::host::SniToolTip& tip) {
  argument.beginStructure();
  argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, win::host::SniToolTip& tip) {
  argument.beginStructure();
  argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
  argument.endStructure();
  return argument;
}
