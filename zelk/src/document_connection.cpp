/*
 * Takes one document from opening to release and answers its messages. Loading is a chain run
 * inside loadStep(): load, startReadingPages, readPages, buildAppearances, finishLoading, with the
 * long steps posting themselves to the worker again. handle() keeps messages that need a document
 * until handleKept() runs at the end of loading. Handlers then change the file under its lock, or
 * the view, theme and overlays, and render() gathers that state into one request for the render
 * loop. renderMutex_ guards the loop's pointer and the flag that forbids making a new one.
 */
#include "document_connection.h"

#include <algorithm>
#include <cmath>

#include "choice_list_painter.h"
#include "content_model.h"
#include "cursor_names.h"
#include "engine.h"
#include "guarded.h"
#include "mupdf_context.h"
#include "new_document.h"
#include "outline.h"
#include "prepared_opens.h"
#include "render_loop.h"
#include "render_request.h"
#include "search_copy.h"
#include "widget_appearances.h"

namespace zelk {
namespace {

// Bounds that keep a malformed view from asking for absurd frames.
constexpr double kMaxZoom = 64;
constexpr double kMaxPixelRatio = 8;
constexpr double kMaxViewLength = 1e5;    // logical px, far beyond any screen
// At the largest pixel ratio, 8, this comes to 8e8 device pixels, below the signed 32-bit limit of
// 2147483647.
constexpr double kMaxOffset = 1e8;        // zoomed px; keeps device positions in 32 bits

double clampedOffset(double offset) { return std::clamp(offset, -kMaxOffset, kMaxOffset); }

// A new document without input is one US Letter page.
constexpr Size kBlankPagePoints{612, 792};

// Page size reading reports progress in steps of this share.
constexpr double kProgressStep = 0.1;

// Pages are read in slices of this many, so that "/Close" and the view's
// messages are handled between them however long the page tree is.
constexpr size_t kPagesPerSlice = 64;
// Form fields' appearances are built in slices of this many pages.
constexpr int kFormPagesPerSlice = 4;

}  // namespace

DocumentConnection::DocumentConnection(ZELKCallbacks* callbacks, Json params)
    : Connection(callbacks), params_(std::move(params)), documentId_(Engine::instance().nextDocumentId()) {
  if (auto dark = boolField(params_, "isDark")) theme_.dark = *dark;
  // The opening parameters may carry the same theme keys as "/SetBrightness", so the same code
  // reads them.
  brightnessChanged(params_);
}

DocumentConnection::~DocumentConnection() {
  // Posted tasks capture `this`, so the worker has to finish before the members they use are
  // destroyed.
  worker().join();
  stopWork();
}

void DocumentConnection::start() {
  // The password lives only as long as the opening task, whatever its outcome.
  std::string password = textField(params_, "password").value_or("");
  params_.erase("password");
  worker().post([this, password = std::move(password)] { loadStep([&] { load(password); }); });
}

// Runs one part of the loading and turns its failure into failLoading(). The state is checked
// again afterwards, so a step that has already failed, finished or begun to wait for a password
// does not report a second outcome. Nothing is reported while closing.
void DocumentConnection::loadStep(const std::function<void()>& step) {
  if (closing()) return;
  if (!runGuarded("loading a document", step) && !closing() && state_ == LoadState::loading) {
    failLoading({OpenFailure::notPdf, "the document could not be read"});
  }
}

// Gets the file from a URL or builds it from "newDocumentInput"; the URL wins if both are given.
// Loading then goes on to the pages or stops to wait for a password.
void DocumentConnection::load(const std::string& password) {
  OpenError error;
  if (auto url = textField(params_, "url")) {
    url_ = *url;
    const std::string path = pathFromUrl(*url);
    // A file opened in advance for this path is used if there is one; otherwise it is opened now.
    file_ = PreparedOpens::instance().take(path);
    if (!file_) file_ = PdfFile::open(path, error);
  } else if (auto input = params_.find("newDocumentInput"); input != params_.end() && input->is_array()) {
    if (input->empty()) {
      file_ = PdfFile::blank(kBlankPagePoints, error);
    } else {
      file_ = buildNewDocument(*input, error);
      // Unsaved work from the start: closing it asks first.
      dirty_ = file_ != nullptr;
    }
  } else {
    error = {OpenFailure::unreadable, "no \"url\" and no \"newDocumentInput\""};
  }
  if (!file_) return failLoading(error);

  bool needsPassword;
  {
    auto lock = file_->lock();
    // The password from the opening parameters is tried first, and the application is asked only
    // if it does not fit.
    needsPassword = file_->needsPassword() && !file_->authenticate(password);
  }
  if (needsPassword) {
    // The chain stops here without posting anything; passwordAnswered() takes it up again.
    state_ = LoadState::awaitingPassword;
    emit(event("getPassword"));
    return;
  }
  password_ = password;
  startReadingPages();
}

void DocumentConnection::passwordAnswered(const Message& message) {
  // An answer nobody waits for is dropped, so it cannot start the page reading a second time.
  if (state_ != LoadState::awaitingPassword) return;
  const std::string password = textField(message.body, "password").value_or("");
  bool accepted;
  {
    auto lock = file_->lock();
    accepted = file_->authenticate(password);
  }
  // A wrong password leaves the state as it is and asks again, without a limit on the attempts.
  if (!accepted) {
    emit(event("getPassword"));
    return;
  }
  password_ = password;
  // Has to be set before loadStep(), which reports a failure only in this state.
  state_ = LoadState::loading;
  loadStep([this] { startReadingPages(); });
}

void DocumentConnection::startReadingPages() {
  int pages;
  {
    auto lock = file_->lock();
    pages = file_->pageCount();
  }
  // A negative count means an unreadable tree. A count of 0 passes here and fails in readPages()
  // for want of pages.
  if (pages < 0) return failLoading({OpenFailure::notPdf, "the page tree cannot be read"});
  {
    // Nothing changes the page tree until the document has loaded.
    auto lock = file_->lock();
    // Held across the slices that follow and released in finishLoading().
    file_->holdPageMap();
  }
  pagesToRead_ = static_cast<size_t>(pages);
  readPages();
}

// Reads one slice of page sizes. papers_ is both the result and the position reached, so a new
// call goes on where the last one stopped: 150 pages are read up to 64, 128 and then 150.
void DocumentConnection::readPages() {
  bool treeEnded = false;
  {
    auto lock = file_->lock();
    const size_t end = std::min(papers_.size() + kPagesPerSlice, pagesToRead_);
    while (papers_.size() < end) {
      const auto points = file_->paperPoints(static_cast<int>(papers_.size()));
      // The first page that cannot be read ends the list, whatever the page count said. The pages
      // before it are kept, and the document opens with those.
      if (!points) {
        treeEnded = true;
        break;
      }
      papers_.push_back({points->width * kUnitsPerPoint, points->height * kUnitsPerPoint});
    }
  }
  if (!treeEnded && papers_.size() < pagesToRead_) {
    const double progress = static_cast<double>(papers_.size()) / static_cast<double>(pagesToRead_);
    // Measured from the last report, not from the last slice: of 1000 pages, after a report at
    // 0.128 the slice ending at 0.192 stays silent and the one ending at 0.256 is reported.
    if (progress - reportedProgress_ >= kProgressStep) {
      reportedProgress_ = progress;
      emit(event("loadProgress", {{"progress", progress}}));
    }
    // The next slice queues behind the messages that came meanwhile.
    worker().post([this] { loadStep([this] { readPages(); }); });
    return;
  }
  if (papers_.empty()) return failLoading({OpenFailure::notPdf, "the document has no pages"});
  buildAppearances();
}

void DocumentConnection::buildAppearances() {
  // Fields whose appearances the file leaves to its readers are drawn,
  // and saved, with their values.
  bool done;
  {
    auto lock = file_->lock();
    // appearanceBuild_ is handed in again on each call and carries the build from one slice to the
    // next.
    done = buildMissingWidgetAppearances(threadContext(), *file_, appearanceBuild_, kFormPagesPerSlice);
  }
  if (!done) {
    worker().post([this] { loadStep([this] { buildAppearances(); }); });
    return;
  }
  finishLoading();
}

// The order matters. Page ids come before the layout is sent, because sendDimensions() pairs them
// with the slots. The state is set before the application hears of it. The render loop exists
// before render() is called, and the kept messages come last, since they may need the content
// store and the forms.
void DocumentConnection::finishLoading() {
  {
    auto lock = file_->lock();
    file_->releasePageMap();
  }
  std::vector<int64_t> ids(papers_.size());
  // Ids come from a running counter and are independent of a page's position, which is why
  // pageIndexOf() has to search for them.
  for (int64_t& id : ids) id = nextPageId_++;
  publishPages(std::move(ids));
  relayOut();
  state_ = LoadState::loaded;
  sendDimensions();
  emit(event("/DidFinishLoading", {{"_success", true}}));
  {
    std::lock_guard lock(renderMutex_);
    // Checked under the same mutex as in stopWork(): a loop made after that call would never be
    // stopped by it.
    if (!renderStopped_) renderLoop_ = std::make_unique<RenderLoop>(file_, host().shared_from_this());
  }
  content_ = std::make_unique<ContentStore>();
  FormSessionHost& formHost = *this;
  forms_ = std::make_unique<FormSession>(file_, static_cast<int>(pageIds_.size()), formHost);
  render();
  handleKept();
}

// The state is set first, so that handleKept() refuses the waiting messages and does not handle
// them.
void DocumentConnection::failLoading(const OpenError& error) {
  state_ = LoadState::failed;
  papers_.clear();
  file_.reset();
  emit(event("/DidFinishLoading", {{"_success", false},
                                   {"_error", error.text},
                                   {"_errorCode", static_cast<int>(error.code)}}));
  handleKept();
}

void DocumentConnection::relayOut() { layout_ = layOutPages(papers_, view_.twoUp); }

void DocumentConnection::sendDimensions() {
  Json pages = Json::array();
  for (size_t i = 0; i < layout_.slots.size(); ++i) {
    const Rect& slot = layout_.slots[i];
    pages.push_back({{"id", pageIds_[i]}, {"x", slot.x}, {"y", slot.y}, {"width", slot.width}, {"height", slot.height}});
  }
  emit(event("documentDimensions", {{"documentId", documentId_},
                                    {"documentDirty", dirty_},
                                    {"width", layout_.width},
                                    {"height", layout_.height},
                                    {"pageDimensions", std::move(pages)}}));
}

namespace {

// Messages of the view and of loading itself: handled at once in every
// state, since a document may wait for its password indefinitely.
bool handledInEveryState(const Message& message) {
  static constexpr std::string_view kNames[] = {"getPasswordComplete", "viewport",       "/DidChangeView",
                                                "stopScrolling",       "/Paint.Invalidate", "/SetBrightness",
                                                "/LifeCycle.Set",      "/Cursor.Update",
                                                "/Paint.LinkOverlay"};
  // The names below count only without a handler; the same name sent to a handler waits for the
  // document.
  if (!message.handler.empty()) return false;
  for (const std::string_view name : kNames) {
    if (name == message.name) return true;
  }
  return false;
}

}  // namespace

void DocumentConnection::keepUntilLoaded(const Message& message) {
  // After a failure nothing will empty the queue again, so a late message is answered at once.
  if (state_ == LoadState::failed) return refuseUnloaded(message);
  kept_.push_back(message);
}

void DocumentConnection::refuseUnloaded(const Message& message) {
  // Messages that isSentMessage() recognises are dropped without a failure reply.
  if (isSentMessage(message.name)) return;
  fail(message, kWrongState, "the document did not load");
}

void DocumentConnection::handleKept() {
  std::deque<Message> kept;
  // Moved into a local queue, so that the loop is unaffected by anything done to kept_ while a
  // message is handled.
  kept.swap(kept_);
  for (const Message& message : kept) {
    // Asked before each message, as closing may begin while earlier ones are being handled.
    if (closing()) return;
    if (state_ != LoadState::loaded) {
      refuseUnloaded(message);
      continue;
    }
    // An exception costs just the message that caused it: that one is answered as failed and the
    // loop goes on.
    if (!runGuarded("handling a message", [&] { handle(message); })) fail(message, kFailed, "the request failed");
  }
}

// Messages with a handler are sorted out first, so the names further down are compared only for
// messages without one. "/GetPagesWithAnnotations" is tested by name alone and is therefore
// accepted under any handler.
void DocumentConnection::handle(const Message& message) {
  const std::string& name = message.name;
  if (state_ != LoadState::loaded && !handledInEveryState(message)) return keepUntilLoaded(message);
  if (message.handler == "OUTLINE") return outlineMessage(message);
  if (message.handler == "PASTE" && name == "/Paste") return paste(message);
  if (name == "/GetPagesWithAnnotations") return pagesWithAnnotationsRequest(message);
  if (message.handler == "ANNOTATION") return annotationMessage(message);
  if (message.handler == "CONTENT") return contentMessage(message);
  if (message.handler == "STYLE") return styleMessage(message);
  if (!message.handler.empty()) return fail(message, kUnknownMessage, "unknown handler: " + message.handler);
  if (name == "getPasswordComplete") return passwordAnswered(message);
  if (name == "viewport") {
    viewportChanged(message.body);
    return render();
  }
  if (name == "/DidChangeView") return viewChanged(message);
  if (name == "stopScrolling") return;  // no inertial scrolling of our own
  if (name == "/Paint.Invalidate") return render();
  if (name == "/SetBrightness") {
    brightnessChanged(message.body);
    return render();
  }
  if (name == "/LifeCycle.Set") return lifeCycleChanged(message);
  if (name == "/Paint.LinkOverlay") {
    const auto colour = message.body.find("color");
    // A colour that does not fit in 32 unsigned bits is ignored and the former one stays. The
    // value 0 turns the overlay off, as render() shows.
    if (colour != message.body.end() && colour->is_number_integer() && colour->get<int64_t>() >= 0 &&
        colour->get<int64_t>() <= 0xffffffffLL) {
      linkOverlay_ = static_cast<uint32_t>(colour->get<int64_t>());
    }
    return render();
  }
  if (name == "/Cursor.Update") return cursorChanged(message);
  if (name == "/Input") {
    if (auto parsed = InputEvent::parse(message.body)) input(*parsed);
    return;
  }
  if (name == "selectAll") return selectAll();
  if (name == "/Selection.GetDetails") return selectionDetails(message);
  if (name == "/Selection.IsEmpty") return selectionIsEmpty(message);
  if (name == "/Selection.Clear") return clearSelection(message);
  if (name == "/Thumb.Load") return thumbnail(message);
  if (name == "/Document.Save") return save(message);
  if (name == "/Document.SetPassword") return setPassword(message);
  if (name == "/Document.GetMetaEntries") return getMetaEntries(message);
  if (name == "/Document.SetMetaEntries") return setMetaEntries(message);
  if (name == "/Document.ReorganizePages") return reorganizePages(message);
  if (name == "/Document.ExtractPages") return extractPages(message);
  if (name == "/Find.Start") return findStart(message);
  if (name == "/Find.Stop") return findStop();
  if (name == "/Find.Select") return findSelect(message);
  // The form session may decline a message, which then ends as unknown like any other.
  if (name.starts_with("/Form.") && forms_ && forms_->handle(message)) return;
  fail(message, kUnknownMessage, "unknown message: " + name);
}

// Each field is optional and taken on its own; one that is missing or out of range leaves the
// present value. It does not render, so callers do that once after their other changes.
void DocumentConnection::viewportChanged(const Json& viewport) {
  if (!viewport.is_object()) return;
  if (auto zoom = numberField(viewport, "zoom"); zoom && *zoom > 0) view_.zoom = std::min(*zoom, kMaxZoom);
  if (auto x = numberField(viewport, "xOffset")) view_.xOffset = clampedOffset(*x);
  if (auto y = numberField(viewport, "yOffset")) view_.yOffset = clampedOffset(*y);
  if (auto phase = numberField(viewport, "pinchPhase"); phase && *phase >= 0 && *phase <= 4) {
    // The fraction is cut off, so 2.9 becomes phase 2.
    view_.pinchPhase = static_cast<int>(*phase);
  }
  if (auto options = viewport.find("layoutOptions"); options != viewport.end() && options->is_object()) {
    if (auto twoUp = boolField(*options, "twoUpViewEnabled"); twoUp && *twoUp != view_.twoUp) {
      view_.twoUp = *twoUp;
      // Before that there are no pages to lay out; finishLoading() applies the stored setting.
      if (state_ == LoadState::loaded) {
        relayOut();
        sendDimensions();
      }
    }
  }
}

void DocumentConnection::viewChanged(const Message& message) {
  const Json& body = message.body;
  // Applied first, so a zoom, "x" or "y" at the top level of the message overrides the nested
  // viewport.
  if (auto inner = body.find("viewport"); inner != body.end()) viewportChanged(*inner);
  const auto ratio = numberField(body, "pixelRatio");
  if (ratio && *ratio > 0) view_.pixelRatio = std::min(*ratio, kMaxPixelRatio);
  const auto width = numberField(body, "width");
  const auto height = numberField(body, "height");
  // A size is taken only as a pair. It also sets sizeKnown, without which render() draws nothing.
  if (width && height && *width >= 0 && *height >= 0) {
    // The frame's own size is bounded where its geometry is computed.
    view_.width = std::min(*width, kMaxViewLength);
    view_.height = std::min(*height, kMaxViewLength);
    view_.sizeKnown = true;
  }
  if (auto zoom = numberField(body, "zoom"); zoom && *zoom > 0) view_.zoom = std::min(*zoom, kMaxZoom);
  if (auto x = numberField(body, "x")) view_.xOffset = clampedOffset(*x);
  if (auto y = numberField(body, "y")) view_.yOffset = clampedOffset(*y);
  render();
}

void DocumentConnection::brightnessChanged(const Json& body) {
  if (auto dark = boolField(body, "isDark")) theme_.dark = *dark;
  if (auto colour = textField(body, "backgroundColor")) {
    if (auto argb = parseArgbText(*colour)) theme_.background = *argb;
  }
  if (auto colour = textField(body, "pageBorderColor")) {
    if (auto argb = parseArgbText(*colour)) theme_.pageBorder = *argb;
  }
  // "grayScaleShift" is accepted and ignored: dark rendering is fixed.
}

void DocumentConnection::lifeCycleChanged(const Message& message) {
  const auto state = textField(message.body, "state");
  // A missing state differs from both words and is refused here too, so reading *state below is
  // valid.
  if (state != "foreground" && state != "background") {
    return fail(message, kMalformed, "\"state\" must be \"foreground\" or \"background\"");
  }
  foreground_ = *state == "foreground";
  if (!foreground_) {
    // Before the reply: once the application knows the tab is in the back,
    // no render of it is left.
    std::lock_guard lock(renderMutex_);
    if (renderLoop_) renderLoop_->enterBackground();
  }
  reply(message);
  // Draws at once on coming to the front; in the background render() returns without a request.
  render();
}

void DocumentConnection::cursorChanged(const Message& message) {
  const auto name = textField(message.body, "cursor");
  if (!name) return;
  appCursor_ = *name;
  sendCursor();
}

// The first part runs for every change, even if the document is dirty already, since the search
// copy may have been made in between. The event goes out only when the flag really changes.
void DocumentConnection::setDirty(bool dirty) {
  if (dirty) {
    readPrivately();
    // The search copy shows the file as opened, no longer the document.
    changedSinceOpen_ = true;
    searchCopy_.reset();
    settleSearchCopy();
    if (dirtyBeforePasswordChange_) dirtyBeforePasswordChange_ = true;
  }
  if (dirty == dirty_) return;
  dirty_ = dirty;
  emit(event("/Document.OnDirtyChanged", {{"dirty", dirty_}}));
}

void DocumentConnection::readPrivately() {
  if (!file_) return;
  auto lock = file_->lock();
  file_->readFromPrivateCopy();
}

void DocumentConnection::invalidatePage(int pageIndex) {
  if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= pageIds_.size()) return;
  // The cached facts go before the redraw, because render() may ask for them again when it gathers
  // link areas and highlights.
  pageFacts_.drop(pageIndex);
  {
    std::lock_guard lock(renderMutex_);
    // The render loop knows pages by id, not by index. The block ends before render(), which locks
    // the same mutex itself.
    if (renderLoop_) renderLoop_->invalidatePage(pageIds_[pageIndex]);
  }
  render();
}

void DocumentConnection::setCaret(std::optional<PageRect> caret) {
  caret_ = caret;
  render();
}

void DocumentConnection::setFieldHighlights(std::vector<PageRect> highlights) {
  fieldHighlights_ = std::move(highlights);
  render();
}

void DocumentConnection::formOverlayChanged() {
  // One frame for both: the highlights are kept without rendering.
  fieldHighlights_ = forms_->highlights();
  fieldFocusFrame_ = forms_->focusFrame();
  const std::optional<ChoiceList>& list = forms_->choiceList();
  // Reset in any case, so that a closed list does not linger in the next frame.
  choiceList_.reset();
  if (list) choiceList_ = layOutChoiceList(threadContext(), *list);
  // The application draws its annotations over the frames: it leaves the
  // pointer to the engine where the list lies.
  const std::optional<PageRect> area = list ? std::optional<PageRect>(list->area()) : std::nullopt;
  // Announced only when the area differs from the last one sent; a page index of -1 says that the
  // list is gone.
  if (area != announcedListArea_) {
    announcedListArea_ = area;
    emit(event("/Form.OnChoiceListChanged",
               area ? Json{{"pageIndex", area->pageIndex},
                           {"rect", {area->rect.x, area->rect.y, area->rect.right(), area->rect.bottom()}}}
                    : Json{{"pageIndex", -1}}));
  }
  // Comes last because it renders, and the frame should contain all that was set above.
  setCaret(forms_->caret());
}

// Builds a complete request from the present state, so callers need only change a member and call
// this. It does nothing until the document is loaded, in front and of known size.
void DocumentConnection::render() {
  if (state_ != LoadState::loaded || !foreground_ || !view_.sizeKnown) return;
  const FrameGeometry geometry = frameGeometry(view_, layout_.width);
  if (geometry.pixelWidth <= 0 || geometry.pixelHeight <= 0) return;
  RenderRequest request;
  request.geometry = geometry;
  request.theme = theme_;
  request.pages = visiblePages(layout_, pageIds_, geometry);
  // Moves a rectangle from its page to the document by adding the page's slot: (5, 10) on a page
  // at (20, 900) becomes (25, 910). A page index without a slot gives no value, and that overlay
  // is left out.
  auto toDocument = [this](const PageRect& r) -> std::optional<Rect> {
    if (r.pageIndex < 0 || static_cast<size_t>(r.pageIndex) >= layout_.slots.size()) return std::nullopt;
    const Rect& slot = layout_.slots[r.pageIndex];
    return Rect{slot.x + r.rect.x, slot.y + r.rect.y, r.rect.width, r.rect.height};
  };
  request.highlights = selectionHighlights(request.pages);
  for (const PageRect& r : fieldHighlights_) {
    if (auto rect = toDocument(r)) request.highlights.push_back(*rect);
  }
  if (caret_) request.caret = toDocument(*caret_);
  if (fieldFocusFrame_) request.focusFrame = toDocument(*fieldFocusFrame_);
  if (choiceList_ && forms_ && forms_->choiceList()) {
    if (auto area = toDocument({forms_->choiceList()->widget().pageIndex, choiceList_->area})) {
      request.choiceList = *choiceList_;
      // Only the request's own copy moves to document coordinates; choiceList_ stays relative to
      // its page for the next frame.
      request.choiceList->area = *area;
    }
  }
  request.findHit = findHighlight();
  for (VisiblePage& page : request.pages) page.freeTexts = linkOverlay_ != 0;
  if (linkOverlay_ != 0) {
    request.linkOverlay = linkOverlay_;
    request.linkAreas = linkOverlayAreas(request.pages);
  }
  std::lock_guard lock(renderMutex_);
  // Testing mode may be switched on at any time; it applies from the next frame.
  if (renderLoop_) renderLoop_->request(std::move(request), Engine::instance().testing());
}

// Link areas are brought into page space and then shifted by the page's slot. A page whose facts
// are not available adds none.
std::vector<Rect> DocumentConnection::linkOverlayAreas(const std::vector<VisiblePage>& pages) {
  std::vector<Rect> areas;
  for (const VisiblePage& page : pages) {
    const auto facts = pageFacts(page.index);
    if (!facts) continue;
    const Rect& slot = layout_.slots[page.index];
    for (const PageLink& link : facts->links()) {
      const Rect r = facts->toPageSpace(link.area);
      areas.push_back({slot.x + r.x, slot.y + r.y, r.width, r.height});
    }
  }
  return areas;
}

void DocumentConnection::outlineMessage(const Message& message) {
  if (message.name == "/Load") {
    Json entries;
    {
      auto lock = file_->lock();
      // loadedOutline_ is passed to reading and writing alike, so "/Set" works with what the last
      // "/Load" left there.
      entries = readOutline(*file_, loadedOutline_);
    }
    return reply(message, {{"data", std::move(entries)}});
  }
  if (message.name == "/Set") {
    const auto data = message.body.find("data");
    if (data == message.body.end()) return fail(message, kMalformed, "\"data\" is missing");
    std::string error;
    bool written;
    {
      auto lock = file_->lock();
      written = writeOutline(*file_, loadedOutline_, *data, error);
    }
    if (!written) return fail(message, kMalformed, error);
    // Called after the lock's block has ended, since it locks the file again in readPrivately().
    setDirty(true);
    return reply(message);
  }
  fail(message, kUnknownMessage, "unknown outline message: " + message.name);
}

// The loop is taken out under the mutex but stopped after it is free, so other users of
// renderMutex_ do not wait for the stop. They find no loop and skip their work. A second call
// finds nothing to stop.
void DocumentConnection::stopWork() {
  std::unique_ptr<RenderLoop> loop;
  {
    std::lock_guard lock(renderMutex_);
    renderStopped_ = true;
    loop = std::move(renderLoop_);
  }
  if (loop) loop->stop();
}

// file_ goes last, because the parts released before it may still use it.
void DocumentConnection::releaseResources() {
  {
    std::lock_guard lock(identityMutex_);
    publishedFile_.reset();
  }
  if (forms_) forms_->release();
  pageFacts_.clear();
  // Waits for a copy still opening: it reads the file released below.
  searchCopyOpening_.reset();
  searchCopy_.reset();
  if (content_ && file_) {
    // The content store is taken down under the file's lock, and the block ends before the file
    // itself is let go.
    auto lock = file_->lock();
    content_.reset();
  }
  loadedOutline_.clear();
  file_.reset();
}

}  // namespace zelk
