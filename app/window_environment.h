#pragma once

#include <string>

#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"

// The services around the window object that it starts, asks and stops:
// the system's display settings, the tracer and the shared engine
// connection. Their owners implement these.

namespace folivra {

enum class Brightness { light, dark };

// The system's settings that the window follows.
class WindowPlatform {
 public:
  virtual ~WindowPlatform() = default;
  virtual Brightness platformBrightness() const = 0;
  virtual double devicePixelRatio() const = 0;
  // Notifies when the system's brightness or languages change.
  virtual ui::Listenable& settingsChanges() = 0;
};

// The tracer's hooks in the window's life.
class WindowTracer {
 public:
  virtual ~WindowTracer() = default;
  virtual void start() = 0;
  virtual ui::Future<void> onShouldCloseWindow() = 0;
  virtual ui::Future<void> onCancelCloseWindow() = 0;
  virtual ui::Future<void> onWillCloseWindow() = 0;
  // A breadcrumb event ("/toggle_titlebar").
  virtual void event(const std::string& path) = 0;
};

// The shared engine connection for work on files that are not open.
class ProcessorConnection {
 public:
  virtual ~ProcessorConnection() = default;
  virtual ui::Future<void> init() = 0;
  virtual ui::Future<void> close() = 0;
};

}  // namespace folivra
