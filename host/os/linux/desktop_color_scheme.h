#pragma once

#include <QtCore/QObject>
#include <QtDBus/QDBusMessage>
#include <functional>
#include <optional>

#include "ui/foundation/brightness.h"

class QColor;

namespace gui {

// Whether the desktop is light or dark: the freedesktop settings portal's
// "color-scheme" (1 prefers dark, 2 prefers light) when it states a
// preference, otherwise the lightness of the window colour in Qt's palette.
ui::Brightness DesktopBrightness(std::optional<unsigned> portalColorScheme, const QColor& paletteWindow);

// Follows the desktop's brightness, as DesktopBrightness decides it, and
// reports each change. The portal is asked without waiting: until it
// answers, and without a session bus or a portal, the palette decides.
// Needs the Qt application object; main thread only.
class DesktopColorScheme : public QObject {
  Q_OBJECT

 public:
  explicit DesktopColorScheme(std::function<void(ui::Brightness)> onChange);
  ~DesktopColorScheme() override;

  ui::Brightness brightness() const { return brightness_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  // "SettingChanged" (group, key, value) of the portal, taken as the whole
  // message: Qt D-Bus connects no slot typed with the variant argument.
  void portalSettingChanged(const QDBusMessage& message);

 private:
  void askPortal();
  void update();

  std::function<void(ui::Brightness)> onChange_;
  std::optional<unsigned> portalColorScheme_;
  // A change signalled before the first answer makes that answer stale.
  bool portalChanged_ = false;
  ui::Brightness brightness_ = ui::Brightness::light;
};

}  // namespace gui
