#pragma once

#include "ui/foundation/future.h"

// The outline, find and style managers of an editor. Until they are built
// they hold nothing: they answer "nothing loaded" at once and never wait.

namespace folivra {

class Editor;

class OutlineManager {
 public:
  explicit OutlineManager(Editor& editor) : editor_(editor) {}
  virtual ~OutlineManager() = default;
  Editor& editor() const { return editor_; }
  virtual bool isLoaded() const { return false; }
  virtual ui::Future<bool> ensureLoaded() { return ui::Future<bool>::fromValue(false); }

 private:
  Editor& editor_;
};

class FindManager {
 public:
  explicit FindManager(Editor& editor) : editor_(editor) {}
  virtual ~FindManager() = default;
  Editor& editor() const { return editor_; }
  virtual bool isSearching() const { return false; }

 private:
  Editor& editor_;
};

class StyleManager {
 public:
  explicit StyleManager(Editor& editor) : editor_(editor) {}
  virtual ~StyleManager() = default;
  Editor& editor() const { return editor_; }
  virtual bool isLoaded() const { return false; }

 private:
  Editor& editor_;
};

}  // namespace folivra
