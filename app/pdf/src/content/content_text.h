#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/src/content/content_element.h"
#include "pdf/src/content/content_paragraph.h"
#include "pdf/src/para/para_owner.h"

namespace folivra {

// A text block of the page content. The engine lays out and draws its
// glyphs; the element owns the paragraph model that mirrors the engine's
// text and sends edits back, hands it the element's life events and relays
// its notifications to the element's own listeners. Any drag of the block,
// body or handle, is a resize of the paragraph box in the engine's terms,
// whose undo step the engine reports.
class ContentText : public ContentElement, public ParaOwner {
 public:
  using TapHandler = std::function<void(ui::Offset documentPoint)>;

  ContentText(BucketBase& bucket, nlohmann::json props);
  ~ContentText() override;

  // The model every new text block is made with; none restores the
  // paragraph model. For tests.
  static void setParagraphFactoryForTesting(ContentParagraphFactory factory);

  ContentParagraph& paragraph() const { return *paragraph_; }
  // Set by the document view's content layer; a tap on the body calls it.
  void setTapHandler(TapHandler handler) { tapHandler_ = std::move(handler); }

  // Takes the style and alignment of a new block from the content
  // preferences of text blocks, into the props.
  ui::Future<void> willInsert(InsertSession* session) override;
  void onSelected() override;
  void onStartEdit() override;
  ui::Future<void> onEndEdit() override;
  ui::Future<void> whenEditsSent() override;
  void onUpdateReply(const nlohmann::json& data) override;
  // Loads the block first when needed; its text.
  ui::Future<std::optional<std::string>> copy() override;
  // Never while the block is disabled.
  bool hitTest(ui::Offset pagePoint) const override;

  double itemPaddingForDragging() const override { return 12; }
  void buildDraggableAreas() override;
  void onDragStart(DragSession& session) override;
  void onDragEnd(DragSession& session) override;

  // "[Para][17][I][-][5] [l, t, r, b]": loaded, disabled, text length.
  std::string debugText() const;

  // --- ParaOwner ---
  ui::Future<NativeMessagePtr> postElementMessage(nlohmann::json message) override;
  std::int64_t elementId() const override { return id(); }
  std::int64_t enginePageId() const override;
  ui::Rect elementRect() const override { return rect(); }
  void setElementRectWithoutMessage(const ui::Rect& rect) override;
  bool insertedByUser() const override { return inserted(); }
  bool elementDeleted() const override { return deleted(); }
  bool elementSelected() const override { return isSelected(); }
  ui::Future<void> deleteElementWithoutUndo() override { return deleteNoUndo(); }
  std::string describeElement() const override { return debugText(); }
  double zoom() const override;
  UndoManager& undoManager() override;
  ui::Future<StylePtr> loadStyle(std::int64_t index) override;

 private:
  std::unique_ptr<ContentParagraph> paragraph_;
  ui::ListenerId paragraphListener_{};
  TapHandler tapHandler_;
};

}  // namespace folivra
