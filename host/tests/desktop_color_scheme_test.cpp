/*
 * Checks how the desktop's light or dark preference is found: a function that decides from a
 * portal value and a window colour, and an object that follows changes and reports them to a
 * callback. The portal decides when it states a preference, otherwise the palette does.
 */
#include "host/os/linux/desktop_color_scheme.h"

#include <gtest/gtest.h>

#include <QtGui/QColor>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <cstdlib>
#include <vector>

#include "test_application.h"

namespace gui {
namespace {

// The first two rows set the portal against the window colour to show that the portal wins. For
// greys the border lies between 127, dark, and 128, light.
TEST(DesktopBrightness, ThePortalsPreferenceDecidesElseThePalette) {
  const QColor light(240, 240, 240), dark(40, 40, 40);
  const struct {
    std::optional<unsigned> portal;
    QColor window;
    ui::Brightness brightness;
  } cases[] = {
      {1u, light, ui::Brightness::dark},
      {2u, dark, ui::Brightness::light},
      // No preference, an unknown value or no portal at all.
      {0u, dark, ui::Brightness::dark},
      {0u, light, ui::Brightness::light},
      {7u, dark, ui::Brightness::dark},
      {std::nullopt, dark, ui::Brightness::dark},
      {std::nullopt, light, ui::Brightness::light},
      {std::nullopt, QColor(127, 127, 127), ui::Brightness::dark},
      {std::nullopt, QColor(128, 128, 128), ui::Brightness::light},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(DesktopBrightness(testCase.portal, testCase.window), testCase.brightness)
        << testCase.portal.value_or(99) << " " << testCase.window.name().toStdString();
  }
}

// Without a session bus the palette decides, and its changes are followed.
TEST(DesktopColorScheme, FollowsThePaletteWithoutAPortal) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/folivra-test-bus", 1);
  // Made after the bus address is changed, so that no portal of the real session can answer.
  TestApplication<> application;
  QGuiApplication::setPalette(QPalette(QColor(240, 240, 240), QColor(240, 240, 240)));
  std::vector<ui::Brightness> changes;
  DesktopColorScheme scheme([&changes](ui::Brightness brightness) { changes.push_back(brightness); });
  EXPECT_EQ(scheme.brightness(), ui::Brightness::light);

  QGuiApplication::setPalette(QPalette(QColor(30, 30, 30), QColor(30, 30, 30)));
  EXPECT_EQ(scheme.brightness(), ui::Brightness::dark);
  // Still dark, so it must not be reported.
  QGuiApplication::setPalette(QPalette(QColor(35, 35, 35), QColor(35, 35, 35)));
  QGuiApplication::setPalette(QPalette(QColor(250, 250, 250), QColor(250, 250, 250)));
  // Delivers queued events, so that a late or repeated report would be counted below.
  QCoreApplication::processEvents();
  // Two reports for three palette changes; the brightness at the start is not reported either.
  EXPECT_EQ(changes, (std::vector<ui::Brightness>{ui::Brightness::dark, ui::Brightness::light}));
}

}  // namespace
}  // namespace gui
