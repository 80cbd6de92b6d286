#include "workspace/arena/layers/root_layer.h"

#include <cmath>
#include <deque>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "base/src/dash_painter.h"
#include "base/src/stack_trace.h"
#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/channel.h"
#include "pdf/src/content/content_bucket.h"
#include "pdf/src/content/content_insert_session.h"
#include "pdf/src/draggable_area.h"
#include "pdf/src/drag_session.h"
#include "pdf/src/editor.h"
#include "pdf/src/element.h"
#include "pdf/src/element_type.h"
#include "pdf/src/insert_session.h"
#include "pdf/src/mode.h"
#include "pdf/src/page.h"
#include "pdf/src/text_selection_details.h"
#include "pdf/src/viewport.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/key.h"
#include "ui/widgets/state_coroutine.h"
#include "workspace/arena/draggable.h"
#include "workspace/arena/layers/layer_geometry.h"

namespace folivra {

namespace {

using Type = ui::PointerEventType;

// A release this close to a text-markup press (window pixels, each axis)
// is a click on the markup.
constexpr double kMarkupClickTolerance = 4;
// How far the hover outline lies outside the element.
constexpr double kHoverOutlineMargin = 4;

// Closing a document closes its engine channel at once.
bool closing(const Editor& editor) { return editor.channel() && editor.channel()->isClosed(); }

// While a tool draws (or page content is edited) the layer has the pointer's
// hovers to itself; otherwise the engine follows them and picks the cursor.
bool engineFollowsHovers(const Mode& mode) { return !mode.isContent() && !(mode.isAnnotation() && mode.activeType()); }

bool erasing(const Mode& mode) {
  return mode.isAnnotation() && mode.activeType() == AnnotationTypes::eraser();
}

bool isTextMarkupElement(const std::shared_ptr<PDFElement>& element) {
  return element && element->type() && AnnotationType::isTextMarkup(*element->type());
}

class RootLayerState : public ui::State<DocumentScrollViewRootLayer> {
 public:
  void initState() override {
    hoverListener_ = editor().hoveringElement().addListener([this] {
      if (mounted()) setState();
    });
    engineHovers_ = engineFollowsHovers(editor().mode());
    modeListeners_.push_back({&editor().modeNotifier(), editor().modeNotifier().addListener([this] { modeChanged(); })});
    for (Mode* mode : {static_cast<Mode*>(&editor().noneMode()), static_cast<Mode*>(&editor().annotationMode()),
                       static_cast<Mode*>(&editor().contentMode())}) {
      modeListeners_.push_back({mode, mode->addListener([this] { modeChanged(); })});
    }
  }

  void dispose() override {
    editor().hoveringElement().removeListener(hoverListener_);
    for (const auto& [notifier, id] : modeListeners_) notifier->removeListener(id);
    queue_.clear();
  }

  ui::WidgetRef build(ui::BuildContext& context) override {
    ui::Widgets layers{ui::Positioned::fill(pointerCatcher())};
    if (ui::WidgetRef body = dashedBody(context)) layers.push_back(std::move(body));
    for (ui::WidgetRef& area : draggableAreas()) layers.push_back(std::move(area));
    if (ui::WidgetRef placeholder = insertPlaceholder()) layers.push_back(std::move(placeholder));
    if (ui::WidgetRef outline = hoverOutline(context)) layers.push_back(std::move(outline));
    // The scroll view has a detector of its own for where no layer is: the
    // arena lets only one of them have the click.
    return ui::GestureDetector({
        .onSecondaryTapUp =
            [this](const ui::TapUpDetails& details) { ui::unawaited(editor().showContextMenu(details.globalPosition)); },
        .child = ui::Stack({.fit = ui::StackFit::expand, .children = std::move(layers)}),
    });
  }

 private:
  Editor& editor() const { return *widget().editor; }
  PDFViewport* viewport() const { return dynamic_cast<PDFViewport*>(editor().viewport()); }
  PDFViewport* framedViewport() const {
    PDFViewport* view = viewport();
    return view && view->didReceiveFirstFrame() ? view : nullptr;
  }

  // A mode or a tool chosen while the pointer rests over the view changes
  // the cursor at once: the layer's arrow while a tool draws; otherwise the
  // engine's choice, which it makes afresh at the resting pointer.
  void modeChanged() {
    if (!mounted()) return;
    const bool engineHovers = engineFollowsHovers(editor().mode());
    if (engineHovers == engineHovers_) return;
    engineHovers_ = engineHovers;
    setState();
    if (engineHovers && lastHover_) onPointerEvent(*lastHover_);
  }

  // --- Intake and the serial drain ---

  void onPointerEvent(const ui::PointerEvent& event) {
    queue_.push_back(event);
    if (idle_) ui::unawaited(process());
  }

  ui::Future<void> process() {
    idle_ = false;
    // Before the engine's first frame nothing can be hit: the events wait,
    // and the first one after the frame starts the drain that handles them.
    if (framedViewport()) co_await processInternal();
    idle_ = true;
  }

  ui::Future<void> processInternal() {
    while (!queue_.empty() && mounted()) {
      const ui::PointerEvent event = queue_.front();
      queue_.pop_front();
      // A document being closed takes no more input.
      if (closing(editor())) continue;
      try {
        if (!preHandlePointerEvent(event)) co_await handlePointerEventInternal(event);
      } catch (...) {
        Logger::captureException(std::current_exception(), currentStackTrace());
      }
    }
  }

  // --- Routing ---

  // True when the event was dealt with here.
  bool preHandlePointerEvent(const ui::PointerEvent& event) {
    Editor& ed = editor();
    switch (event.type) {
      case Type::exit:
        lastHover_.reset();
        ed.setHoveringElement(nullptr);
        // The engine lets go of its cursor too, whichever cursor shows now.
        ed.handlePointerEvent(event);
        return true;
      case Type::hover: {
        lastHover_ = event;
        handleHoverEvent(event);
        if (engineFollowsHovers(ed.mode())) ed.handlePointerEvent(event);
        return true;
      }
      case Type::scroll:
        ed.handlePointerEvent(event);
        return true;
      default:
        break;
    }
    if (event.isDown()) engineGesture_ = !hitTest(event);
    if (!engineGesture_) return false;
    ed.handlePointerEvent(event);
    if (event.isUpOrCancel()) {
      engineGesture_ = false;
      if (event.type == Type::up) ui::unawaited(didFinishSendPointerEventsToServer(event));
    }
    return true;
  }

  bool hitTest(const ui::PointerEvent& event) const {
    const Mode& mode = editor().mode();
    // Only these two modes ever ask what lies under the press.
    const bool asks = (mode.isNone() || mode.isAnnotation()) && !mode.activeType();
    std::shared_ptr<PDFElement> under = asks ? editor().getElementAtViewportPosition(event.position) : nullptr;
    return rootLayerTakesGesture(mode, under.get());
  }

  // --- The layer's own gestures: select, insert, drag ---

  ui::Future<void> handlePointerEventInternal(const ui::PointerEvent& event) {
    const bool press = event.isDown();
    if (!press && event.type != Type::move && !event.isUpOrCancel()) co_return;
    PDFViewport* view = framedViewport();
    if (!view) co_return;
    Editor& ed = editor();
    const bool hadSelection = ed.selectedElement() != nullptr;
    const ui::Offset at = view->globalToDocument(event.position);
    if (press) {
      ed.requestFocus();
      // Typing not yet taken by a box being placed is not meant for it any more.
      ed.dropHeldTyping();
    }
    if (erasing(ed.mode())) {
      if (event.buttons & ui::kPrimaryButton) eraseInkAt(at);
      co_return;
    }
    if (press) {
      if (const std::shared_ptr<PDFElement>& selected = ed.selectedElement()) selected->draggableBody();
      std::shared_ptr<PDFElement> under = ed.getElementAtDocumentPosition(at);
      if (isTextMarkupElement(under)) {
        // A drag from a markup selects the text under it: the engine has
        // the gesture, and the release decides whether it was a click.
        lastTextMarkupPress_ = event;
        ed.handlePointerEvent(event);
        engineGesture_ = true;
        co_return;
      }
      co_await ed.select(under);
      if (!mounted()) co_return;
      pressedElement_ = std::move(under);
    }
    if (!pressedElement_) {
      co_await feedInsertSession(event, at, hadSelection);
      if (!press && ed.currentInsertSession() && mounted()) setState();
      co_return;
    }
    dragPressedElement(event);
    if (event.isUpOrCancel()) pressedElement_.reset();
  }

  ui::Future<void> feedInsertSession(const ui::PointerEvent& event, ui::Offset at, bool hadSelection) {
    Editor& ed = editor();
    if (!event.isDown()) {
      if (std::shared_ptr<InsertSession> session = ed.currentInsertSession()) session->push(event);
      co_return;
    }
    PDFPage* page = ed.getPageAtDocumentPosition(at);
    if (!page) co_return;
    co_await ed.select(nullptr);
    if (!mounted()) co_return;
    const ElementTypePtr tool = ed.mode().activeType();
    // Tools draw with the primary button; a secondary press is the menu's.
    if (!tool || !(event.buttons & ui::kPrimaryButton)) co_return;
    std::shared_ptr<InsertSession> made = newInsertSession(*page, tool);
    if (!made) co_return;
    // Refused while the current session had an event moments ago: a quick
    // second press belongs to the element being drawn.
    ed.openNewInsertSession(std::move(made));
    if (std::shared_ptr<InsertSession> session = ed.currentInsertSession()) {
      session->setInsertOnClick(!hadSelection);
      session->push(event);
    }
  }

  static std::shared_ptr<InsertSession> newInsertSession(PDFPage& page, const ElementTypePtr& tool) {
    BucketBase& store = tool == AnnotationTypes::link() ? page.annotations() : page.activeBucket();
    if (auto* contents = dynamic_cast<ContentBucket*>(&store)) return contents->createInsertSession();
    if (auto* annotations = dynamic_cast<AnnotationBucket*>(&store)) return annotations->createInsertSession();
    return nullptr;
  }

  // The eraser takes whole pen strokes, one undo step each, and leaves
  // every other annotation as it is.
  void eraseInkAt(ui::Offset at) {
    PDFPage* page = editor().getPageAtDocumentPosition(at);
    std::shared_ptr<PDFElement> under = page ? page->annotations().getElementAtPointNow(at) : nullptr;
    if (under && under->type() == AnnotationTypes::ink())
      ui::unawaited(under->deleteElement(), "RootLayer.erase");
  }

  // A press on an unselected movable element moves it in the same gesture.
  void dragPressedElement(const ui::PointerEvent& event) {
    Editor& ed = editor();
    const std::shared_ptr<PDFElement>& selected = ed.selectedElement();
    if (!selected) return;
    std::shared_ptr<DraggableArea> body = selected->draggableBody();
    if (!body || body->name() != "move") return;
    // A selection that did not take (another was running) must not drag
    // the pressed element by another element's body.
    if (event.isDown()) {
      if (selected != pressedElement_) return;
      pressedElement_->createDragSession(body);
    }
    if (std::shared_ptr<DragSession> session = ed.currentDragSession()) session->handlePointerEvent(event);
  }

  // After the release of a gesture the engine had: a click on a text markup
  // selects it; text selected across it leaves it unselected.
  ui::Future<void> didFinishSendPointerEventsToServer(ui::PointerEvent release) {
    PDFViewport* view = framedViewport();
    if (!view) co_return;
    Editor& ed = editor();
    std::shared_ptr<PDFElement> under = ed.getElementAtDocumentPosition(view->globalToDocument(release.position));
    if (!isTextMarkupElement(under) || !lastTextMarkupPress_) co_return;
    const ui::Offset moved = release.position - lastTextMarkupPress_->position;
    if (std::abs(moved.dx) <= kMarkupClickTolerance && std::abs(moved.dy) <= kMarkupClickTolerance) {
      co_await ed.select(under);
      ed.clearTextSelection();
      co_return;
    }
    const TextSelectionDetails selection = co_await ed.currentTextSelectionDetails();
    if (!mounted()) co_return;
    if (selection.isEmpty()) co_await ed.select(under);
  }

  void handleHoverEvent(const ui::PointerEvent& event) {
    Editor& ed = editor();
    std::shared_ptr<PDFElement> under = ed.getElementAtViewportPosition(event.position);
    if (under && under == ed.selectedElement()) return;
    ed.setHoveringElement(std::move(under));
  }

  // --- Painting ---

  ui::WidgetRef pointerCatcher() {
    auto feed = [this](const ui::PointerEvent& event) { onPointerEvent(event); };
    return ui::MouseRegion({
        .onEnter = feed,
        .onExit = feed,
        .onHover = feed,
        // The engine shows the I-beam over text and the hand over links,
        // and the editor's cursor names (a handle's resize arrows, a body's
        // move cross) come back through it: the host sets the cursor here.
        // The engine hears no hovers while a tool draws: the arrow then.
        .cursor = engineHovers_ ? ui::MouseCursor::uncontrolled : ui::MouseCursor::basic,
        .child = ui::Listener({
            .onPointerDown = feed,
            .onPointerMove = feed,
            .onPointerUp = feed,
            .onPointerCancel = feed,
            .onPointerSignal = feed,
            .behavior = ui::HitTestBehavior::opaque,
            .child = ui::SizedBox::expand(),
        }),
    });
  }

  // The selected element whose areas are on screen; none otherwise.
  std::shared_ptr<PDFElement> elementWithAreas() const {
    const std::shared_ptr<PDFElement>& selected = editor().selectedElement();
    if (!selected || !selected->storeAlive() || !selected->draggableAreasEnabled() || !framedViewport()) return nullptr;
    return selected;
  }

  ui::WidgetRef dashedBody(ui::BuildContext& context) {
    std::shared_ptr<PDFElement> selected = elementWithAreas();
    std::shared_ptr<DraggableArea> body = selected ? selected->draggableBody() : nullptr;
    if (!body || body->style() != DraggableAreaStyle::dashedRectangleBox) return nullptr;
    return placed(body->screenRect(), ui::IgnorePointer({.child = ui::CustomPaint({
                                                             .painter = std::make_shared<DashPainter>(DashPainter::Args{
                                                                 .strokeWidth = 1,
                                                                 .dashPattern = {4, 4},
                                                                 .color = ui::Theme::of(context).toggleableActiveColor(),
                                                                 .borderType = BorderType::Rect,
                                                                 .strokeCap = ui::StrokeCap::butt,
                                                             }),
                                                         })}));
  }

  ui::Widgets draggableAreas() {
    ui::Widgets placedAreas;
    std::shared_ptr<PDFElement> selected = elementWithAreas();
    if (!selected) return placedAreas;
    std::vector<std::shared_ptr<DraggableArea>> areas;
    if (std::shared_ptr<DraggableArea> body = selected->draggableBody()) areas.push_back(std::move(body));
    for (const std::shared_ptr<DraggableArea>& handle : selected->draggableHandles()) areas.push_back(handle);
    std::weak_ptr<PDFElement> owner = selected;
    for (std::shared_ptr<DraggableArea>& area : areas) {
      const std::string name = area->name();
      const ui::Rect rect = area->screenRect();
      placedAreas.push_back(placed(rect,
                                   DraggableAreaWidget({
                                       .area = std::move(area),
                                       .editor = &editor(),
                                       .sessionMaker = [owner](std::shared_ptr<DraggableArea> pressed) {
                                         std::shared_ptr<PDFElement> element = owner.lock();
                                         return element ? element->createDragSession(std::move(pressed)) : nullptr;
                                       },
                                   }),
                                   ui::ValueKey("DraggableArea-" + name)));
    }
    return placedAreas;
  }

  ui::WidgetRef insertPlaceholder() {
    auto* session = dynamic_cast<ContentInsertSession*>(editor().currentInsertSession().get());
    if (!session || !framedViewport()) return nullptr;
    ui::WidgetRef placeholder = session->placeholder();
    if (!placeholder) return nullptr;
    return placed(session->placeholderScreenRect(), ui::IgnorePointer({.child = std::move(placeholder)}));
  }

  // Drawn for every hovering element.
  ui::WidgetRef hoverOutline(ui::BuildContext& context) {
    const std::shared_ptr<PDFElement>& hovering = editor().hoveringElement().value();
    PDFViewport* view = framedViewport();
    if (!hovering || !view || !hovering->storeAlive()) return nullptr;
    const ui::Rect rect = view->documentToViewportRect(hovering->documentRect()).inflate(kHoverOutlineMargin);
    const ui::BorderSide side{.color = ThemeEx::of(context).textColor, .width = 1};
    return placed(rect, ui::IgnorePointer({.child = ui::DecoratedBox({
                                               .decoration = ui::BoxDecoration{.border = ui::Border::all(side)},
                                           })}));
  }

  std::deque<ui::PointerEvent> queue_;
  bool idle_ = true;
  // The current gesture is the engine's, from its press to its release.
  bool engineGesture_ = false;
  std::shared_ptr<PDFElement> pressedElement_;
  std::optional<ui::PointerEvent> lastTextMarkupPress_;
  ui::ListenerId hoverListener_{};
  std::vector<std::pair<ui::Listenable*, ui::ListenerId>> modeListeners_;
  bool engineHovers_ = true;
  // Where the pointer rests over the view; none once it left.
  std::optional<ui::PointerEvent> lastHover_;
};

}  // namespace

bool rootLayerTakesGesture(const Mode& mode, const PDFElement* elementUnderPress) {
  if (!mode.isNone() && !mode.isAnnotation()) return true;
  if (!mode.activeType()) return elementUnderPress != nullptr;
  return true;
}

std::unique_ptr<ui::StateBase> DocumentScrollViewRootLayer::createState() const {
  return std::make_unique<RootLayerState>();
}

}  // namespace folivra
