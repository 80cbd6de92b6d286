#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>

#include "host/os/linux/qt_native_window.h"

namespace gui {
namespace {

// Counts what reaches the window's content (the toolkit's view).
class ContentWindow : public QWindow {
 public:
  int closes = 0;
  int keys = 0;
  int presses = 0;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::Close) ++closes;
    if (event->type() == QEvent::KeyPress) ++keys;
    if (event->type() == QEvent::MouseButtonPress) ++presses;
    return QWindow::event(event);
  }
};

struct RecordingObserver : NativeWindow::Observer {
  int resized = 0;
  int closeRequests = 0;
  int systemMenuKeys = 0;
  void onResized() override { ++resized; }
  void onCloseRequested() override { ++closeRequests; }
  void onSystemMenuKey() override { ++systemMenuKeys; }
};

class QtNativeWindowTest : public ::testing::Test {
 protected:
  void press(QPointF at) {
    QMouseEvent event(QEvent::MouseButtonPress, at, content.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&content, &event);
  }

  int argc = 1;
  char name[11] = "host_tests";
  char* argv[2] = {name, nullptr};
  QGuiApplication application{argc, argv};
  ContentWindow content;
  QtNativeWindow window{&content};
  RecordingObserver observer;
};

TEST_F(QtNativeWindowTest, IsMadeFramelessWithTheTitleAndGeometryAsked) {
  ASSERT_TRUE(window.create("Folivra", {10, 10}, {1280, 720}));
  EXPECT_TRUE(content.flags() & Qt::FramelessWindowHint);
  EXPECT_EQ(content.title(), "Folivra");
  EXPECT_EQ(window.rect(), (Rect{10, 10, 1280, 720}));
  EXPECT_NE(window.nativeId(), 0);
}

TEST_F(QtNativeWindowTest, TheWindowSystemsCloseAndAltSpaceGoToTheHost) {
  ASSERT_TRUE(window.create("Folivra", {10, 10}, {1280, 720}));
  window.setObserver(&observer);

  QCloseEvent close;
  QCoreApplication::sendEvent(&content, &close);
  EXPECT_EQ(observer.closeRequests, 1);
  EXPECT_FALSE(close.isAccepted());
  EXPECT_EQ(content.closes, 0);

  QKeyEvent altSpace(QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier, " ");
  QCoreApplication::sendEvent(&content, &altSpace);
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QCoreApplication::sendEvent(&content, &space);
  EXPECT_EQ(observer.systemMenuKeys, 1);
  EXPECT_EQ(content.keys, 1);
}

TEST_F(QtNativeWindowTest, PressesOnTheResizeBordersNeverReachTheContent) {
  ASSERT_TRUE(window.create("Folivra", {10, 10}, {1280, 720}));
  press({1, 1});
  press({1279, 400});
  press({640, 719});
  EXPECT_EQ(content.presses, 0);
  press({640, 360});
  press({8, 8});
  EXPECT_EQ(content.presses, 2);
}

}  // namespace
}  // namespace gui
