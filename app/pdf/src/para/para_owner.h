#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/src/native_message.h"
#include "pdf/src/text_style.h"
#include "ui/foundation/future.h"
#include "ui/painting/geometry.h"

namespace folivra {

class UndoManager;

// What a paragraph needs of the content text element that owns it, and
// through the element of its page and the document's editor. The content
// text element implements it; tests put a double in its place.
class ParaOwner {
 public:
  using StylePtr = std::shared_ptr<const PDFTextStyle>;

  virtual ~ParaOwner() = default;

  // Posts on the document's engine connection with the element's kind bound.
  virtual ui::Future<NativeMessagePtr> postElementMessage(nlohmann::json message) = 0;
  // The engine's ids of the element and of its page.
  virtual std::int64_t elementId() const = 0;
  virtual std::int64_t enginePageId() const = 0;
  // Page space.
  virtual ui::Rect elementRect() const = 0;
  // Takes the rectangle the engine laid the block out in; sends nothing.
  virtual void setElementRectWithoutMessage(const ui::Rect& rect) = 0;
  // The element's own "/Insert" succeeded: the user made it in this view.
  virtual bool insertedByUser() const = 0;
  virtual bool elementDeleted() const = 0;
  // The element is the editor's selected one.
  virtual bool elementSelected() const = 0;
  virtual ui::Future<void> deleteElementWithoutUndo() = 0;
  // The element's debug form, for log lines; never its text.
  virtual std::string describeElement() const = 0;

  // The document view's zoom: page units to view units.
  virtual double zoom() const = 0;
  virtual UndoManager& undoManager() = 0;
  // The document's style of that index; null for a negative index or a failure.
  virtual ui::Future<StylePtr> loadStyle(std::int64_t index) = 0;
};

}  // namespace folivra
