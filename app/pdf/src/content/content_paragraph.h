#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"

namespace folivra {

class ParaOwner;

// What a content text element needs of the editing model of its text
// block: the block's life events, its text and two flags. The model
// notifies its listeners on every change of its text, selection, style or
// state. The paragraph model implements it; tests put a double in its place.
class ContentParagraph : public virtual ui::Listenable {
 public:
  ~ContentParagraph() override = default;

  // Loads the block from the engine once; whether it is loaded. Returns at
  // once when it is loaded or loading already.
  virtual ui::Future<bool> init() = 0;
  virtual ui::Future<void> onStartEdit() = 0;
  virtual ui::Future<void> onEndEdit() = 0;
  virtual ui::Future<void> startResize() = 0;
  virtual ui::Future<void> endResize() = 0;
  // The "data" of an engine reply that changed the block.
  virtual ui::Future<void> handleReply(const nlohmann::json& data) = 0;
  // Completes once every edit made so far has reached the engine.
  virtual ui::Future<void> whenSynced() { return ui::Future<void>::fromValue(); }

  // The text being edited; empty until loaded.
  virtual std::u16string currentText() const = 0;
  // An edit left the block empty: its element is not hit.
  virtual bool disabled() const = 0;
  virtual bool inited() const = 0;
};

// Makes the model of one block for the element that owns it.
using ContentParagraphFactory = std::function<std::unique_ptr<ContentParagraph>(ParaOwner& owner)>;

}  // namespace folivra
