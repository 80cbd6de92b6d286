/*
 * Merges two sources, the portal's number and Qt's palette, into one brightness. The portal's
 * answer and its change signal store the number, a palette event stores nothing, and all three end
 * in update(), which decides afresh and calls back only when the result differs. Signals and the
 * answer arrive through the Qt event loop.
 */
#include "host/os/linux/desktop_color_scheme.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>
#include <QtGui/QColor>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

namespace gui {

namespace {

constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char kAppearance[] = "org.freedesktop.appearance";
constexpr char kColorScheme[] = "color-scheme";

// "Read" wraps the value in one variant more than "SettingChanged" does;
// either way the number lies innermost.
std::optional<unsigned> ColorSchemeValue(QVariant value) {
  while (value.metaType() == QMetaType::fromType<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
  // A value of another type counts as no preference, which leaves the palette to decide.
  if (value.metaType() != QMetaType::fromType<uint>()) return std::nullopt;
  return value.toUInt();
}

}  // namespace

ui::Brightness DesktopBrightness(std::optional<unsigned> portalColorScheme, const QColor& paletteWindow) {
  if (portalColorScheme == 1u) return ui::Brightness::dark;
  if (portalColorScheme == 2u) return ui::Brightness::light;
  // Reached for no value, 0 or an unknown number. Lightness runs from 0 to 255, so a window grey
  // of 127 is dark and 128 is light.
  return paletteWindow.lightness() < 128 ? ui::Brightness::dark : ui::Brightness::light;
}

DesktopColorScheme::DesktopColorScheme(std::function<void(ui::Brightness)> onChange) : onChange_(std::move(onChange)) {
  // Set directly and not through update(), so the constructor never calls onChange; the owner
  // reads the first value from brightness().
  brightness_ = DesktopBrightness(std::nullopt, QGuiApplication::palette().color(QPalette::Window));
  qApp->installEventFilter(this);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // Subscribed before asking, so a change made while the answer is under way is not missed.
  bus.connect(kPortalService, kPortalPath, kSettingsInterface, "SettingChanged", this,
              SLOT(portalSettingChanged(QDBusMessage)));
  askPortal();
}

DesktopColorScheme::~DesktopColorScheme() {
  // qApp is null once the application object is gone.
  if (qApp) qApp->removeEventFilter(this);
}

void DesktopColorScheme::askPortal() {
  QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, "Read");
  read << QString(kAppearance) << QString(kColorScheme);
  // As a child of this object the watcher dies with it, so a late answer cannot reach a destroyed
  // object.
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(read), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
    answer->deleteLater();
    const QDBusPendingReply<QVariant> reply = *answer;
    // Without a portal, or one that knows no such setting, the palette decides.
    if (portalChanged_ || reply.isError()) return;
    portalColorScheme_ = ColorSchemeValue(reply.value());
    update();
  });
}

void DesktopColorScheme::portalSettingChanged(const QDBusMessage& message) {
  const QList<QVariant> arguments = message.arguments();
  // The signal reports every portal setting, so others are skipped here.
  if (arguments.size() != 3 || arguments[0].toString() != kAppearance || arguments[1].toString() != kColorScheme)
    return;
  portalChanged_ = true;
  portalColorScheme_ = ColorSchemeValue(arguments[2]);
  update();
}

bool DesktopColorScheme::eventFilter(QObject* watched, QEvent* event) {
  // A filter on the application object sees the events of other objects too, hence the check of
  // `watched`.
  if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) update();
  return false;
}

void DesktopColorScheme::update() {
  const ui::Brightness now =
      DesktopBrightness(portalColorScheme_, QGuiApplication::palette().color(QPalette::Window));
  if (now == brightness_) return;
  // Stored before the callback, so brightness() already agrees with the reported value inside it.
  brightness_ = now;
  if (onChange_) onChange_(now);
}

}  // namespace gui
