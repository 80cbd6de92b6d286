#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pdf/src/annotation/annotation.h"

namespace folivra {

// The page text around a text markup: before it, under it and after it.
struct AnnotationTextMarkupContextSnippets {
  std::string pre;
  std::string curr;
  std::string post;
};

// Highlight, underline and strikeout: marks the engine lays over a run of
// page text between two points and gives back as rectangles. They are not
// dragged: only their text rectangles are hit.
class AnnotationTextMarkup : public Annotation {
 public:
  static constexpr int kMaxContextLength = 50;

  using Annotation::Annotation;

  // "@rects", read on first use and kept: a list that does not read is
  // reported and what was read until then stays.
  const std::vector<ui::Rect>& textRects() const;
  const std::optional<AnnotationTextMarkupContextSnippets>& contextSnippets() const { return snippets_; }
  // Asks the engine for the snippets while none are held; a failed or
  // malformed answer leaves them absent, and a later call asks again.
  ui::Future<void> ensureContextSnippetsLoaded();
  // The marked text; none when the snippets could not be had, so that the
  // clipboard gets the kind's label rather than nothing.
  ui::Future<std::optional<std::string>> copy() override;
  // Bound to the text under it: a markup is copied as its text only, and
  // neither cut nor pasted as an element.
  bool canCopyAsElement() const override { return false; }

  bool hitTest(ui::Offset pagePoint) const override;
  std::string draggableBodyName() const override { return "none"; }
  std::vector<std::string> draggableHandleNames() const override { return {}; }

  ui::Future<void> onWillInsertByUser(ui::Offset start, ui::Offset current) override;
  // Every move marks the text between the two points again.
  ui::Future<void> onDragWhenInserting(ui::Offset start, ui::Offset current) override;

 private:
  mutable std::optional<std::vector<ui::Rect>> textRects_;
  std::optional<AnnotationTextMarkupContextSnippets> snippets_;
};

}  // namespace folivra
