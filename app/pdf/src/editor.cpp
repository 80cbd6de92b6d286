#include "pdf/src/editor.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/src/file_util.h"
#include "base/src/geometry_json.h"
#include "base/src/json_util.h"
#include "base/src/open_url.h"
#include "base/src/stack_trace.h"
#include "base/src/text_util.h"
#include "base/src/undo_manager.h"
#include "pdf/src/bucket_loader.h"
#include "pdf/src/channel.h"
#include "pdf/src/document.h"
#include "pdf/src/document_managers.h"
#include "pdf/src/dummy_text_box.h"
#include "pdf/src/element.h"
#include "pdf/src/find.h"
#include "pdf/src/insert_session.h"
#include "pdf/src/outline.h"
#include "pdf/src/style_manager.h"
#include "review_prompt.h"
#include "ui/foundation/timer.h"
#include "ui/widgets/focus_manager.h"
#include "window.h"

namespace folivra {

using nlohmann::json;

namespace {

constexpr int kDocumentConnection = 0;
// The longest file-name prefix, in characters, that tags an editor's log lines.
constexpr std::size_t kTagLength = 20;
// How long the engine gets to commit a form field before a save or close goes on.
constexpr auto kFormCommitDelay = std::chrono::milliseconds(300);

bool windowIsDark() {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  return window && window->brightness() == Brightness::dark;
}

std::string baseNameWithoutExtension(const std::string& url) {
  return std::filesystem::path(url).stem().string();
}

json lifeCycleRequest(const char* state) { return json{{"_name", "/LifeCycle.Set"}, {"state", state}}; }

json namedRequest(const char* name) { return json{{"_name", name}}; }

// A connection that arrives for an editor already closed, or gone, is known
// to nobody else: it is closed at once, so that the engine lets it go.
ui::Future<void> closeUnwantedConnection(ui::BinaryMessenger& messenger, std::int64_t id, std::string tag) {
  PDFChannel channel(messenger, id, std::move(tag));
  co_await channel.close();
  Logger::debug(std::to_string(id) + " closed on arrival", "Editor");
}

}  // namespace

std::string toString(EditorLoadPhase phase) {
  switch (phase) {
    case EditorLoadPhase::none: return "EditorLoadPhase.none";
    case EditorLoadPhase::loading: return "EditorLoadPhase.loading";
    case EditorLoadPhase::success: return "EditorLoadPhase.success";
    case EditorLoadPhase::failed: return "EditorLoadPhase.failed";
  }
  return "EditorLoadPhase.none";
}

Editor::Editor(DocumentInitialParams initialParams, std::shared_ptr<UndoManager> undoManager, EditorServices services)
    : document_(std::make_unique<Document>(std::move(initialParams), *this, [this] { onDocumentLoaded(); })),
      undoManager_(std::move(undoManager)),
      services_(std::move(services)),
      isDark_(windowIsDark()),
      focusNode_(std::make_unique<ui::FocusScopeNode>(ui::FocusNode::Args{.debugLabel = "Editor"})),
      dummyTextBox_(std::make_unique<DummyTextBox>([this](const std::string& text) { onDummyCharInput(text); })) {}

Editor::~Editor() {
  bucketLoader_.reset();
  // They listen to the load phase and the channel, which go before them.
  outlineManager_.reset();
  findManager_.reset();
  if (selectedElement_) selectedElement_->removeListener(selectedElementListener_);
  if (backend_ && backend_->frontend_ == this) backend_->frontend_ = nullptr;
  if (frontend_ && frontend_->backend_ == this) frontend_->backend_ = nullptr;
}

std::string Editor::tag() const {
  // It heads log lines: a file name's control characters are escaped.
  return escapeControlCharacters(utf8Prefix(baseNameWithoutExtension(document_->uri().url), kTagLength));
}

std::string Editor::toString() const { return "Editor-" + document_->uri().url + ".uri"; }

json Editor::brightnessParams() const {
  // The colours of the area around the pages and of the page borders.
  return json{{"isDark", isDark_},
              {"backgroundColor", isDark_ ? "ff424242" : "ffe0e0e0"},
              {"pageBorderColor", isDark_ ? "ff000000" : "ffbdbdbd"},
              {"grayScaleShift", "14"}};
}

json Editor::connectionParams() const {
  json params = brightnessParams();
  const DocumentInitialParams& initial = document_->initialParams();
  if (initial.uri()) {
    params["url"] = initial.uri()->url;
    params["password"] = initial.uri()->password;
  } else if (initial.newDocumentInput()) {
    params["newDocumentInput"] = *initial.newDocumentInput();
  }
  return params;
}

ui::Future<void> Editor::load(std::string initialViewportState) {
  if (loadPhase_.value() != EditorLoadPhase::none) co_return;
  initialViewportState_ = std::move(initialViewportState);
  outlineManager_ = std::make_unique<OutlineManager>(*this);
  findManager_ = std::make_unique<FindManager>(*this);
  styleManager_ = std::make_unique<StyleManager>(*this);
  loadPhase_.setValue(EditorLoadPhase::loading);

  std::weak_ptr<int> alive = lifetime_;
  json params = connectionParams();
  ui::Future<std::int64_t> connecting = ApplicationWindow::instance().createConnection(kDocumentConnection, params);
  std::string connectionTag = tag();
  std::int64_t id = co_await connecting;
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  if (!window) co_return;
  if (alive.expired() || closing_) {
    co_await closeUnwantedConnection(window->channel().messenger(), id, std::move(connectionTag));
    co_return;
  }
  connectionId_ = id;
  channel_ = std::make_unique<PDFChannel>(window->channel().messenger(), id, tag());
  channel_->addListener([this](const NativeMessagePtr& message) { handleMessage(message); });
}

void Editor::onPasswordRequest() {
  services_.tracer->event("request_password");
  encrypted_ = true;
  ++passwordRequestCount_;
  loadPhase_.notifyListeners();
}

bool Editor::encrypted() const { return encrypted_ || !document_->uri().password.empty(); }

void Editor::submitPassword(const std::string& password) {
  const std::optional<URI>& initial = document_->initialParams().uri();
  if (!initial) throw std::logic_error("a new document has no password to submit");
  document_->updateInitialURI(URI{initial->url, password});
  if (channel_) ui::unawaited(channel_->send(json{{"_name", "getPasswordComplete"}, {"password", password}}));
}

void Editor::onDocumentLoaded() {
  if (document_->pages().empty()) {
    onLoadFailed("No any page!", kNoPagesErrorCode);
  } else {
    onLoadSuccess();
  }
}

void Editor::onLoadSuccess() {
  logWarn("**************** _onLoadSuccess() ****************");
  ReviewPrompter::instance().documentOpened();
  services_.tracer->featureUsed("open_document");
  if (services_.makeViewport) viewport_ = services_.makeViewport(*this, initialViewportState_);
  loadPhase_.setValue(EditorLoadPhase::success);
  if (viewport_) bucketLoader_ = std::make_unique<BucketLoader>(*this, *viewport_);
  services_.tracer->addSuccessfulFile(document_->uri().url);
}

void Editor::onLoadFailed(const std::string& error, std::int64_t code) {
  logWarn("**************** _onLoadFailed() ****************");
  ReviewPrompter::instance().sessionFailed("load");
  services_.tracer->addFailedFile(document_->uri().url);
  loadFailureCode_ = code;
  loadPhase_.setValue(EditorLoadPhase::failed);
  try {
    reportLoadFailure(error, code);
  } catch (const std::exception& e) {
    Logger::captureException(e, currentStackTrace());
  }
}

bool Editor::fileUnusable() const {
  // 2: missing or no access, 3: not a PDF.
  return failed() && (loadFailureCode_ == 2 || loadFailureCode_ == 3 || loadFailureCode_ == kNoPagesErrorCode);
}

void Editor::reportLoadFailure(const std::string& error, std::int64_t code) {
  const std::string& url = document_->uri().url;
  std::string path = redactPath(url);
  switch (code) {
    case 2: {
      std::error_code ignored;
      bool exists = !url.empty() && std::filesystem::exists(url, ignored);
      logWarn(std::string("[editor] 打开失败(") + (exists ? "没有访问权限" : "文件不存在") + "): " + path);
      return;
    }
    case 3: logWarn("[editor] 打开失败(格式不是 PDF): " + path); return;
    case 4: logWarn("[editor] 打开失败(密码不对): " + path); return;
    case 5: logWarn("[editor] 打开失败(不支持的加密方式): " + path); return;
    case kNoPagesErrorCode: logWarn("[editor] 打开失败(一页都没有): " + path); return;
    default:
      Logger::captureException(
          DocumentLoadingError(escapeControlCharacters(error) + "\ncode: " + std::to_string(code) + "\nurl: " + path), currentStackTrace());
  }
}

void Editor::handleMessage(const NativeMessagePtr& message) {
  // The engine answers "/Close" after the messages it had already queued;
  // a closing editor acts on none of them (the reply reaches close itself).
  if (closing_) return;
  if (viewport_ && viewport_->handleMessage(message)) return;
  const std::string& name = message->name();
  if (name == "documentDimensions" || name.starts_with("/Document.")) {
    document_->handleMessage(message);
  } else if (name == "/DidFinishLoading") {
    if ((*message)["_success"] == false) {
      onLoadFailed(jsonGet<std::string>(message->map(), "_error", ""),
                   jsonGet<std::int64_t>(message->map(), "_errorCode", -2));
    }
    logDebug("/DidFinishLoading");
  } else if (name == "getPassword") {
    onPasswordRequest();
  } else if (name == "navigate") {
    const json& url = (*message)["url"];
    if (url.is_string() && !url.get<std::string>().empty()) {
      openURL(url.get<std::string>());
    } else {
      logWarn("[editor] navigate 消息里的 url 不可用: " + message->toString());
    }
  } else if (name == "navigateToDestination") {
    navigateToDestination(*message);
  } else if (name == "print") {
    if (services_.workspace->isSelectedTabEditor(*this)) services_.workspace->print(*this);
  } else if (name == "formFocusChange") {
    onFormFocusChange((*message)["focused"] == true);
  } else if (name == "/Focus.OnChanged") {
    onFocusChanged(*message);
  } else if (name == "/Form.OnChoiceListChanged") {
    onChoiceListChanged(*message);
  } else if (name == "/Undo") {
    ui::unawaited(undoManager_->undo(), "engine /Undo");
  } else if (name == "/Redo") {
    ui::unawaited(undoManager_->redo(), "engine /Redo");
  }
  // "loadProgress", "email", "beep", "printPreviewLoaded", "setIsSelecting"
  // and frames the viewport did not take need nothing.
}

void Editor::onFocusChanged(const NativeMessage& message) {
  if (!message["focusType"].is_number_integer()) {
    logWarn("/Focus.OnChanged without an integer \"focusType\": " + message.toString());
    return;
  }
  // Types outside the engine's table (0 to 15) count as no known field.
  focusedFormFieldType_ = serverFormFieldTypeFromEngine(jsonGet<std::int64_t>(message.map(), "focusedFormFieldType", 0));
  // A check box, radio button, combo or list box takes keys too, whether
  // or not a text field had the focus before.
  if (focusedFormFieldType_ != ServerFormFieldType::UNKNOWN) {
    requestFocus();
    installKeys();
    ui::unawaited(bringFocusedFieldIntoView());
  }
}

void Editor::onChoiceListChanged(const NativeMessage& message) {
  if (engineChoiceList_) {
    closedEngineChoiceList_ = engineChoiceList_;
    engineChoiceListClosedAt_ = ui::EventLoop::current().now();
  }
  engineChoiceList_.reset();
  const json& page = message["pageIndex"];
  if (!page.is_number_integer() || page.get<std::int64_t>() < 0) return;
  // A malformed area reads as the empty rectangle, over nothing.
  engineChoiceList_ = {static_cast<int>(page.get<std::int64_t>()), rectFromJson(message["rect"])};
}

void Editor::navigateToDestination(const NativeMessage& message) {
  if (!viewport_) return;
  auto number = [&](const char* key, double fallback) { return jsonDouble(message[key]).value_or(fallback); };
  viewport_->setZoom(number("zoom", 1.0));
  // The fraction of a page number is dropped; a number beyond any page stays beyond.
  double page = std::clamp(number("page", 0), double(INT_MIN), double(INT_MAX));
  viewport_->goToPageAndXY(static_cast<int>(page), number("x", 0), number("y", 0));
}

ui::Future<void> Editor::syncBrightness() {
  bool dark = windowIsDark();
  if (dark == isDark_) co_return;
  isDark_ = dark;
  if (!channel_) co_return;
  json request = brightnessParams();
  request["_name"] = "/SetBrightness";
  co_await channel_->send(std::move(request));
}

ui::Future<void> Editor::switchToForeground() {
  if (!channel_) co_return;
  std::weak_ptr<int> alive = lifetime_;
  co_await channel_->post(lifeCycleRequest("foreground"));
  if (alive.expired()) co_return;
  co_await syncBrightness();
}

ui::Future<void> Editor::switchToBackground() {
  std::weak_ptr<int> alive = lifetime_;
  co_await select(nullptr);
  if (alive.expired() || !channel_) co_return;
  co_await channel_->post(lifeCycleRequest("background"));
}

std::unique_ptr<Editor> Editor::createFrontend() {
  auto frontend = std::make_unique<Editor>(DocumentInitialParams::fromURI(document_->uri()), undoManager_, services_);
  frontend->isReadOnly_ = true;
  frontend->backend_ = this;
  frontend_ = frontend.get();
  return frontend;
}

ui::Future<void> Editor::close() {
  closing_ = true;
  pendingModeSwitch_.cancel();
  scrollEndTimer_.cancel();
  inputRectTimer_.cancel();
  // The engine can no longer say the field lost the focus: text typed from
  // now on must not go to the closed channel.
  dummyTextBox_->closeInputConnection();
  if (isReadOnly_ && backend_) {
    backend_->frontend_ = nullptr;
    backend_ = nullptr;
  }
  ui::unawaited(select(nullptr));
  if (channel_) {
    std::weak_ptr<int> alive = lifetime_;
    std::int64_t id = connectionId_;
    std::string url = document_->uri().url;
    bool readOnly = isReadOnly_;
    co_await channel_->close();
    Logger::debug(std::to_string(id) + " " + url + (readOnly ? " [readonly]" : "") + " close", "Editor");
    if (alive.expired()) co_return;
  }
  // Nothing is left for the closed document's history to act on: its steps
  // go now, and with them what they keep, such as a replaced picture's file.
  undoManager_->reset();
}

void Editor::setMode(Mode& target) {
  pendingModeSwitch_.cancel();
  if (!success() || &target == &mode()) return;
  clearTextSelection();
  if (mode().isNone()) {
    makeCurrent(target);
    return;
  }
  // Leaving a tool mode lets its elements and layers go before the next mode's come.
  makeCurrent(noneMode_);
  if (&target == &noneMode_) return;
  pendingModeSwitch_ = ui::Timer(kModeSwitchDelay, [this, &target] {
    if (success()) makeCurrent(target);
  });
}

Mode& Editor::resetMode() {
  setMode(noneMode_);
  return noneMode_;
}

Mode& Editor::toggleMode(Mode& target) {
  Mode& next = &target == &mode() ? static_cast<Mode&>(noneMode_) : target;
  setMode(next);
  return next;
}

Mode& Editor::labelToMode(const ModeLabel& label) {
  if (&label == &annotationMode_.label()) return annotationMode_;
  if (&label == &contentMode_.label()) return contentMode_;
  return noneMode_;
}

void Editor::makeCurrent(Mode& next) {
  Mode& previous = mode();
  modeNotifier_.setValue(&next);
  previous.onInactive();
  next.onActive();
}

void Editor::clearTextSelection() {
  if (channel_) ui::unawaited(channel_->post(namedRequest("/Selection.Clear")), "Editor.clearTextSelection");
}

ui::Future<void> Editor::select(std::shared_ptr<PDFElement> element) {
  if (selecting_) {
    logDebug("ignore selecting: " + (element ? element->toString() : std::string("null")));
    co_return;
  }
  if (element == selectedElement_) co_return;
  std::weak_ptr<int> alive = lifetime_;
  selecting_ = true;
  try {
    co_await changeSelection(std::move(element));
  } catch (...) {
    Logger::captureException(std::current_exception(), currentStackTrace());
  }
  if (!alive.expired()) selecting_ = false;
}

ui::Future<void> Editor::changeSelection(std::shared_ptr<PDFElement> element) {
  std::weak_ptr<int> alive = lifetime_;
  if (selectedElement_ && editingElement()) {
    co_await endEditSelectedElement();
    if (alive.expired()) co_return;
  }
  clearTextSelection();
  if (std::shared_ptr<PDFElement> old = std::exchange(selectedElement_, nullptr)) {
    old->removeListener(selectedElementListener_);
    old->onUnselected();
  }
  selectedElement_ = element;
  if (element) {
    element->onSelected();
    selectedElementListener_ = element->addListener([this] { raiseSelectionCounter(); });
  }
  raiseSelectionCounter();
  // In the content mode the user works where the element is: the view stays.
  if (element && viewport_ && !mode().isContent()) viewport_->goToElement(*element);
  setHoveringElement(nullptr);
}

void Editor::startEditSelectedElement() {
  if (!selectedElement_ || editingElement()) return;
  editingNotifier_.setValue(true);
  undoManager_->startNestedUndoStack();
  selectedElement_->onStartEdit();
  raiseSelectionCounter();
}

ui::Future<void> Editor::endEditSelectedElement() {
  if (!editingElement()) co_return;
  editingNotifier_.setValue(false);
  undoManager_->endNestedUndoStack();
  std::weak_ptr<int> alive = lifetime_;
  if (std::shared_ptr<PDFElement> element = selectedElement_) co_await element->onEndEdit();
  if (!alive.expired()) raiseSelectionCounter();
}

ui::Future<void> Editor::sendSelectedElementEdits() {
  // A free text takes typing while merely selected, its editing never
  // started: any selected element is asked.
  if (std::shared_ptr<PDFElement> element = selectedElement_) co_await element->whenEditsSent();
}

bool Editor::selectedElementHoldsEdits() const {
  return selectedElement_ && selectedElement_->holdsUnsentEdits();
}

ui::Future<bool> Editor::save(std::optional<std::string> url) {
  std::weak_ptr<int> alive = lifetime_;
  // What the selected element still holds goes to the document before the
  // save reads it: letting go of the element sends some of it only later.
  co_await sendSelectedElementEdits();
  if (alive.expired()) co_return false;
  co_await select(nullptr);
  co_return co_await document_->save(std::move(url));
}

ui::Future<void> Editor::commitFocusedFormField() {
  if (!success() || !isFormTextFieldFocused_ || !channel_) co_return;
  co_await channel_->send(namedRequest("/Form.KillFocus"));
  co_await ui::delay(kFormCommitDelay);
}

}  // namespace folivra
