#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/foundation/future.h"

namespace ui {

// Where the clipboard's text lives: the system's (qtClipboardPlatform) or,
// by default and in tests, the process's memory.
class ClipboardPlatform {
 public:
  virtual ~ClipboardPlatform() = default;
  virtual void setText(const std::string& text) = 0;
  // Nothing when the clipboard holds no text.
  virtual Future<std::optional<std::string>> getText() = 0;
};

// The plain-text clipboard (UTF-8). Loop thread only.
class Clipboard {
 public:
  static void setText(const std::string& text);
  static Future<std::optional<std::string>> getText();
  // Installs the platform side; nullptr returns to the in-memory one.
  static void setPlatform(std::unique_ptr<ClipboardPlatform> platform);
};

// The system clipboard through Qt.
std::unique_ptr<ClipboardPlatform> qtClipboardPlatform();

}  // namespace ui
