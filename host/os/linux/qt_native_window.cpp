#include "host/os/linux/qt_native_window.h"

#include <QtCore/QMimeData>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <algorithm>
#include <cmath>
#include <QtGui/QGuiApplication>
#include <QtGui/QDropEvent>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <xcb/xcb.h>

#include "host/core/frame_hit_test.h"

namespace gui {
namespace {

// The window system's coordinates are 16-bit; a value beyond them (from a
// damaged store, say) must not wrap or overflow in the cast.
int toCoordinate(double value) {
  constexpr double kLimit = 32767;
  return std::isfinite(value) ? int(std::clamp(value, -kLimit, kLimit)) : 0;
}

QRect toQRect(Point origin, Size size) {
  return QRect(toCoordinate(origin.x), toCoordinate(origin.y), std::max(0, toCoordinate(size.width)),
               std::max(0, toCoordinate(size.height)));
}

Rect toRect(const QRect& rect) {
  return {double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
}

Qt::Edges edgesOf(FrameRegion region) {
  switch (region) {
    case FrameRegion::top:
      return Qt::TopEdge;
    case FrameRegion::bottom:
      return Qt::BottomEdge;
    case FrameRegion::left:
      return Qt::LeftEdge;
    case FrameRegion::right:
      return Qt::RightEdge;
    case FrameRegion::topLeft:
      return Qt::TopEdge | Qt::LeftEdge;
    case FrameRegion::topRight:
      return Qt::TopEdge | Qt::RightEdge;
    case FrameRegion::bottomLeft:
      return Qt::BottomEdge | Qt::LeftEdge;
    case FrameRegion::bottomRight:
      return Qt::BottomEdge | Qt::RightEdge;
    case FrameRegion::client:
      break;
  }
  return {};
}

Qt::CursorShape cursorOf(FrameRegion region) {
  switch (region) {
    case FrameRegion::top:
    case FrameRegion::bottom:
      return Qt::SizeVerCursor;
    case FrameRegion::left:
    case FrameRegion::right:
      return Qt::SizeHorCursor;
    case FrameRegion::topLeft:
    case FrameRegion::bottomRight:
      return Qt::SizeFDiagCursor;
    case FrameRegion::topRight:
    case FrameRegion::bottomLeft:
      return Qt::SizeBDiagCursor;
    case FrameRegion::client:
      break;
  }
  return Qt::ArrowCursor;
}

// --- The window's place and the window manager's move on X11 ---

struct FreeXReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using XReply = std::unique_ptr<T, FreeXReply>;

// The program's connection to the X server; null elsewhere (Wayland, offscreen).
xcb_connection_t* x11Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

struct RootPlace {
  xcb_window_t root;
  // The window's top-left corner on the root, in the window system's pixels.
  QPoint origin;
};

// Where the window lies on its root, asked of the X server. Qt keeps the
// place the last configure notice gave, and a reparenting window manager
// can leave that wrong for good: a notice Qt reads after the window went
// into its frame, before the frame was placed, gives the frame's first
// corner, and the manager, which placed the window where it asked to be,
// sends no other.
std::optional<RootPlace> placeOnRoot(xcb_connection_t* connection, const QWindow& window) {
  if (!window.handle()) return std::nullopt;
  const auto id = xcb_window_t(window.winId());
  XReply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
  if (!geometry) return std::nullopt;
  XReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), nullptr));
  if (!origin) return std::nullopt;
  return RootPlace{geometry->root, QPoint(origin->dst_x, origin->dst_y)};
}

// A point of the root in the window system's pixels as Qt's logical pixels.
// A scaled screen keeps its top-left corner where the window system has it
// and scales what lies beyond: screens scaled alike need not start where
// their logical places scaled would.
QPoint toLogical(QPoint native, const QWindow& window) {
  const QScreen* screen = window.screen();
  for (const QScreen* candidate : QGuiApplication::screens()) {
    const QRect logical = candidate->geometry();
    if (QRect(logical.topLeft(), logical.size() * candidate->devicePixelRatio()).contains(native)) {
      screen = candidate;
      break;
    }
  }
  if (!screen) return native;
  const QPointF corner = screen->geometry().topLeft();
  return (corner + (QPointF(native) - corner) / screen->devicePixelRatio()).toPoint();
}

xcb_atom_t atomNamed(xcb_connection_t* connection, std::string_view name) {
  XReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.data()), nullptr));
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether the window manager of `root` says it moves windows on request.
bool managerMovesWindows(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t moveResize) {
  const xcb_atom_t supported = atomNamed(connection, "_NET_SUPPORTED");
  if (supported == XCB_ATOM_NONE || moveResize == XCB_ATOM_NONE) return false;
  XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
  if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
  return std::find(atoms, atoms + count, moveResize) != atoms + count;
}

// Asks the window manager to move `window` under the pointer, from the
// point `pressed` on the root in the window system's pixels. Qt's own
// request takes the pointer's last position, which for a move begun at the
// first movement would leave the window trailing the pointer by that
// movement.
bool moveOnX11(xcb_connection_t* connection, const QWindow& window, xcb_window_t root, QPoint pressed) {
  const xcb_atom_t moveResize = atomNamed(connection, "_NET_WM_MOVERESIZE");
  if (!managerMovesWindows(connection, root, moveResize)) return false;
  constexpr std::uint32_t kMove = 8;         // _NET_WM_MOVERESIZE_MOVE
  constexpr std::uint32_t kApplication = 1;  // the request comes from the program itself
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = xcb_window_t(window.winId());
  message.type = moveResize;
  message.data.data32[0] = std::uint32_t(pressed.x());
  message.data.data32[1] = std::uint32_t(pressed.y());
  message.data.data32[2] = kMove;
  message.data.data32[3] = XCB_BUTTON_INDEX_1;
  message.data.data32[4] = kApplication;
  // The press's implicit grab would keep the pointer from the window manager.
  xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
  return true;
}

}  // namespace

// Watches the window's events before the toolkit sees them: the resize
// borders take the pointer, and the window system's close and the system
// menu key go to the observer.
class QtNativeWindow::FrameEvents final : public QObject {
 public:
  explicit FrameEvents(QWindow* window) : window_(window) {}
  ~FrameEvents() override { showBorderCursor(FrameRegion::client); }

  NativeWindow::Observer* observer = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::WindowStateChange:
        if (observer) observer->onResized();
        return false;
      case QEvent::Close:
        if (!observer) return false;
        event->ignore();
        observer->onCloseRequested();
        return true;
      case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Space || key->modifiers() != Qt::AltModifier || !observer) return false;
        observer->onSystemMenuKey();
        return true;
      }
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF at = mouse->position();
        const FrameRegion region =
            HitTestFrame({0, 0, double(window_->width()), double(window_->height())}, {at.x(), at.y()},
                         window_->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen));
        if (event->type() == QEvent::MouseMove) {
          if (mouse->buttons() == Qt::NoButton) showBorderCursor(region);
          return region != FrameRegion::client && mouse->buttons() == Qt::NoButton;
        }
        if (region == FrameRegion::client || mouse->button() != Qt::LeftButton) return false;
        window_->startSystemResize(edgesOf(region));
        return true;
      }
      case QEvent::Leave:
        showBorderCursor(FrameRegion::client);
        return false;
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return handleFileDrag(static_cast<QDropEvent&>(*event));
      case QEvent::DragLeave:
        if (observer && draggingFiles_) observer->onFilesDragExited();
        draggingFiles_ = false;
        return true;
      default:
        return false;
    }
  }

  // Only local files are taken: a drag of text or of web addresses is
  // refused, so the desktop shows that it cannot be dropped here. Files are
  // only ever copied: a file manager that is answered a move deletes its
  // files once they are dropped.
  bool handleFileDrag(QDropEvent& drag) {
    std::vector<std::string> paths;
    if (const QMimeData* data = drag.mimeData()) {
      for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
      }
    }
    if (paths.empty() || !observer || !observer->takesFileDrops() || !(drag.possibleActions() & Qt::CopyAction)) {
      drag.ignore();
      return true;
    }
    drag.setDropAction(Qt::CopyAction);
    drag.accept();
    const Point at{drag.position().x(), drag.position().y()};
    switch (drag.type()) {
      case QEvent::DragEnter:
        draggingFiles_ = true;
        observer->onFilesDragEntered(at);
        break;
      case QEvent::DragMove: observer->onFilesDragMoved(at); break;
      default:
        draggingFiles_ = false;
        observer->onFilesDropped(paths);
        break;
    }
    return true;
  }

 private:
  // The border's cursor overrides whatever the content wants, and leaving
  // the border gives the content's cursor back untouched.
  void showBorderCursor(FrameRegion region) {
    if (region == shownBorder_) return;
    if (shownBorder_ != FrameRegion::client) QGuiApplication::restoreOverrideCursor();
    if (region != FrameRegion::client) QGuiApplication::setOverrideCursor(QCursor(cursorOf(region)));
    shownBorder_ = region;
  }

  QWindow* window_;
  FrameRegion shownBorder_ = FrameRegion::client;
  bool draggingFiles_ = false;
};

QtNativeWindow::QtNativeWindow(QWindow* window, std::function<ui::Image()> content)
    : window_(window), content_(std::move(content)), events_(std::make_unique<FrameEvents>(window)) {}

QtNativeWindow::~QtNativeWindow() {
  if (window_) window_->removeEventFilter(events_.get());
}

void QtNativeWindow::setObserver(Observer* observer) { events_->observer = observer; }

bool QtNativeWindow::create(const std::string& title, Point origin, Size size) {
  if (!window_) return false;
  window_->setFlags(window_->flags() | Qt::Window | Qt::FramelessWindowHint);
  window_->setTitle(QString::fromStdString(title));
  window_->setGeometry(toQRect(origin, size));
  window_->installEventFilter(events_.get());
  window_->create();
  return window_->handle() != nullptr;
}

double QtNativeWindow::scale() const { return window_->devicePixelRatio(); }

std::int64_t QtNativeWindow::nativeId() const {
  return window_->handle() ? std::int64_t(window_->winId()) : 0;
}

void QtNativeWindow::setTitle(const std::string& title) { window_->setTitle(QString::fromStdString(title)); }

// The window's own rectangle, which setRect places: the window is frameless.
Rect QtNativeWindow::rect() const { return toRect(QRect(origin(), window_->size())); }

void QtNativeWindow::setRect(const Rect& rect) {
  window_->setGeometry(toQRect(rect.origin(), {rect.width, rect.height}));
}

void QtNativeWindow::show() {
  window_->setWindowStates(window_->windowStates() & ~Qt::WindowMinimized);
  window_->show();
  window_->requestActivate();
}

void QtNativeWindow::hide() { window_->hide(); }

void QtNativeWindow::minimize() { window_->showMinimized(); }

void QtNativeWindow::toggleMaximized() {
  if (isMaximized()) {
    window_->showNormal();
  } else {
    window_->showMaximized();
  }
}

bool QtNativeWindow::isMaximized() const { return window_->windowStates() & Qt::WindowMaximized; }

bool QtNativeWindow::isVisible() const { return window_->isVisible(); }

void QtNativeWindow::setFullScreen(bool fullScreen) {
  if (fullScreen) {
    window_->showFullScreen();
  } else {
    window_->showNormal();
  }
}

Rect QtNativeWindow::workArea() const {
  const QScreen* screen = window_->screen();
  return screen ? toRect(screen->availableGeometry()) : rect();
}

std::vector<Rect> QtNativeWindow::screenWorkAreas() const {
  std::vector<Rect> areas;
  for (const QScreen* screen : QGuiApplication::screens())
    areas.push_back(toRect(screen->availableGeometry()));
  return areas;
}

Point QtNativeWindow::clientToScreen(Point point) const {
  const QPoint global = origin() + QPoint(toCoordinate(point.x), toCoordinate(point.y));
  return {double(global.x()), double(global.y())};
}

bool QtNativeWindow::beginSystemMove(Point pressed) {
  xcb_connection_t* connection = x11Connection();
  // Elsewhere (Wayland) the compositor moves from the press itself.
  if (!connection) return window_->startSystemMove();
  const std::optional<RootPlace> place = placeOnRoot(connection, *window_);
  if (!place) return false;
  // Qt's logical pixels to the window system's, within the window, where
  // one ratio holds.
  const double ratio = window_->devicePixelRatio();
  const QPoint origin = toLogical(place->origin, *window_);
  const QPoint inWindow(toCoordinate((pressed.x - origin.x()) * ratio),
                        toCoordinate((pressed.y - origin.y()) * ratio));
  return moveOnX11(connection, *window_, place->root, place->origin + inWindow);
}

QPoint QtNativeWindow::origin() const {
  if (xcb_connection_t* connection = x11Connection()) {
    if (const std::optional<RootPlace> place = placeOnRoot(connection, *window_))
      return toLogical(place->origin, *window_);
  }
  return window_->mapToGlobal(QPoint(0, 0));
}

// The window's own frame, never the screen: a covering window's pixels must
// not end up in a report.
bool QtNativeWindow::snapshotToJpeg(const std::string& path, int quality) {
  if (!content_ || !window_->handle()) return false;
  const ui::Image image = content_();
  return !image.isNull() && image.saveJpeg(path, quality);
}

}  // namespace gui
