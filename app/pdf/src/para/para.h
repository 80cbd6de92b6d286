#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/src/logger.h"
#include "base/src/text_editing_delta.h"
#include "pdf/src/content/content_paragraph.h"
#include "pdf/src/para/para_backend.h"
#include "pdf/src/para/para_host.h"
#include "pdf/src/para/para_owner.h"
#include "pdf/src/para/text_storage.h"
#include "ui/services/text_editing.h"
#include "ui/widgets/focus_manager.h"

namespace folivra {

// The editing model of one content text block. The engine owns the text,
// its styles and its layout; the paragraph keeps the local editing value
// that the input method and the editing actions work on, applies each
// change to it at once and hands the change to its backend, which sends it
// to the engine and mirrors the engine's layout. An undo or redo replaces
// the backend. It also carries the alignment, the style at the caret, the
// paragraph's undo entries and the start and end of editing and resizing.
// Listeners hear of every change of the value, the style or the mirror.
// Loop thread only.
class Para : public TextStorage, public ParaHost, public ContentParagraph, public Logging {
 public:
  using StylePtr = std::shared_ptr<const PDFTextStyle>;

  static constexpr double kDefaultFontSize = 14;

  explicit Para(ParaOwner& owner);
  ~Para() override;
  Para(const Para&) = delete;
  Para& operator=(const Para&) = delete;

  // --- Life events of the element ---

  // Loads the mirror once and takes its text and alignment; whether it is
  // loaded. A failed load leaves the editing value alone, so a block whose
  // text never came is not edited as empty.
  ui::Future<bool> init() override;
  ui::Future<void> onStartEdit() override;
  // Behind every queued edit: an emptied block goes (made here) or is
  // disabled, then the engine is told, and its undo step, if any, recorded.
  ui::Future<void> onEndEdit() override;
  ui::Future<void> startResize() override;
  ui::Future<void> endResize() override;
  // The "data" of the element's "/Update" reply.
  ui::Future<void> handleReply(const nlohmann::json& data) override;
  // Returns once every task queued on the backend before has run, following
  // a backend that an undo replaced meanwhile.
  ui::Future<void> whenSynced() override;

  // --- Editing value ---

  const ui::TextEditingValue& value() const { return value_; }
  std::u16string currentText() const override { return value_.text; }
  // The entry of every text and selection change.
  void updateWithTextEditingDelta(const ui::TextEditingDelta& delta, TextEditingDeltaSource source);
  ui::TextSelection selection() const { return value_.selection; }
  // Local only: changes the value while editing, never sent to the engine.
  void setSelection(ui::TextSelection selection);
  // Moves the caret now to where the text typed last puts it, when that move
  // still waits for the engine: a key or a click that acts at the caret acts
  // behind what was typed before it, however slow the engine.
  void settleImeCaret();
  // Drops the composing range; tells nobody.
  void clearComposing() { value_.composing = ui::TextRange::empty(); }
  // A negative index reads index 0; none past the end.
  std::optional<char16_t> codeUnitAt(int index) const;
  // Clamped to [0, characters in the mirror].
  int getBackendSafeTextOffset(int offset) const;
  bool isSelectionWithinTextBounds(ui::TextSelection selection) const;
  // Called to make the input method take the paragraph's value (when a
  // change had to be corrected, or came from elsewhere than the input method).
  void setImeListener(std::function<void()> listener) { imeListener_ = std::move(listener); }

  // --- State ---

  // Loaded, and the text in the value.
  bool inited() const override { return backend_->inited() && textTaken_; }
  bool initing() const { return backend_->isLoading(); }
  bool editing() const { return editing_; }
  bool disabled() const override { return disabled_; }
  int endEditCount() const { return endEditCount_; }
  int resetCount() const { return resetCount_; }
  ParaBackend& backend() const { return *backend_; }
  ParaOwner& owner() const { return owner_; }

  // "left", "center" or "right".
  const std::string& alignment() const { return alignment_; }
  void setAlignment(std::string alignment);

  // --- Style ---

  // The style of the selection or caret; null for mixed styles. After a
  // face, size or colour was picked at a collapsed caret, a transient style
  // that the next inserted text takes.
  const StylePtr& currentStyle() const { return currentStyle_; }
  FacePtr currentFace() const { return currentStyle_ ? currentStyle_->face() : nullptr; }
  std::optional<double> currentFontSize() const;
  std::optional<ui::Color> currentColor() const;

  std::string fontFamily() const override;
  void setFontFamily(const std::string& family) override;
  double fontSize() const override;
  void setFontSize(double size) override;
  ui::Color color() const override;
  void setColor(ui::Color color) override;
  ui::TextAlign align() const override;
  void setAlign(ui::TextAlign align) override;
  ui::FocusNode& focusNode() override { return focusNode_; }

  // --- Geometry, in view space (see ParaBackend) ---

  double height() const { return owner_.elementRect().height() * owner_.zoom(); }
  double alphabeticBaseline() const { return backend_->alphabeticBaseline(); }
  double ideographicBaseline() const { return backend_->ideographicBaseline(); }
  std::vector<TextBox> getBoxesForRange(int start, int end) const { return backend_->getBoxesForRange(start, end); }
  TextPosition getPositionForOffset(ui::Offset point) const { return backend_->getPositionForOffset(point); }
  ui::TextRange getWordBoundary(TextPosition position) const { return backend_->getWordBoundary(position); }
  ui::TextRange getLineBoundary(TextPosition position) const { return backend_->getLineBoundary(position); }
  double getPreferredLineHeight() const { return backend_->getPreferredLineHeight(value_.selection); }

  // --- ParaHost ---

  // Adds the block's "id" and "pageId" and posts through the element.
  ui::Future<NativeMessagePtr> postMessage(nlohmann::json message) override;
  ui::Rect rect() const override { return owner_.elementRect(); }
  void setRectWithoutMessage(const ui::Rect& rect) override { owner_.setElementRectWithoutMessage(rect); }
  double zoom() const override { return owner_.zoom(); }
  ui::Future<StylePtr> loadStyle(std::int64_t index) override { return owner_.loadStyle(index); }

 private:
  // A fresh, unloaded backend and an empty editing value.
  void reset();
  void onBackendChanged();
  void update(std::shared_ptr<const ParaLocalDelta> delta);
  void updateWithTextDelta(const ui::TextEditingDelta& delta, TextEditingDeltaSource source);
  // Applies a text delta to the editing value while editing; the delta to
  // send, with the range it was applied to after clamping.
  std::shared_ptr<const ParaLocalDelta> applyTextEditingDeltaNow(std::shared_ptr<const ParaLocalDeltaText> delta);
  void callImeListener();
  // The transient caret style, while it is the current style.
  StylePtr caretStyle() const;
  void applySelectionStyle(FacePtr face, std::optional<double> fontSize, std::optional<ui::Color> color);

  // Current-style updates run at the next turn. One that a change of the
  // editing value started is dropped when a later change or a caret style
  // choice came meanwhile; one that a merged reply started (`fromBackend`)
  // leaves a caret style alone while editing, since that reply answers an
  // edit the user made before the choice, or one that carried it.
  void scheduleCurrentStyleUpdate(bool fromBackend = false);
  ui::Future<void> updateCurrentStyle(std::uint64_t generation, bool fromBackend);
  ui::Future<std::optional<std::int64_t>> currentStyleId();
  bool styleUpdateIsStale(std::uint64_t generation, bool fromBackend, const std::weak_ptr<int>& alive) const;

  void pushUndoAction(const std::string& kind);
  ui::Future<void> undo(std::string kind);

  ParaOwner& owner_;
  std::unique_ptr<ParaBackend> backend_;
  ui::ListenerId backendListener_{};
  ui::TextEditingValue value_{u"", ui::TextSelection::collapsed(0), ui::TextRange::empty()};
  bool editing_ = false;
  bool disabled_ = false;
  int endEditCount_ = 0;
  int resetCount_ = 0;
  bool textTaken_ = false;  // the value holds the current backend's loaded text
  ui::FocusNode focusNode_;
  std::string alignment_ = "left";
  std::function<void()> imeListener_;
  // The caret move of the input method's last insertion while it waits for
  // the engine; a settled caret drops the moves queued before it (an older
  // epoch), as everything after it was entered at the settled caret.
  struct PendingImeCaret {
    std::uint64_t sequence;
    ui::TextEditingDelta delta;
  };
  std::optional<PendingImeCaret> pendingImeCaret_;
  std::uint64_t imeCaretSequence_ = 0;
  std::uint64_t imeCaretEpoch_ = 0;
  StylePtr currentStyle_;
  std::uint64_t styleGeneration_ = 0;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
