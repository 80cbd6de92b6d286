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
                         window_->windowStates() & Qt::WindowMaximized);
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

Rect QtNativeWindow::rect() const { return toRect(window_->frameGeometry()); }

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
  const QPoint global = window_->mapToGlobal(QPoint(toCoordinate(point.x), toCoordinate(point.y)));
  return {double(global.x()), double(global.y())};
}

bool QtNativeWindow::beginSystemMove() { return window_->startSystemMove(); }

// The window's own frame, never the screen: a covering window's pixels must
// not end up in a report.
bool QtNativeWindow::snapshotToJpeg(const std::string& path, int quality) {
  if (!content_ || !window_->handle()) return false;
  const ui::Image image = content_();
  return !image.isNull() && image.saveJpeg(path, quality);
}

}  // namespace gui
