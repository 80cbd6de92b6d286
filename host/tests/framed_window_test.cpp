// The window on a real X server, framed by a reparenting window manager.

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/json_geometry.h"
#include "host/os/linux/qt_menu_presenter.h"
#include "host/os/linux/qt_native_window.h"
#include "window_test_host.h"
#include "x_server.h"

namespace gui {
namespace {

using nlohmann::json;

struct FreeXEvent {
  void operator()(void* event) const { std::free(event); }
};
template <class T>
using XOwned = std::unique_ptr<T, FreeXEvent>;

// What a reparenting window manager does to a window it takes: puts it into
// a frame of its own, at the frame's corner, and places the frame. The window
// is not told, as its place within its parent stays the same, so Qt keeps the
// place it had before. This manager also says that it moves windows on
// request, and hears those requests.
class FramingManager {
 public:
  explicit FramingManager(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
    if (!connected()) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    supported_ = atom("_NET_SUPPORTED");
    moveResize_ = atom("_NET_WM_MOVERESIZE");
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, supported_, XCB_ATOM_ATOM, 32, 1,
                        &moveResize_);
    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &events);
    sync();
  }
  // The next program starts on a bare server.
  ~FramingManager() {
    if (connected()) {
      if (frame_) xcb_destroy_window(connection_, frame_);
      xcb_delete_property(connection_, root_, supported_);
      sync();
    }
    xcb_disconnect(connection_);
  }

  bool connected() const { return !xcb_connection_has_error(connection_); }

  // Frames the window, with the frame's corner at `place` on the root.
  void frame(xcb_window_t window, QPoint place) {
    XOwned<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    ASSERT_TRUE(geometry);
    frame_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, frame_, root_, std::int16_t(place.x()),
                      std::int16_t(place.y()), geometry->width, geometry->height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_reparent_window(connection_, window, frame_, 0, 0);
    xcb_map_window(connection_, frame_);
    sync();
  }

  // Where, on the root, the press of the next move request lies.
  std::optional<QPoint> nextMovePress() {
    pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
    // Only a hang ends here.
    constexpr int kHangMs = 60000;
    for (;;) {
      while (XOwned<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) continue;
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
        if (message->type == moveResize_)
          return QPoint(int(message->data.data32[0]), int(message->data.data32[1]));
      }
      if (!connected() || poll(&readable, 1, kHangMs) <= 0) return std::nullopt;
    }
  }

 private:
  xcb_atom_t atom(std::string_view name) {
    XOwned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::uint16_t(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  }
  // The server has done what this manager asked before what anyone asks next.
  void sync() {
    XOwned<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
  xcb_window_t frame_ = 0;
  xcb_atom_t supported_ = XCB_ATOM_NONE;
  xcb_atom_t moveResize_ = XCB_ATOM_NONE;
};

// Qt's scale from the application's start on.
struct ScaleFactor {
  explicit ScaleFactor(int scale) { qputenv("QT_SCALE_FACTOR", QByteArray::number(scale)); }
  ~ScaleFactor() { qunsetenv("QT_SCALE_FACTOR"); }
};

// The program's pieces on the X server's display.
struct XProgram {
  explicit XProgram(const std::string& display) : display(display) {}
  std::string display;
  char name[11] = "host_tests";
  char platformOption[10] = "-platform";
  char platform[4] = "xcb";
  char displayOption[9] = "-display";
  char* argv[6] = {name, platformOption, platform, displayOption, display.data(), nullptr};
  int argc = 5;
  QApplication application{argc, argv};
  QWindow content;
  QtNativeWindow nativeWindow{&content, [] { return ui::Image(); }};
  QtMenuPresenter presenter;
  WindowTestHost host{&nativeWindow};
};

// Runs Qt's events until the window shows: the notices of its placing came
// before, so Qt has taken them in.
bool showsAfterItsPlacing(QWindow& window) {
  QTimer hang;  // only a hang ends here
  hang.setSingleShot(true);
  hang.start(60000);
  while (!window.isExposed() && hang.isActive())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return window.isExposed();
}

// Points and rectangles as JSON, which a failure shows as numbers.
json Numbers(QPoint point) { return {point.x(), point.y()}; }
json Numbers(const Rect& rect) { return RectJson(rect); }

class FramedWindowTest : public test_x::XServerTest {};

// The window is where the frame put it, whatever Qt last heard: a menu opens
// at the point of the window it was asked for, a title bar drag moves from
// the press, and the rectangle kept for the next start is the frame's place.
TEST_F(FramedWindowTest, MenusMovesAndTheKeptRectangleFollowTheWindowIntoItsFrame) {
  const QPoint framePlace(200, 60);  // the window system's pixels
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    ScaleFactor scaled(scale);
    FramingManager manager(xServer->display());
    ASSERT_TRUE(manager.connected());
    XProgram program(xServer->display());
    ASSERT_TRUE(program.nativeWindow.create("Folivra", {10, 10}, {1280, 720}));
    ASSERT_EQ(program.content.devicePixelRatio(), scale);
    program.host.context.menuPresenter = &program.presenter;
    WindowManager windows(program.host.context);
    windows.RestoreWindows({});
    ASSERT_TRUE(showsAfterItsPlacing(program.content));
    // Unframed, the window is where it was placed.
    const Rect placed = program.nativeWindow.rect();
    const QRect asked = program.content.geometry();
    EXPECT_EQ(Numbers(placed), json({asked.x(), asked.y(), asked.width(), asked.height()}));

    manager.frame(xcb_window_t(program.content.winId()), framePlace);
    const QPoint origin = framePlace / scale;  // Qt's logical pixels
    const json framed = {origin.x(), origin.y(), placed.width, placed.height};
    EXPECT_EQ(Numbers(program.nativeWindow.rect()), framed);

    Window& window = *windows.ChannelWindow();
    window.Dispatch(R"({"_name": "/PopupMenu", "position": [24, 52], "menu": {"strId": "", "label": "",
                        "items": [{"label": "New Tab", "intent": "TabNewIntent"}]}})",
                    [](std::string) {});
    QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    EXPECT_EQ(Numbers(menu->pos()), Numbers(origin + QPoint(24, 52)));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &escape);
    QCoreApplication::sendPostedEvents();

    ASSERT_TRUE(program.nativeWindow.beginSystemMove({origin.x() + 24.0, origin.y() + 10.0}));
    const std::optional<QPoint> press = manager.nextMovePress();
    ASSERT_TRUE(press);
    EXPECT_EQ(Numbers(*press), Numbers(framePlace + QPoint(24, 10) * scale));

    program.host.request({{"_name", "/Window.FlutterInit"}});
    program.host.request({{"_name", "/Window.SaveAndHide"}, {"state", json::object()}});
    program.host.send(R"({"_name":"/Close","_id":1})", [](std::string) {});
    program.host.runPosted();
    const json kept = json::parse(program.host.storeFile("lastWindows").value_or("null"));
    ASSERT_TRUE(kept.is_array() && kept.size() == 1) << kept;
    EXPECT_EQ(kept[0]["rect"], framed);
  }
}

}  // namespace
}  // namespace gui
