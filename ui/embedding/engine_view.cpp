/*
 * Shows the engine's current frame in a raster window and passes the window's events on. Size and
 * pixel ratio changes go to a hook, input goes to the dispatcher, and what stays unhandled falls
 * through to QRasterWindow before the microtasks run.
 */
#include "ui/embedding/engine_view.h"

#include <QtGui/QPainter>
#include <QtGui/QScreen>

#include "ui/foundation/event_loop.h"
#include "ui/painting/display_list.h"

namespace ui {

EngineView::EngineView(Hooks hooks) : hooks_(std::move(hooks)) {
  connect(this, &QWindow::screenChanged, this, [this] {
    if (hooks_.metricsChanged) hooks_.metricsChanged();
  });
}

bool EngineView::event(QEvent* event) {
  bool handled = false;
  switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Expose:
    case QEvent::ScreenChangeInternal:
      // Qt tells of a new pixel ratio only through these.
      if (event->type() == QEvent::Resize || devicePixelRatio() != lastPixelRatio_) {
        // lastPixelRatio_ starts at 0, so the first of these events reports the metrics even if it
        // is no resize.
        lastPixelRatio_ = devicePixelRatio();
        if (hooks_.metricsChanged) hooks_.metricsChanged();
      }
      break;
    case QEvent::InputMethodQuery:
      break;
    default:
      handled = dispatchQtInput(*event, inputState_, *hooks_.binding, *hooks_.input, EventLoop::current().now());
  }
  if (!handled) handled = QRasterWindow::event(event);
  // What the toolkit did in answer (futures completed, states changed)
  // settles before Qt's next event.
  EventLoop::current().runMicrotasks();
  return handled;
}

void EngineView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // White shows wherever the frame paints nothing, and everywhere while there is no frame yet.
  painter.fillRect(QRectF(QPointF(0, 0), size()), Qt::white);
  if (auto frame = hooks_.currentFrame ? hooks_.currentFrame() : nullptr) replayPicture(*frame, painter);
}

}  // namespace ui
