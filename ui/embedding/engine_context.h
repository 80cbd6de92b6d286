#pragma once

#include <string>
#include <vector>

#include "ui/embedding/platform_input.h"
#include "ui/embedding/platform_settings.h"
#include "ui/embedding/texture_registrar.h"
#include "ui/embedding/window_cursor.h"
#include "ui/services/binary_messenger.h"
#include "ui/widgets/binding.h"

namespace ui {

// What an engine gives the application library's entry: everything lives as
// long as the engine, which outlives the application's use of it.
struct EngineContext {
  // The folder with the application's assets ("data" beside the program).
  std::string assetsFolder;
  // The program's arguments, unchanged.
  std::vector<std::string> arguments;
  // The application's end of the engine's channels.
  BinaryMessenger& messenger;
  TextureRegistrar& textures;
  // The window's widget tree: attachRootWidget() shows the application.
  WidgetsBinding& binding;
  // Input method text and window focus, for the text input layer.
  PlatformInputHandlers& input;
  WindowCursor& cursor;
  // The desktop's brightness, which the host sets.
  PlatformSettings& platform;
};

}  // namespace ui
