#pragma once

#include "ui/foundation/future.h"

// The outline and find managers of an editor. Until they are built they
// hold nothing: they answer "nothing loaded" at once and never wait.

namespace folivra {

class Editor;

// A part of one editor that lives as long as it.
class EditorPart {
 public:
  explicit EditorPart(Editor& editor) : editor_(editor) {}
  virtual ~EditorPart() = default;
  Editor& editor() const { return editor_; }

 private:
  Editor& editor_;
};

class OutlineManager : public EditorPart {
 public:
  using EditorPart::EditorPart;
  virtual bool isLoaded() const { return false; }
  virtual ui::Future<bool> ensureLoaded() { return ui::Future<bool>::fromValue(false); }
};

class FindManager : public EditorPart {
 public:
  using EditorPart::EditorPart;
  virtual bool isSearching() const { return false; }
};

}  // namespace folivra
