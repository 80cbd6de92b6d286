#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>

#include <QtGui/QImage>
#include <cmath>
#include <filesystem>

#include "host/os/linux/qt_native_window.h"
#include "temporary_folder.h"
#include "test_application.h"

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
  bool takesFileDrops() const override { return takesDrops; }
  void onFilesDragEntered(Point at) override { drags.push_back("entered " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y))); }
  void onFilesDragMoved(Point at) override { drags.push_back("moved " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y))); }
  void onFilesDragExited() override { drags.push_back("exited"); }
  void onFilesDropped(const std::vector<std::string>& paths) override {
    std::string line = "dropped";
    for (const std::string& path : paths) line += " " + path;
    drags.push_back(line);
  }
  std::vector<std::string> drags;
  bool takesDrops = true;
};

class QtNativeWindowTest : public ::testing::Test {
 protected:
  void press(QPointF at) {
    QMouseEvent event(QEvent::MouseButtonPress, at, content.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&content, &event);
  }

  struct Drag {
    bool accepted;
    Qt::DropAction action;
  };
  // A drag event of another program as the window system hands it over, and
  // how the window answered it.
  Drag sendDrag(QEvent::Type type, const QMimeData& data, QPointF at, Qt::DropAction proposed = Qt::CopyAction,
                Qt::DropActions possible = Qt::CopyAction) {
    std::unique_ptr<QDropEvent> event;
    if (type == QEvent::DragEnter) {
      event = std::make_unique<QDragEnterEvent>(at.toPoint(), possible, &data, Qt::LeftButton, Qt::NoModifier);
    } else if (type == QEvent::DragMove) {
      event = std::make_unique<QDragMoveEvent>(at.toPoint(), possible, &data, Qt::LeftButton, Qt::NoModifier);
    } else {
      event = std::make_unique<QDropEvent>(at, possible, &data, Qt::LeftButton, Qt::NoModifier);
    }
    // Qt's events propose the first possible action; the window system may
    // propose another (a move, with Shift held in a file manager).
    event->setDropAction(proposed);
    event->setAccepted(false);
    QCoreApplication::sendEvent(&content, event.get());
    return {event->isAccepted(), event->dropAction()};
  }

  TestApplication<> application;
  ContentWindow content;
  QtNativeWindow window{&content, [] { return ui::Image::filled(40, 30, ui::Color(0xFFCC2020)); }};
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

// A window filling the screen has no border to resize it by: a press at its
// very edge, where a pointer thrown there lands, reaches the content.
TEST_F(QtNativeWindowTest, PressesAtTheEdgesOfAFullScreenWindowReachTheContent) {
  ASSERT_TRUE(window.create("Folivra", {10, 10}, {1280, 720}));
  window.setFullScreen(true);
  ASSERT_TRUE(content.windowStates() & Qt::WindowFullScreen);
  const int width = content.width(), height = content.height();
  press({1, 1});
  press({width - 1.0, height / 2.0});
  press({width / 2.0, height - 1.0});
  EXPECT_EQ(content.presses, 3);
}

// A snapshot is the window's own picture, whatever covers it on the screen.
TEST_F(QtNativeWindowTest, ASnapshotIsTheContentsOwnPicture) {
  ASSERT_TRUE(window.create("Folivra", {10, 10}, {1280, 720}));
  TemporaryFolder folder;
  const std::string path = folder / "snapshot.jpg";
  ASSERT_TRUE(window.snapshotToJpeg(path, 90));
  const QImage image(QString::fromStdString(path));
  ASSERT_EQ(image.size(), QSize(40, 30));
  const QColor centre = image.pixelColor(20, 15);
  EXPECT_NEAR(centre.red(), 0xCC, 8);
  EXPECT_NEAR(centre.green(), 0x20, 8);
}

// Rectangles from a damaged store reach the window system bounded, never
// through an overflowing cast.
TEST_F(QtNativeWindowTest, AbsurdRectanglesAreBoundedBeforeTheyReachQt) {
  ASSERT_TRUE(window.create("Folivra", {1e12, -1e12}, {1e10, 1e10}));
  window.setRect({-1e15, 1e15, 4e9, -5});
  const QRect geometry = content.geometry();
  EXPECT_GE(geometry.x(), -32767);
  EXPECT_LE(geometry.y(), 32767);
  EXPECT_GE(geometry.width(), 0);
  EXPECT_LE(geometry.width(), 32767);
  EXPECT_GE(geometry.height(), 0);
  // Points far outside, as a popup's position: bounded, never wrapped round.
  for (const Point point : {Point{1e10, -1e10}, Point{-1e10, 1e10}}) {
    const Point global = window.clientToScreen(point);
    EXPECT_LE(std::abs(global.x), 2 * 32767);
    EXPECT_LE(std::abs(global.y), 2 * 32767);
  }
}

// Files dragged from another program reach the host; other drags (text, web
// addresses) are refused and tell the host nothing.
TEST_F(QtNativeWindowTest, FilesDraggedOntoTheWindowGoToTheHost) {
  ASSERT_TRUE(window.create("Folivra", {10, 10}, {1280, 720}));
  window.setObserver(&observer);
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/docs/a.pdf"), QUrl("https://example.org/b.pdf"),
                 QUrl::fromLocalFile(QString::fromUtf8("/docs/Größe.pdf"))});
  QMimeData text;
  text.setText("/docs/a.pdf");
  text.setUrls({QUrl("https://example.org/b.pdf")});

  EXPECT_FALSE(sendDrag(QEvent::DragEnter, text, {5, 6}).accepted);
  EXPECT_TRUE(sendDrag(QEvent::DragEnter, files, {100, 50}).accepted);
  EXPECT_TRUE(sendDrag(QEvent::DragMove, files, {120, 60}).accepted);
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(&content, &leave);
  EXPECT_TRUE(sendDrag(QEvent::DragEnter, files, {200, 80}).accepted);
  EXPECT_TRUE(sendDrag(QEvent::Drop, files, {201, 80}).accepted);
  EXPECT_EQ(observer.drags, (std::vector<std::string>{"entered 100,50", "moved 120,60", "exited", "entered 200,80",
                                                      "dropped /docs/a.pdf /docs/Größe.pdf"}));
}

// Dropped files are copied whatever the source proposes: a file manager
// answered a move deletes its files. A source that only lets them move, or a
// host that cannot take them yet, is refused.
TEST_F(QtNativeWindowTest, DroppedFilesAreOnlyEverCopied) {
  ASSERT_TRUE(window.create("Folivra", {10, 10}, {1280, 720}));
  window.setObserver(&observer);
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/docs/a.pdf")});
  struct Case {
    Qt::DropAction proposed;
    Qt::DropActions possible;
    bool hostTakes;
    bool accepted;
  };
  for (const Case& c : {Case{Qt::CopyAction, Qt::CopyAction, true, true},
                        Case{Qt::MoveAction, Qt::CopyAction | Qt::MoveAction, true, true},
                        Case{Qt::LinkAction, Qt::CopyAction | Qt::LinkAction, true, true},
                        Case{Qt::MoveAction, Qt::MoveAction, true, false},
                        Case{Qt::CopyAction, Qt::CopyAction | Qt::MoveAction, false, false}}) {
    SCOPED_TRACE(testing::Message() << "proposed " << int(c.proposed) << ", possible " << int(c.possible)
                                    << (c.hostTakes ? "" : ", before the application runs"));
    observer.takesDrops = c.hostTakes;
    observer.drags.clear();
    for (QEvent::Type type : {QEvent::DragEnter, QEvent::DragMove, QEvent::Drop}) {
      const Drag answer = sendDrag(type, files, {100, 50}, c.proposed, c.possible);
      EXPECT_EQ(answer.accepted, c.accepted) << type;
      if (answer.accepted) EXPECT_EQ(answer.action, Qt::CopyAction) << type;
    }
    EXPECT_EQ(observer.drags.size(), c.accepted ? 3u : 0u);
  }
}

}  // namespace
}  // namespace gui
