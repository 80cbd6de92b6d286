// A stand-in for the desktop's settings portal on a private session bus: it
// answers "Read" for org.freedesktop.appearance "color-scheme" with the value
// it was started with, and each line on standard input (a number) becomes
// the new value, announced with "SettingChanged". Prints "ready" once it owns
// its name on the bus.
//   fake_settings_portal 1   (1 prefers dark, 2 prefers light, 0 neither)

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

constexpr char kService[] = "org.freedesktop.portal.Desktop";
constexpr char kPath[] = "/org/freedesktop/portal/desktop";
constexpr char kInterface[] = "org.freedesktop.portal.Settings";

class SettingsPortal : public QDBusVirtualObject {
 public:
  explicit SettingsPortal(uint colorScheme) : colorScheme_(colorScheme) {}

  QString introspect(const QString&) const override {
    return "<interface name=\"org.freedesktop.portal.Settings\">"
           "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
           "<arg type=\"v\" direction=\"out\"/></method>"
           "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/></signal>"
           "</interface>";
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != kInterface || message.member() != "Read") return false;
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 2 || arguments[0].toString() != "org.freedesktop.appearance" ||
        arguments[1].toString() != "color-scheme") {
      connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound", "no such setting"));
      return true;
    }
    // As the portal does, the value comes wrapped in one variant more.
    const QVariant inner = QVariant::fromValue(QDBusVariant(QVariant::fromValue(colorScheme_)));
    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
    return true;
  }

  void change(uint colorScheme, QDBusConnection& connection) {
    colorScheme_ = colorScheme;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, "SettingChanged");
    signal << QString("org.freedesktop.appearance") << QString("color-scheme")
           << QVariant::fromValue(QDBusVariant(QVariant::fromValue(colorScheme)));
    connection.send(signal);
  }

 private:
  uint colorScheme_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: fake_settings_portal COLOR-SCHEME\n");
    return 2;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  SettingsPortal portal(std::stoul(argv[1]));
  if (!bus.registerVirtualObject(kPath, &portal) || !bus.registerService(kService)) {
    std::fprintf(stderr, "fake_settings_portal: cannot register on the session bus\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    std::string line;
    if (!std::getline(std::cin, line)) return QCoreApplication::quit();
    if (!line.empty()) portal.change(std::stoul(line), bus);
  });
  return application.exec();
}
