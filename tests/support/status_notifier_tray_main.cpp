// A StatusNotifierItem tray for tests: the watcher (org.kde.StatusNotifierWatcher) with itself
// registered as the tray that shows the items, on the session bus that DBUS_SESSION_BUS_ADDRESS
// names. It does what a desktop's tray does with an item: lists it, reads its properties, hears
// its change signals and sends it the user's gestures. A test drives it through its standard
// input, one command a line, and reads one JSON answer a line:
//
//   items                 {"items":["org.kde.StatusNotifierItem-1-1", ...]}
//   props SERVICE         the item's properties: {"Id":..,"Category":..,"Title":..,"Status":..,
//                         "ItemIsMenu":..,"Menu":..,"ToolTipTitle":..,"IconSizes":[[w,h],..],
//                         "IconBytesRight":true when every picture holds w*h*4 bytes}
//   call SERVICE METHOD   Activate, SecondaryActivate, ContextMenu (at 0,0) or Scroll: {"ok":..}
//   events                what was heard since the last ask: {"events":["registered S",
//                         "unregistered S","NewToolTip S", ...]}
//
// It answers "ready" on its first line once it owns the watcher's name.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr int kCallTimeoutMs = 5000;

void Answer(const QJsonObject& answer) {
  std::cout << QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

class Tray : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
  Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)

 public:
  explicit Tray(QDBusConnection bus) : bus_(bus), owners_(QString(), bus, QDBusServiceWatcher::WatchForUnregistration) {
    connect(&owners_, &QDBusServiceWatcher::serviceUnregistered, this, &Tray::OwnerGone);
    for (const char* change : {"NewTitle", "NewIcon", "NewToolTip", "NewStatus"}) {
      bus_.connect(QString(), kItemPath, kItemInterface, change, this, SLOT(ItemSignal(QDBusMessage)));
    }
  }

  QStringList RegisteredStatusNotifierItems() const { return items_; }
  bool IsStatusNotifierHostRegistered() const { return true; }
  int ProtocolVersion() const { return 0; }

  void Command(const QString& line) {
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return;
    if (words[0] == "items") {
      Answer({{"items", QJsonArray::fromStringList(items_)}});
    } else if (words[0] == "props" && words.size() == 2) {
      Answer(Properties(words[1]));
    } else if (words[0] == "call" && words.size() == 3) {
      Answer(Call(words[1], words[2]));
    } else if (words[0] == "events") {
      Answer({{"events", QJsonArray::fromStringList(events_)}});
      events_.clear();
    } else {
      Answer({{"error", "unknown command: " + line}});
    }
  }

 public slots:
  void RegisterStatusNotifierItem(const QString& service) {
    // An item names its bus name, or only its path on the caller's connection.
    const QString name = service.startsWith('/') ? message().service() : service;
    if (items_.contains(name)) return;
    items_.append(name);
    owners_.addWatchedService(name);
    owners_.addWatchedService(message().service());
    owner_[message().service()] = name;
    events_.append("registered " + name);
    emit StatusNotifierItemRegistered(name);
  }
  void RegisterStatusNotifierHost(const QString&) {}

 signals:
  void StatusNotifierItemRegistered(const QString& service);
  void StatusNotifierItemUnregistered(const QString& service);
  void StatusNotifierHostRegistered();

 private slots:
  void ItemSignal(const QDBusMessage& signal) {
    const QString item = owner_.value(signal.service(), signal.service());
    events_.append(signal.member() + " " + item);
  }

 private:
  void OwnerGone(const QString& name) {
    const QString item = owner_.value(name, name);
    if (!items_.removeOne(item)) return;
    events_.append("unregistered " + item);
    emit StatusNotifierItemUnregistered(item);
  }

  QJsonObject Properties(const QString& service) {
    QDBusMessage ask = QDBusMessage::createMethodCall(service, kItemPath, "org.freedesktop.DBus.Properties", "GetAll");
    ask << QString(kItemInterface);
    const QDBusMessage reply = bus_.call(ask, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) return {{"error", reply.errorMessage()}};
    const QVariantMap map = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    QJsonObject out;
    for (const char* text : {"Id", "Category", "Title", "Status", "IconName"}) out[text] = map.value(text).toString();
    out["ItemIsMenu"] = map.value("ItemIsMenu").toBool();
    out["Menu"] = map.value("Menu").value<QDBusObjectPath>().path();
    bool bytesRight = true;
    out["IconSizes"] = ReadPixmaps(map.value("IconPixmap").value<QDBusArgument>(), &bytesRight);
    out["IconBytesRight"] = bytesRight;
    const QDBusArgument tip = map.value("ToolTip").value<QDBusArgument>();
    QString tipIcon, tipTitle, tipText;
    tip.beginStructure();
    tip >> tipIcon;
    ReadPixmaps(tip, &bytesRight);
    tip >> tipTitle >> tipText;
    tip.endStructure();
    out["ToolTipTitle"] = tipTitle;
    return out;
  }

  // An array of pictures (width, height, ARGB bytes): their sizes; *bytesRight turns false when
  // one holds other than width * height * 4 bytes.
  static QJsonArray ReadPixmaps(const QDBusArgument& pixmaps, bool* bytesRight) {
    QJsonArray sizes;
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
      int width = 0, height = 0;
      QByteArray bytes;
      pixmaps.beginStructure();
      pixmaps >> width >> height >> bytes;
      pixmaps.endStructure();
      sizes.append(QJsonArray{width, height});
      if (bytes.size() != width * height * 4) *bytesRight = false;
    }
    pixmaps.endArray();
    return sizes;
  }

  QJsonObject Call(const QString& service, const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, kItemPath, kItemInterface, method);
    if (method == "Scroll") {
      call << 120 << QString("vertical");
    } else {
      call << 0 << 0;
    }
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) return {{"ok", false}, {"error", reply.errorMessage()}};
    return {{"ok", true}};
  }

  QDBusConnection bus_;
  QDBusServiceWatcher owners_;
  QStringList items_;
  QMap<QString, QString> owner_;  // a connection's unique name -> the item it registered
  QStringList events_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::cerr << "status_notifier_tray: no session bus: " << bus.lastError().message().toStdString() << '\n';
    return 1;
  }
  Tray tray(bus);
  // The object first, then the names: a client that sees the watcher's name finds its object.
  if (!bus.registerObject("/StatusNotifierWatcher", &tray,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                              QDBusConnection::ExportAllProperties) ||
      !bus.registerService(QString("org.kde.StatusNotifierHost-%1").arg(getpid())) ||
      !bus.registerService("org.kde.StatusNotifierWatcher")) {
    std::cerr << "status_notifier_tray: cannot take the watcher's name\n";
    return 1;
  }
  std::cout << "ready" << std::endl;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  std::string pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[4096];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      app.quit();  // the test has gone
      return;
    }
    pending.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      tray.Command(QString::fromStdString(pending.substr(0, end)));
      pending.erase(0, end + 1);
    }
  });
  return app.exec();
}

#include "status_notifier_tray_main.moc"
