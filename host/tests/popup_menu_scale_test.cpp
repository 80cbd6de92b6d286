#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include "host/os/linux/qt_menu_presenter.h"
#include "host/os/linux/qt_native_window.h"
#include "test_application.h"
#include "window_test_host.h"

namespace gui {
namespace {

// Two physical pixels to the logical one, from the application's start on.
struct DoubleScale {
  DoubleScale() { qputenv("QT_SCALE_FACTOR", "2"); }
  ~DoubleScale() { qunsetenv("QT_SCALE_FACTOR"); }
};

class PopupMenuOnADoubleScaleScreenTest : public ::testing::Test {
 protected:
  DoubleScale scale;
  TestApplication<QApplication> application;
  QWindow content;
  QtNativeWindow nativeWindow{&content, [] { return ui::Image(); }};
  QtMenuPresenter presenter;
  WindowTestHost host{&nativeWindow};
};

// The application's logical pixels are the window's own: the menu opens
// under the anchor, not at twice its distance from the window's corner.
TEST_F(PopupMenuOnADoubleScaleScreenTest, OpensAtTheAnchorsScreenPoint) {
  ASSERT_TRUE(nativeWindow.create("Folivra", {10, 10}, {300, 250}));
  ASSERT_EQ(content.devicePixelRatio(), 2.0);
  host.context.menuPresenter = &presenter;
  Window window(host.context);
  std::vector<std::string> replies;
  window.Dispatch(R"({"_name": "/PopupMenu", "position": [100.9, 200.9], "menu": {"strId": "", "label": "",
                      "items": [{"label": "New Tab", "intent": "TabNewIntent"}]}})",
                  [&](std::string reply) { replies.push_back(std::move(reply)); });

  QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->pos(), content.mapToGlobal(QPoint(100, 200)));
  EXPECT_EQ(menu->pos(), QPoint(110, 210));
  EXPECT_TRUE(replies.empty());

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(menu, &escape);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(replies, std::vector<std::string>{R"({"intent":""})"});
}

}  // namespace
}  // namespace gui
