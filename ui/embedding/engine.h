#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/embedding/engine_context.h"

class QWindow;

namespace ui {

// Metrics of the engine's window.
struct WindowMetrics {
  double width = 0, height = 0;  // logical pixels
  double devicePixelRatio = 1;
};

// The toolkit's engine for one native top-level window: the window and the
// view that draws the application's widget tree into it, the messenger
// between host and application, the texture registrar, the window cursor,
// and the loaded application library. The host makes one per top window,
// after the program's QtEventLoop exists. Main thread only.
//
//   std::string error;
//   auto engine = ui::Engine::create({.assetsFolder = data, .applicationLibrary = data + "/app.so",
//                                     .arguments = args, .width = 1280, .height = 720}, &error);
//   if (!engine || !engine->runApplication(&error)) return 1;
//   engine->window()->show();
class Engine {
 public:
  struct Project {
    std::string assetsFolder;
    std::string applicationLibrary;
    std::vector<std::string> arguments;
    // The window's initial size in logical pixels.
    int width = 1280;
    int height = 720;
  };

  // Makes the window (not shown yet) and the engine; null with `error` set
  // when the window cannot be made (no Qt application, no display).
  static std::unique_ptr<Engine> create(Project project, std::string* error = nullptr);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Loads the application library and calls its entry, on this turn of the
  // loop. False with `error` set when the library cannot be loaded or its
  // entry reports a failure; an engine runs at most one application.
  bool runApplication(std::string* error = nullptr);
  // At quit, before the loop shuts down: removes the application's screens
  // and ends its messaging, so that its work under way ends with the loop's
  // shutdown while its code and the engine still exist.
  void detachApplication();

  // The native top-level window; the host frames, places and shows it.
  QWindow* window();
  // The host's end of the channels.
  BinaryMessenger& messenger();
  TextureRegistrar& textureRegistrar();
  WindowCursor& cursor();
  WidgetsBinding& binding();
  EngineContext& context();
  // The desktop's settings as the application sees them; the host sets them.
  PlatformSettings& platformSettings();

  WindowMetrics metrics() const;
  double devicePixelRatio() const { return metrics().devicePixelRatio; }
  // Reloads the system's fonts after the installed fonts changed: the
  // whole tree is laid out and painted again.
  void reloadSystemFonts();

  // The last frame as pixels at the window's device pixel ratio.
  Image renderImage(Color background = Colors::white);

  struct Impl;

 private:
  explicit Engine(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui
