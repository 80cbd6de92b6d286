#pragma once

#include "ui/foundation/future.h"

// The part of an editor that its outline, find and style managers share.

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

}  // namespace folivra
