#pragma once

// Private to the embedding: the native window that shows an engine's frames
// and receives its input.

#include <QtGui/QRasterWindow>

#include <functional>

#include "ui/embedding/qt_input.h"
#include "ui/painting/picture.h"

namespace ui {

class EngineView : public QRasterWindow {
 public:
  struct Hooks {
    std::function<std::shared_ptr<const Picture>()> currentFrame;
    // The window's size or pixel ratio changed.
    std::function<void()> metricsChanged;
    WidgetsBinding* binding = nullptr;
    PlatformInputHandlers* input = nullptr;
  };
  explicit EngineView(Hooks hooks);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Hooks hooks_;
  QtInputState inputState_;
  double lastPixelRatio_ = 0;
};

}  // namespace ui
