#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/src/logger.h"
#include "base/src/native_message.h"
#include "pdf/src/document_initial_params.h"
#include "pdf/src/editor_services.h"
#include "pdf/src/mode.h"
#include "pdf/src/server_form_field_type.h"
#include "pdf/src/text_selection_details.h"
#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"
#include "ui/foundation/timer.h"
#include "ui/gestures/events.h"
#include "ui/painting/geometry.h"
#include "ui/services/key_event.h"

namespace ui {
class FocusNode;
class FocusScopeNode;
}  // namespace ui

namespace folivra {

class Document;
class PDFChannel;
class UndoManager;
class OutlineManager;
class FindManager;
class StyleManager;
class BucketLoader;
class DragSession;
class DummyTextBox;
class InsertSession;
class PDFElement;
class PDFPage;
class PDFViewport;

// How far an editor's load has come, in this order.
enum class EditorLoadPhase { none, loading, success, failed };
// "EditorLoadPhase.success".
std::string toString(EditorLoadPhase phase);

// The error code the editor gives a first page list without pages.
inline constexpr std::int64_t kNoPagesErrorCode = -100;

// An unexpected load failure, reported to the crash-report client.
class DocumentLoadingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One open document on its own engine connection: it owns the connection's
// channel, the document and, once loaded, the viewport; it loads, exchanges
// the password, handles the engine's events, keeps the modes and closes.
// A document tab owns one; its read-only viewer owns a second made from it.
// Loop thread only.
class Editor : public Logging {
 public:
  Editor(DocumentInitialParams initialParams, std::shared_ptr<UndoManager> undoManager,
         EditorServices services = {});
  ~Editor() override;
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // -1 until the connection exists.
  std::int64_t connectionId() const { return connectionId_; }
  Document& document() const { return *document_; }
  // Null until load made the connection.
  PDFChannel* channel() const { return channel_.get(); }
  UndoManager& undoManager() const { return *undoManager_; }
  // For what must keep the manager to set it right later (a paused drag).
  const std::shared_ptr<UndoManager>& sharedUndoManager() const { return undoManager_; }
  const EditorServices& services() const { return services_; }
  // Made by load.
  OutlineManager* outlineManager() const { return outlineManager_.get(); }
  FindManager* findManager() const { return findManager_.get(); }
  StyleManager* styleManager() const { return styleManager_.get(); }
  // Made when loading succeeds, when there is a way to make one.
  DocumentViewport* viewport() const { return viewport_.get(); }
  const std::string& initialViewportState() const { return initialViewportState_; }
  // Made with the viewport.
  BucketLoader* bucketLoader() const { return bucketLoader_.get(); }

  // Its listeners also hear each password request.
  ui::ValueNotifier<EditorLoadPhase>& loadPhase() { return loadPhase_; }
  bool loading() const { return loadPhase_.value() == EditorLoadPhase::loading; }
  bool success() const { return loadPhase_.value() == EditorLoadPhase::success; }
  bool failed() const { return loadPhase_.value() == EditorLoadPhase::failed; }
  bool loaded() const { return success() || failed(); }
  // The load failed because the file is missing, cannot be read or holds no
  // usable PDF; a password that was not given or a lock that is not
  // understood leaves a file that is still the user's document.
  bool fileUnusable() const;
  bool gettingPassword() const { return loading() && passwordRequestCount_ > 0; }
  // The engine asked for a password, or the document's file opens with one
  // (handed in with the file, the engine then opens it without asking).
  bool encrypted() const;
  int passwordRequestCount() const { return passwordRequestCount_; }
  // The brightness last given to the engine.
  bool isDark() const { return isDark_; }

  bool isReadOnly() const { return isReadOnly_; }
  Editor* frontend() const { return frontend_; }
  Editor* backend() const { return backend_; }

  // The file's base name without extension, cut to 20 characters; "" for a
  // new document.
  std::string tag() const;
  // "Editor-<url>.uri".
  std::string toString() const;

  // Modes: the notifier holds the current one, the none mode at first.
  NoneMode& noneMode() { return noneMode_; }
  AnnotationMode& annotationMode() { return annotationMode_; }
  ContentMode& contentMode() { return contentMode_; }
  ui::ValueNotifier<Mode*>& modeNotifier() { return modeNotifier_; }
  Mode& mode() const { return *modeNotifier_.value(); }
  // Only once the document has opened. From a tool mode to another the
  // editor passes through the none mode and reaches `mode` kModeSwitchDelay
  // later, unless the document has stopped being open by then; each call
  // replaces a switch still pending. Clears the text selection; the modes
  // hear onInactive and onActive.
  void setMode(Mode& mode);
  // Switches to the none mode and gives it.
  Mode& resetMode();
  // Switches to `mode`, or to the none mode when `mode` is current; gives
  // the mode switched to.
  Mode& toggleMode(Mode& mode);
  // The mode a title-band label names; the none mode for any other label.
  Mode& labelToMode(const ModeLabel& label);
  static constexpr std::chrono::milliseconds kModeSwitchDelay{200};
  // Posts "/Selection.Clear".
  void clearTextSelection();
  // The engine's text selection ("/Selection.GetDetails"); empty, with a
  // warning, when the answer holds no details.
  ui::Future<TextSelectionDetails> currentTextSelectionDetails();
  // Posts "/Selection.IsEmpty": false only when the engine says so, so that
  // a dropped request counts as empty.
  ui::Future<bool> isTextSelectionEmpty();
  // Mark up the selection's first page and select the new annotation;
  // nothing when that page does not exist or the engine refuses.
  ui::Future<void> highlight(TextSelectionDetails details);
  ui::Future<void> underline(TextSelectionDetails details);
  ui::Future<void> strikeout(TextSelectionDetails details);
  ui::Future<void> addNote(TextSelectionDetails details);

  // What the engine last said of the focused form field.
  bool isFormTextFieldFocused() const { return isFormTextFieldFocused_; }
  ServerFormFieldType focusedFormFieldType() const { return focusedFormFieldType_; }
  // Holds the text-input connection while a form text field has the focus.
  const DummyTextBox& dummyTextBox() const { return *dummyTextBox_; }
  // How often the input method's window follows the focused field.
  static constexpr std::chrono::milliseconds kInputRectInterval{500};

  // --- Pointer input ---
  // A pointer event of the document view for the engine: a down takes the
  // keyboard focus, clears the selected element and drops held typing
  // (holdTyping); wheel events scroll the viewport (once per event,
  // whichever of the view's handlers passes it on) and are never sent; the
  // other kinds the engine knows go to it as "/Input" in the coordinates of
  // the view that received the event.
  void handlePointerEvent(const ui::PointerEvent& event);
  // True from a wheel event until kScrollEndDelay after the last one.
  ui::ValueNotifier<bool>& isScrolling() { return isScrolling_; }
  static constexpr std::chrono::milliseconds kScrollEndDelay{100};
  // Downs closer than these in time and (window) distance count as one
  // multi-click.
  static constexpr std::chrono::milliseconds kMultiClickInterval{1000};
  static constexpr double kMultiClickDistance = 2;
  // The engine's name of the pointer's cursor; "/Cursor.Update" only on a change.
  void setCursor(const std::string& name);
  const std::optional<std::string>& cursor() const { return cursor_; }

  // Opens the connection; the load goes on through the engine's events. A
  // second call does nothing. `initialViewportState`: a JSON object's text.
  ui::Future<void> load(std::string initialViewportState = "{}");
  // Answers a password request; throws std::logic_error for a new document.
  void submitPassword(const std::string& password);
  ui::Future<void> syncBrightness();
  ui::Future<void> switchToForeground();
  ui::Future<void> switchToBackground();
  // The read-only editor on this editor's current file, sharing its undo history.
  std::unique_ptr<Editor> createFrontend();
  // Closes the connection; at once when there is none. From then on the
  // editor ignores the engine's messages, so a load in progress ends here.
  ui::Future<void> close();

  // --- The selected element ---
  // Makes `element` (or none) the selected element: an element being edited
  // ends its edit first; in the none and annotation modes the view brings
  // the new one into view. A call while another runs is ignored.
  ui::Future<void> select(std::shared_ptr<PDFElement> element);
  const std::shared_ptr<PDFElement>& selectedElement() const { return selectedElement_; }
  // Raised by every change of the selection, every property change of the
  // selected element and every start and end of its edit, so that views
  // follow them.
  ui::ValueNotifier<int>& selectionCounter() { return selectionCounter_; }
  // Whether the selected element is being edited in place; its undo steps
  // gather on the undo manager's nested stack meanwhile.
  ui::ValueNotifier<bool>& editingNotifier() { return editingNotifier_; }
  bool editingElement() const { return editingNotifier_.value(); }
  void startEditSelectedElement();
  ui::Future<void> endEditSelectedElement();
  // Puts what was typed into the selected element into the document; the
  // editing goes on.
  ui::Future<void> sendSelectedElementEdits();
  // Whether the selected element holds typing that would change the
  // document once sent.
  bool selectedElementHoldsEdits() const;
  // The element under the pointer; listeners hear only changes.
  ui::ValueNotifier<std::shared_ptr<PDFElement>>& hoveringElement() { return hoveringElement_; }
  void setHoveringElement(std::shared_ptr<PDFElement> element) { hoveringElement_.setValue(std::move(element)); }
  // The sessions that take the pointer while an element is drawn or dragged.
  const std::shared_ptr<InsertSession>& currentInsertSession() const { return currentInsertSession_; }
  void setCurrentInsertSession(std::shared_ptr<InsertSession> session) { currentInsertSession_ = std::move(session); }
  // Expires with the editor, for what may outlive it (a session's pending step).
  std::weak_ptr<int> lifetime() const { return lifetime_; }
  // Makes `session` current unless the current one had an event less than
  // kInsertSessionGuard ago (either way round, should the clock step back):
  // a second press in a quick gesture must not start a second element.
  bool openNewInsertSession(std::shared_ptr<InsertSession> session);
  static constexpr std::chrono::milliseconds kInsertSessionGuard{600};
  const std::shared_ptr<DragSession>& currentDragSession() const { return currentDragSession_; }
  void setCurrentDragSession(std::shared_ptr<DragSession> session) { currentDragSession_ = std::move(session); }
  // At the end of the drag session's pointer sequence.
  void closeCurrentDragSession() { currentDragSession_.reset(); }

  // --- Pages and elements under a point ---
  // None out of range.
  PDFPage* getPageAtIndex(int index) const;
  // A document-space point; none until the view has its first frame, and
  // between pages.
  PDFPage* getPageAtDocumentPosition(ui::Offset point) const;
  // A point in window coordinates; none also while the view is not laid out.
  PDFPage* getPageAtGlobalOffset(ui::Offset point) const;
  // The element the pointer would take at a document-space point: of the
  // page's store of the current mode, which must have loaded, and of the
  // mode's active kind when it has one. In the content mode a link lies
  // above the page's content.
  std::shared_ptr<PDFElement> getElementAtDocumentPosition(ui::Offset point) const;
  std::shared_ptr<PDFElement> getElementAtViewportPosition(ui::Offset globalPoint) const;

  // Has the engine commit a focused form text field before a save or close.
  ui::Future<void> commitFocusedFormField();
  // Deselects, then saves the document (to `url` when given); true when the
  // engine saved. A failure has been shown to the user already.
  ui::Future<bool> save(std::optional<std::string> url = std::nullopt);

  // --- Keyboard focus, editing commands and the context menu ---
  // While the engine has a form text field focused these act on the field;
  // otherwise on the document.

  // The document's keyboard focus ("Editor"); the document view attaches it.
  ui::FocusScopeNode& focusNode() const { return *focusNode_; }
  void requestFocus();
  // Tab into the form while none of its fields has the focus: the engine
  // focuses the first field from the page most in view on, which then comes
  // into view. Nothing in a document without one. (Shift+Tab keeps the
  // toolkit's focus move, the keyboard's way out of the document view.)
  void focusFirstFormField();
  // The field's own history, else the selected element's own (a text being
  // typed), else the document's undo manager when it can.
  void undo();
  void redo();
  // Of the nested stacks while an element is edited in place.
  bool canUndo() const;
  bool canRedo() const;
  // The field's selected text, else the selected element when it can be
  // cut (copied, then deleted); a text selection stays.
  ui::Future<void> cut();
  // The field's selected text, else the selected element, else the
  // document's selected text, to the clipboard.
  ui::Future<void> copy();
  // Into the field, else the clipboard's items as page elements near the
  // view's centre (element_clipboard.h).
  ui::Future<void> paste();
  // The engine selects all text of the focused field, else of the document.
  void selectAll();
  // At a point in window coordinates: the form field's menu at once, else
  // the document's menu 100 ms later unless an element was selected meanwhile.
  ui::Future<void> showContextMenu(ui::Offset globalPosition);

  // A field being made takes keys only once the engine has answered: while
  // the newest hold lives, the text of the printable keys and the line
  // breaks of Enter that reach the document is kept in it, in order, for
  // the field, instead of acting on the document. Escape and a press on the
  // document drop what was kept and end the hold; the keys then act as they
  // always do.
  struct TypingHold {
    std::string typed;
  };
  std::shared_ptr<TypingHold> holdTyping();
  void dropHeldTyping();

 private:
  // --- Keyboard focus, editing commands and the context menu ---
  void onFormFocusChange(bool focused);
  ui::KeyEventResult onKey(const ui::KeyEvent& event);
  void installKeys();
  // Typed or composed text for the focused field, one character message per
  // user-perceived character.
  void onDummyCharInput(const std::string& text);
  struct FieldRect {
    int pageIndex;  // of an existing page
    ui::Rect rect;  // page space
  };
  ui::Future<std::optional<FieldRect>> focusedFieldRect();
  ui::Future<void> updateInputRect();
  ui::Future<void> bringFocusedFieldIntoView();
  void sendToEngine(nlohmann::json message, bool mute = false);
  void scrollWithWheel(const ui::PointerEvent& event);
  void countClick(const ui::PointerEvent& event);
  ui::Future<void> formCut();
  ui::Future<void> formCopy();
  ui::Future<void> formPaste();
  ui::Future<void> copySelectedText();
  // The field's selected text; none when the engine gave none.
  ui::Future<std::optional<std::string>> selectedFormText();
  ui::Future<void> markUpSelection(ElementTypePtr kind, TextSelectionDetails details);
  ui::Future<void> showFormMenu(ui::Offset position);
  ui::Future<void> showDocumentMenu(ui::Offset position);

  // The viewport once it has a frame to convert points with; null before.
  PDFViewport* framedViewport() const;
  void raiseSelectionCounter() { selectionCounter_.setValue(selectionCounter_.value() + 1); }
  ui::Future<void> changeSelection(std::shared_ptr<PDFElement> element);
  void handleMessage(const NativeMessagePtr& message);
  void onPasswordRequest();
  void makeCurrent(Mode& mode);
  void onFocusChanged(const NativeMessage& message);
  void onChoiceListChanged(const NativeMessage& message);
  // Whether the engine's open combo box list lies over this point of the page.
  bool liesUnderEngineList(ui::Offset documentPoint, const PDFPage& page) const;
  void navigateToDestination(const NativeMessage& message);
  void onDocumentLoaded();
  void onLoadSuccess();
  void onLoadFailed(const std::string& error, std::int64_t code);
  void reportLoadFailure(const std::string& error, std::int64_t code);
  nlohmann::json brightnessParams() const;
  nlohmann::json connectionParams() const;

  std::unique_ptr<Document> document_;
  std::shared_ptr<UndoManager> undoManager_;
  EditorServices services_;
  std::int64_t connectionId_ = -1;
  std::unique_ptr<PDFChannel> channel_;
  std::unique_ptr<OutlineManager> outlineManager_;
  std::unique_ptr<FindManager> findManager_;
  std::unique_ptr<StyleManager> styleManager_;
  std::unique_ptr<DocumentViewport> viewport_;
  std::string initialViewportState_;
  ui::ValueNotifier<EditorLoadPhase> loadPhase_{EditorLoadPhase::none};
  // The engine's code of a failed load; 0 before one.
  std::int64_t loadFailureCode_ = 0;
  bool encrypted_ = false;
  int passwordRequestCount_ = 0;
  bool isDark_ = false;
  bool isReadOnly_ = false;
  // Set by close: from then on the engine's messages are ignored.
  bool closing_ = false;
  Editor* frontend_ = nullptr;
  Editor* backend_ = nullptr;
  NoneMode noneMode_{*this};
  AnnotationMode annotationMode_{*this};
  ContentMode contentMode_{*this};
  ui::ValueNotifier<Mode*> modeNotifier_{&noneMode_};
  ui::Timer pendingModeSwitch_;
  ui::ValueNotifier<int> selectionCounter_{0};
  std::shared_ptr<PDFElement> selectedElement_;
  ui::ListenerId selectedElementListener_{};
  bool selecting_ = false;
  ui::ValueNotifier<bool> editingNotifier_{false};
  ui::ValueNotifier<std::shared_ptr<PDFElement>> hoveringElement_;
  std::shared_ptr<InsertSession> currentInsertSession_;
  std::shared_ptr<DragSession> currentDragSession_;
  bool isFormTextFieldFocused_ = false;
  ServerFormFieldType focusedFormFieldType_ = ServerFormFieldType::UNKNOWN;
  // The list a focused combo box drops down, which the engine draws over
  // the page: its page and its area there. Once it has gone, the area is
  // kept for the further presses of a multiple click that put it away.
  std::optional<std::pair<int, ui::Rect>> engineChoiceList_;
  std::optional<std::pair<int, ui::Rect>> closedEngineChoiceList_;
  ui::Duration engineChoiceListClosedAt_{};
  std::unique_ptr<ui::FocusScopeNode> focusNode_;
  std::unique_ptr<DummyTextBox> dummyTextBox_;
  std::weak_ptr<TypingHold> typingHold_;
  ui::Timer inputRectTimer_;
  std::optional<std::string> cursor_;
  // The last down of the multi-click count; no time before the first down.
  int clickCount_ = 1;
  std::optional<std::int64_t> lastDownTimeMs_;
  ui::Offset lastDownPosition_;
  int lastDownButtons_ = 0;
  ui::ValueNotifier<bool> isScrolling_{false};
  ui::Timer scrollEndTimer_;
  // Listens to the viewport and the mode notifier, so it goes first.
  std::unique_ptr<BucketLoader> bucketLoader_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
