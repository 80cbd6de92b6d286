#include "pdf/src/para/para.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/src/geometry_json.h"
#include "base/src/stack_trace.h"
#include "base/src/undo_manager.h"

namespace folivra {

using nlohmann::json;

namespace {

std::string sourceName(TextEditingDeltaSource source) {
  return source == TextEditingDeltaSource::ime ? "ime" : "action";
}

std::string range(int start, int end) { return std::to_string(start) + ".." + std::to_string(end); }

// How a request went wrong, for a log line: failure replies may quote the
// document's text, so only the error code travels.
std::string failureOf(const NativeMessage& reply) {
  if (reply.isEmpty()) return "no reply";
  const json& code = reply["_errorCode"];
  return code.is_number() ? "error code " + code.dump() : "failed";
}

// The undo label's kind of a local delta.
std::string undoKindOf(const ParaLocalDelta& delta) {
  if (const auto* text = dynamic_cast<const ParaLocalDeltaText*>(&delta))
    return "ParaLocalDeltaTextType." + toString(text->type);
  if (dynamic_cast<const ParaLocalDeltaStyle*>(&delta)) return "ParaLocalDeltaStyle";
  return "ParaLocalDeltaAlignment";
}

// Runs `work` as a task of the backend's queue; completes after it, or fails
// with BrokenPromise when the backend goes before the task's turn. Only the
// task holds the completer, so that a dropped task frees whoever waits.
ui::Future<void> runQueued(ParaBackend& backend, std::function<void()> work, std::string label) {
  ui::Completer<void> done;
  ui::Future<void> future = done.future();
  backend.call(
      [work = std::move(work), done]() mutable {
        if (work) work();
        done.complete();
      },
      std::move(label));
  return future;
}

bool generatedNewUndo(const NativeMessage& reply) {
  const json& generated = reply["generatedNewUndo"];
  return generated.is_boolean() && generated.get<bool>();
}

// "data"."props"."rect" of a reply; none, reported, when "data" or "props" is missing.
std::optional<ui::Rect> replyRect(const NativeMessage& reply, const std::string& name) {
  const json& data = reply["data"];
  const auto props = data.is_object() ? data.find("props") : data.end();
  if (!data.is_object() || props == data.end() || !props->is_object()) {
    Logger::captureException(GenericError(name + " reply without data.props"), currentStackTrace());
    return std::nullopt;
  }
  const auto rect = props->find("rect");
  if (rect == props->end()) return std::nullopt;
  return rectFromJson(*rect);
}

}  // namespace

Para::Para(ParaOwner& owner) : owner_(owner) {
  focusNode_.setDebugLabel("<para>");
  reset();
}

Para::~Para() {
  if (backend_) backend_->removeListener(backendListener_);
}

void Para::reset() {
  if (backend_) backend_->removeListener(backendListener_);
  // The old backend goes with what it still had queued: an undo only
  // replaces it once its queue has run (see undo).
  backend_ = std::make_unique<ParaBackend>(*this);
  backendListener_ = backend_->addListener([this] { onBackendChanged(); });
  value_ = ui::TextEditingValue{u"", ui::TextSelection::collapsed(0), ui::TextRange::empty()};
  // The carets queued on the old backend belong to the value just dropped.
  pendingImeCaret_.reset();
  ++imeCaretEpoch_;
  textTaken_ = false;
  ++resetCount_;
}

void Para::onBackendChanged() {
  disabled_ = false;
  scheduleCurrentStyleUpdate(true);
  notifyListeners();
}

ui::Future<NativeMessagePtr> Para::postMessage(json message) {
  message["id"] = owner_.elementId();
  message["pageId"] = owner_.enginePageId();
  return owner_.postElementMessage(std::move(message));
}

// --- Loading ---

ui::Future<bool> Para::init() {
  ParaBackend* backend = backend_.get();
  if (!backend->inited()) {
    if (!backend->isLoading()) disabled_ = false;
    std::weak_ptr<int> alive = lifetime_;
    const bool loaded = co_await backend->init();
    // An undo that replaced the backend meanwhile loads its own.
    if (alive.expired() || backend != backend_.get()) co_return false;
    if (!loaded) co_return false;
  }
  // Whichever call comes first once the load is in takes its text, the one
  // that started the load or not: a caret placed by another caller must
  // find the text in the value.
  if (!textTaken_) {
    textTaken_ = true;
    alignment_ = backend->alignment();
    value_.text = backend->text();
    notifyListeners();
  }
  co_return true;
}

ui::Future<void> Para::handleReply(const json& data) { return backend_->applyReplyDelta(data); }

// --- Changes ---

void Para::updateWithTextEditingDelta(const ui::TextEditingDelta& delta, TextEditingDeltaSource source) {
  const auto* insertion = std::get_if<ui::TextEditingDeltaInsertion>(&delta);
  if (source != TextEditingDeltaSource::ime || !insertion) {
    // Built on a value whose text holds every insertion already: its caret
    // must be behind them too.
    settleImeCaret();
    updateWithTextDelta(delta, source);
    return;
  }
  // The input method's caret moves only once the engine took the insertion:
  // until then the caret stays where it is.
  ui::TextEditingDeltaInsertion now = *insertion;
  now.selection = value_.selection;
  now.composing = value_.composing;
  updateWithTextDelta(now, source);
  ui::TextEditingDelta caret =
      ui::TextEditingDeltaNonTextUpdate{insertion->oldText, insertion->selection, insertion->composing};
  const std::uint64_t sequence = ++imeCaretSequence_;
  const std::uint64_t epoch = imeCaretEpoch_;
  pendingImeCaret_ = PendingImeCaret{sequence, caret};
  backend_->call(
      [this, caret, source, sequence, epoch] {
        if (epoch != imeCaretEpoch_) return;  // settled already
        if (pendingImeCaret_ && pendingImeCaret_->sequence == sequence) pendingImeCaret_.reset();
        updateWithTextDelta(caret, source);
      },
      "ime caret");
}

void Para::updateWithTextDelta(const ui::TextEditingDelta& delta, TextEditingDeltaSource source) {
  update(std::make_shared<ParaLocalDeltaText>(
      ParaLocalDeltaText::fromTextEditingDelta(delta, source, caretStyle())));
}

void Para::settleImeCaret() {
  if (!pendingImeCaret_) return;
  const ui::TextEditingDelta caret = pendingImeCaret_->delta;
  pendingImeCaret_.reset();
  ++imeCaretEpoch_;
  updateWithTextDelta(caret, TextEditingDeltaSource::ime);
}

void Para::setSelection(ui::TextSelection selection) {
  updateWithTextEditingDelta(ui::TextEditingDeltaNonTextUpdate{value_.text, selection, value_.composing},
                             TextEditingDeltaSource::action);
}

void Para::setAlignment(std::string alignment) {
  update(std::make_shared<ParaLocalDeltaAlignment>(std::move(alignment)));
}

void Para::update(std::shared_ptr<const ParaLocalDelta> delta) {
  try {
    auto text = std::dynamic_pointer_cast<const ParaLocalDeltaText>(delta);
    if (text) {
      delta = applyTextEditingDeltaNow(text);
    } else if (const auto* alignment = dynamic_cast<const ParaLocalDeltaAlignment*>(delta.get())) {
      alignment_ = alignment->alignment;
    }
    // The engine keeps no style or alignment for a block without text.
    if (!text && backend_->inited() && backend_->currentChars().empty()) {
      logWarn("[para] " + undoKindOf(*delta) + " on an empty paragraph, not sent to the engine");
      return;
    }
    if (!delta->isTextEditingDeltaNonTextUpdate()) {
      pushUndoAction(undoKindOf(*delta));
      backend_->push(delta);
    }
  } catch (...) {
    Logger::captureException(std::current_exception(), currentStackTrace());
    callImeListener();
  }
  notifyListeners();
}

std::shared_ptr<const ParaLocalDelta> Para::applyTextEditingDeltaNow(std::shared_ptr<const ParaLocalDeltaText> delta) {
  if (!editing_) return delta;
  const int length = static_cast<int>(value_.text.size());
  const int start = delta->start;
  const int end = delta->isReplacement() && delta->end < 0 ? length : delta->end;
  bool clamped = false;
  ui::TextEditingValue next = value_;
  if (!delta->isSelection()) {
    const int s = std::clamp(start, 0, length);
    const int e = std::clamp(end, s, length);
    if (s != start || e != end) {
      clamped = true;
      logWarn("[para] text delta out of bounds, clamped: " + range(start, end) + " -> " + range(s, e) +
              " (text: " + std::to_string(length) + ", backend: " + std::to_string(backend_->currentChars().size()) +
              ", delta: ParaLocalDeltaText/" + toString(delta->type) + ", source: " + sourceName(delta->source) + ")");
      // The engine gets the range the editing value took, so that the two agree.
      auto corrected = std::make_shared<ParaLocalDeltaText>(*delta);
      corrected->start = s;
      corrected->end = e;
      delta = std::move(corrected);
    }
    next.text = value_.text.substr(0, s) + delta->text + value_.text.substr(e);
  }
  const int newLength = static_cast<int>(next.text.size());
  const ui::TextSelection& selection = delta->selection;
  if (selection.baseOffset >= 0 || selection.extentOffset >= 0) {
    next.selection = selection;
    next.selection.baseOffset = std::clamp(selection.baseOffset, 0, newLength);
    next.selection.extentOffset = std::clamp(selection.extentOffset, 0, newLength);
    clamped = clamped || next.selection != selection;
  }
  const ui::TextRange& composing = delta->composing;
  if (composing.isValid()) {
    next.composing.start = std::clamp(composing.start, 0, newLength);
    next.composing.end = std::clamp(composing.end, next.composing.start, newLength);
    clamped = clamped || next.composing != composing;
  } else {
    next.composing = ui::TextRange::empty();
  }
  if (next == value_) {
    logWarn("Not Changed, " + delta->describe());
    return delta;
  }
  value_ = std::move(next);
  if (delta->source != TextEditingDeltaSource::ime || clamped) callImeListener();
  scheduleCurrentStyleUpdate();
  return delta;
}

void Para::callImeListener() {
  if (imeListener_) imeListener_();
}

std::optional<char16_t> Para::codeUnitAt(int index) const {
  const std::size_t at = static_cast<std::size_t>(std::max(index, 0));
  if (at >= value_.text.size()) return std::nullopt;
  return value_.text[at];
}

int Para::getBackendSafeTextOffset(int offset) const {
  return std::clamp(offset, 0, static_cast<int>(backend_->currentChars().size()));
}

bool Para::isSelectionWithinTextBounds(ui::TextSelection selection) const {
  const int length = static_cast<int>(value_.text.size());
  return selection.start() <= length && selection.end() <= length;
}

// --- Undo ---

void Para::pushUndoAction(const std::string& kind) {
  std::weak_ptr<int> alive = lifetime_;
  owner_.undoManager().push("Para/" + kind, [this, alive, kind]() -> ui::Future<void> {
    if (alive.expired()) return ui::Future<void>::fromValue();
    return undo(kind);
  });
}

ui::Future<void> Para::undo(std::string kind) {
  std::weak_ptr<int> alive = lifetime_;
  const bool redo = owner_.undoManager().redoing();
  const std::string name = redo ? "/Redo" : "/Undo";
  // Behind every edit still queued, so that the engine takes the edits made
  // for the text before it steps back; the reset and the request leave in
  // the same turn, so no later edit can slip between them.
  auto sent = std::make_shared<std::optional<ui::Future<NativeMessagePtr>>>();
  auto resetAndSend = [this, name, sent] {
    disabled_ = false;
    reset();
    *sent = postMessage(json{{"_name", name}});
  };
  while (!*sent) {
    ui::Future<void> behindQueue = runQueued(*backend_, resetAndSend, "undo");
    try {
      co_await behindQueue;
    } catch (const ui::BrokenPromise&) {
      // An earlier undo replaced the backend before this one's turn: go
      // behind the new one, or the step would be lost.
      if (alive.expired()) co_return;  // the paragraph went with its backend
    }
  }
  NativeMessagePtr reply = co_await **sent;
  if (alive.expired()) co_return;
  // Lands on the other stack: the manager is still undoing (redoing).
  pushUndoAction(kind);
  const bool succeeded = readsAsSuccess(*reply);
  if (!succeeded) logWarn("[para] " + name + " " + failureOf(*reply));
  if (editing_) {
    co_await init();
    if (alive.expired()) co_return;
    const json& data = (*reply)["data"];
    const json* selection = nullptr;
    if (succeeded && data.is_object() && data.contains("para") && data["para"].is_object())
      selection = data["para"].contains("selection") ? &data["para"]["selection"] : nullptr;
    if (selection && selection->is_object() && !selection->empty()) {
      // Offsets outside the text, or not integers, are read as the nearest end.
      const std::int64_t length = static_cast<std::int64_t>(value_.text.size());
      auto offset = [&](const char* key) {
        const auto it = selection->find(key);
        const std::int64_t value = it != selection->end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
        return static_cast<int>(std::clamp<std::int64_t>(value, 0, length));
      };
      value_.selection = ui::TextSelection{offset("start"), offset("end")};
    }
    // A style picked at the caret before the undo does not outlive it.
    scheduleCurrentStyleUpdate();
  } else if (owner_.elementSelected()) {
    // The text bar of a selected block shows only for a loaded paragraph:
    // left unloaded, it would go until the block is clicked again.
    co_await init();
    if (alive.expired()) co_return;
  }
  if (succeeded)
    if (std::optional<ui::Rect> rect = replyRect(*reply, name)) owner_.setElementRectWithoutMessage(*rect);
  notifyListeners();
}

ui::Future<void> Para::whenSynced() {
  std::weak_ptr<int> alive = lifetime_;
  for (;;) {
    try {
      co_await runQueued(*backend_, nullptr, "synced");
      co_return;
    } catch (const ui::BrokenPromise&) {
      // An undo replaced the backend before the wait's turn: wait for the new one.
      if (alive.expired()) co_return;
    }
  }
}

// --- Editing and resizing ---

ui::Future<void> Para::onStartEdit() {
  editing_ = true;
  focusNode_.setCanRequestFocus(true);
  focusNode_.requestFocus();
  json request = {{"_name", "/StartEdit"}};
  co_await postMessage(std::move(request));
}

ui::Future<void> Para::onEndEdit() {
  editing_ = false;
  std::weak_ptr<int> alive = lifetime_;
  // Emptiness is judged on what the engine has, and "/EndEdit" leaves after
  // every edit, so that the engine's one undo step covers them all: however
  // slow the engine, nothing is given up on.
  const int resets = resetCount_;
  co_await whenSynced();
  if (alive.expired()) co_return;
  // An undo that ran meanwhile left a fresh mirror that it did not reload,
  // editing being over: emptiness is judged on the text after the undo.
  if (backend_->isLoading() || resetCount_ != resets) {
    co_await init();
    if (alive.expired()) co_return;
  }
  if (!backend_->inited()) {
    logError("It should be inited when editing, something wrong!");
  } else {
    focusNode_.setCanRequestFocus(false);
    const int endEdits = endEditCount_++;
    if (backend_->currentChars().empty()) {
      if (endEdits == 0 && owner_.insertedByUser()) {
        co_await owner_.deleteElementWithoutUndo();
        if (alive.expired()) co_return;
      } else {
        disabled_ = true;
        logWarn("==========================> DISABLE: " + owner_.describeElement());
        notifyListeners();
        if (alive.expired()) co_return;  // a listener removed the element
      }
    }
  }
  if (owner_.elementDeleted()) co_return;
  json request = {{"_name", "/EndEdit"}};
  NativeMessagePtr reply = co_await postMessage(std::move(request));
  if (alive.expired()) co_return;
  if (!readsAsSuccess(*reply))
    logWarn("[para] /EndEdit failed, no undo step: " + failureOf(*reply));
  else if (generatedNewUndo(*reply))
    pushUndoAction("EndEdit");
}

ui::Future<void> Para::startResize() {
  std::weak_ptr<int> alive = lifetime_;
  json request = {{"_name", "/StartResize"}};
  NativeMessagePtr reply = co_await postMessage(std::move(request));
  if (alive.expired()) co_return;
  if (!readsAsSuccess(*reply)) logWarn("[para] /StartResize failed: " + failureOf(*reply));
}

ui::Future<void> Para::endResize() {
  std::weak_ptr<int> alive = lifetime_;
  json request = {{"_name", "/EndResize"}};
  NativeMessagePtr reply = co_await postMessage(std::move(request));
  if (alive.expired()) co_return;
  if (!readsAsSuccess(*reply)) {
    logWarn("[para] /EndResize failed, no undo step: " + failureOf(*reply));
  } else if (generatedNewUndo(*reply)) {
    pushUndoAction("EndResize");
    if (std::optional<ui::Rect> rect = replyRect(*reply, "/EndResize")) owner_.setElementRectWithoutMessage(*rect);
  }
}

}  // namespace folivra
