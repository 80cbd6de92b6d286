#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

// Reads the text of the X desktop's clipboard (the CLIPBOARD selection) on a
// thread and an X connection of its own: the program that holds the text
// may answer late or never, and the window's thread must not wait for it.
class XClipboardReader {
 public:
  // The text, or nothing when no program holds text or its holder did not
  // answer in time. Called on the reader's thread.
  using Done = std::function<void(std::optional<std::string> text)>;

  // `display` as in DISPLAY.
  explicit XClipboardReader(std::string display);
  // Ends a read under way; reads not done by then never call their `done`.
  ~XClipboardReader();
  XClipboardReader(const XClipboardReader&) = delete;
  XClipboardReader& operator=(const XClipboardReader&) = delete;

  // Reads are done one after the other, in the order asked.
  void read(Done done);

 private:
  struct Worker;
  std::unique_ptr<Worker> worker_;
};

}  // namespace ui
