/*
 * Runs a free text annotation as a live text field. loadProps() builds the controller from the
 * record; from then on the controller holds text, style and box, and each change it reports sets
 * changed_, refits the box and commits the rectangle. Text and style reach the document through
 * submit(), which does nothing unless changed_ is set. While an unchanged field has the focus, a
 * box fitted to the text may be shown, with the document's own kept in storedRect_. Coroutines
 * hold a shared pointer to the annotation across waits and check deleted() and storeAlive() again
 * before touching its props.
 */
#include "pdf/src/annotation/annotation_text.h"

#include <algorithm>
#include <utility>

#include "base/src/geometry_json.h"
#include "base/src/text_util.h"
#include "controls/measure.h"
#include "controls/text_editing_history.h"
#include "pdf/src/annotation/annotation_prefs.h"
#include "pdf/src/annotation/free_text_format.h"
#include "pdf/src/drag_session.h"
#include "pdf/src/editor.h"
#include "pdf/src/face_manager.h"
#include "pdf/src/insert_session.h"
#include "pdf/src/page.h"
#include "pdf/src/para/new_para_props.h"
#include "pdf/src/viewport.h"
#include "ui/foundation/utf.h"
#include "ui/painting/text_painter.h"
#include "ui/services/text_editing_operations.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/default_text_editing_shortcuts.h"
#include "ui/widgets/overlay.h"
#include "ui/widgets/text_field.h"
#include "window.h"

namespace folivra {

using nlohmann::json;

namespace {

constexpr const char* kDefaultFace = "Helvetica";
constexpr double kDefaultSize = 14;

std::string trimmed(const std::string& text) {
  // The parameter is unsigned because std::isspace is undefined for negative values, which the
  // bytes of non-ASCII UTF-8 text can be as plain char.
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto first = std::find_if_not(text.begin(), text.end(), blank);
  auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  // In an all-blank text the forward search stops at the end and the backward one at the
  // beginning, so first is not below last and the result is empty.
  return first < last ? std::string(first, last) : std::string();
}

}  // namespace

// The text bar's view of the free text: the controller's style.
class AnnotationText::Storage : public TextStorage {
 public:
  explicit Storage(AnnotationText& owner) : owner_(owner) {
    listener_ = owner_.controller().additionalValue().addListener([this] { notifyListeners(); });
  }
  // Reaches the controller through the owner, so the storage has to be destroyed while the owner's
  // controller still exists.
  ~Storage() override { owner_.controller().additionalValue().removeListener(listener_); }

  // The free text's own controller holds its text from the start.
  bool inited() const override { return true; }

  std::string fontFamily() const override { return owner_.controller().fontFamily().value_or(kDefaultFace); }
  void setFontFamily(const std::string& family) override { owner_.controller().setFontFamily(family); }
  double fontSize() const override { return owner_.controller().fontSize(); }
  void setFontSize(double size) override { owner_.controller().setFontSize(size); }
  ui::Color color() const override { return owner_.controller().color(); }
  void setColor(ui::Color color) override { owner_.controller().setColor(color); }
  ui::TextAlign align() const override { return owner_.controller().align(); }
  void setAlign(ui::TextAlign align) override { owner_.controller().setAlign(align); }
  ui::FocusNode& focusNode() override { return owner_.focusNode(); }

 private:
  AnnotationText& owner_;
  ui::ListenerId listener_{};
};

// Returned by reference, so the source of the overlay can be replaced. Without a window or root
// context it gives null, and measureTextFieldSize() then measures with a TextPainter.
std::function<ui::OverlayState*()>& AnnotationText::measuringOverlay() {
  static std::function<ui::OverlayState*()> overlay = []() -> ui::OverlayState* {
    ApplicationWindow* window = ApplicationWindow::instanceOrNull();
    ui::BuildContext* root = window ? window->rootContext() : nullptr;
    return root ? ui::Overlay::of(*root, true) : nullptr;
  };
  return overlay;
}

AnnotationText::AnnotationText(ElementTypePtr type, AnnotationBucket& bucket, json props)
    : Annotation(std::move(type), bucket, std::move(props)), focusNode_(std::make_unique<ui::FocusNode>()) {
  // Creates the controller, which the Storage constructor below already listens to, so it has to
  // come first.
  loadProps();
  textStorage_ = std::make_unique<Storage>(*this);
  // The focus node's callbacks capture a bare this and test lifetime_ before using it, so a call
  // that arrives after the annotation has gone does nothing.
  focusNode_->onKeyEvent = [alive = std::weak_ptr<int>(lifetime_), this](ui::FocusNode&, const ui::KeyEvent& event) {
    return alive.expired() ? ui::KeyEventResult::ignored : onKeyEvent(event);
  };
  focusNode_->addListener([alive = std::weak_ptr<int>(lifetime_), this] {
    if (!alive.expired() && focusNode_->hasFocus())
      ui::unawaited(fitBoxOnScreen(), "AnnotationText.fitBoxOnScreen");
  });
}

AnnotationText::~AnnotationText() = default;

TextStorage& AnnotationText::textStorage() { return *textStorage_; }

json AnnotationText::buildDefaultProps() {
  const AnnotationPrefs& prefs = annotationPrefs();
  const ElementType& kind = *AnnotationTypes::text();
  const json color = prefs.getValue(kind, "C");
  const ui::Color argb(color.is_number_integer() ? color.get<std::uint32_t>() : AnnotationPrefs::kRed);
  TextAttributePtr text = TextAttribute::fromJSON(prefs.getValue(kind, "@textMetrics"));
  return json{{"DS", free_text_format::buildDefaultStyle(text->face(), text->fontSize(), argb)},
              {"Q", free_text_format::alignmentCode(text->align())}};
}

void AnnotationText::loadProps() {
  const ui::TextAlign align = free_text_format::alignmentFromCode(props().value("Q", json()));

  // The first form the record has that reads; a form that does not read is
  // reported and the next one is tried.
  std::optional<FreeTextStyle> style;
  // Once a form has been read, the later ones are not looked at. With an unreadable "DA" and a
  // good "DS", the first is logged and the second supplies the style; a missing key is passed over
  // without a log entry.
  auto tryForm = [&](const char* key, auto parse) {
    if (style) return;
    const auto found = props().find(key);
    if (found == props().end()) return;
    style = parse(*found);
    if (!style) logError(std::string("unreadable ") + key + " of " + logText() + ": " + found->dump());
  };
  auto asText = [](auto parser) {
    return [parser](const json& value) -> std::optional<FreeTextStyle> {
      // A value that is no string counts as unreadable and is reported by tryForm, where
      // get<std::string>() would throw.
      if (!value.is_string()) return std::nullopt;
      return parser(value.get<std::string>());
    };
  };
  tryForm("DA", asText(free_text_format::parseDefaultAppearance));
  tryForm("DS", asText(free_text_format::parseDefaultStyle));
  tryForm("RC", asText(free_text_format::parseRichText));
  tryForm("@textState", free_text_format::parseTextState);
  const FreeTextStyle loaded = style.value_or(FreeTextStyle{});

  AdditionalTextEditingValue value;
  value.rect = rect();
  value.align = align;
  // Gaps in the chosen form are filled from the defaults, not from the next form: a "DA" that
  // yields only a size gives Helvetica in red at that size, whatever "DS" says.
  value.fontFamily = loaded.face.value_or(kDefaultFace);
  value.fontSize = loaded.size.value_or(kDefaultSize);
  value.color = loaded.color.value_or(ui::Color(AnnotationPrefs::kRed));
  const json contents = props().value("Contents", json());
  controller_ = std::make_shared<AdvancedTextEditingController>(
      std::move(value),
      [alive = std::weak_ptr<int>(lifetime_), this] {
        if (!alive.expired()) onControllerChanged();
      },
      contents.is_string() ? contents.get<std::string>() : std::string());
}

void AnnotationText::onControllerChanged() {
  // Set before the layout starts waiting, because fitBoxOnScreen() tests it after its own wait and
  // leaves the box to this path.
  changed_ = true;
  ui::unawaited(applyControllerChange(), "AnnotationText.onControllerChanged");
}

ui::Future<void> AnnotationText::applyControllerChange() {
  auto self = std::static_pointer_cast<AnnotationText>(shared_from_this());
  co_await layout();
  if (deleted() || !storeAlive()) co_return;
  // A box only shown fitted is not the document's: the document's goes back
  // first, so that the fitted one is sent even when it is the same.
  if (std::optional<ui::Rect> stored = std::exchange(storedRect_, std::nullopt))
    updateLocal(json{{"rect", rectToJson(*stored)}});
  // The layout above has put the fitted height into the controller's box; this sends that box on
  // as the annotation's rectangle.
  co_await setRect(controller_->rect());
  notifyListeners();
}

ui::Future<void> AnnotationText::fitBoxOnScreen() {
  auto self = shared_from_this();
  co_await layout();
  // A change meanwhile fits and sends the box itself; a field left meanwhile
  // shows the document's box again.
  if (deleted() || !storeAlive() || changed_ || !focusNode_->hasFocus()) co_return;
  const ui::Rect fitted = controller_->rect();
  if (fitted != rect()) {
    // Only the first box is kept. On a second fit rect() is already a fitted one, and saving it
    // would lose the document's.
    if (!storedRect_) storedRect_ = rect();
    onNativeRectUpdated(fitted);
  }
  notifyListeners();
}

// Is 1.0 until the viewport has a first frame, matching textFieldContainerRect(), which then
// returns unscaled units. Measured sizes are divided by this to get document units.
double AnnotationText::zoom() const {
  auto* viewport = dynamic_cast<PDFViewport*>(editor().viewport());
  return viewport && viewport->didReceiveFirstFrame() ? viewport->frame().zoom : 1.0;
}

// Gives the box the height its text needs at the present width. The field is measured in view
// units: a height of 60 at zoom 2 makes a box 30 high. Position and width are kept unless the box
// has to be shifted onto the page.
ui::Future<void> AnnotationText::layout() {
  if (controller_->isMoving) co_return;
  auto self = shared_from_this();
  const ui::Size size = co_await measureTextFieldSize();
  // Tested again because a move can begin during the measurement. The box is read only after the
  // wait for the same reason: it may have changed meanwhile.
  if (controller_->isMoving) co_return;
  const ui::Rect& box = controller_->rect();
  controller_->setLayoutRect(
      keptOnPage(ui::Rect::fromLTWH(box.left, box.top, box.width(), size.height / zoom())));
}

// Shifts a box left or up when it runs past the paper, never right or down. On paper from 0 to
// 600, a box from 500 to 650 moves by -50 to end at 600. One from 100 to 800 is too wide, so it
// moves by -100 and stops with its left edge on the paper's.
ui::Rect AnnotationText::keptOnPage(const ui::Rect& box) const {
  const ui::Rect paper = page().paperRect();
  return box.shift({std::min(0.0, std::max(paper.right - box.right, paper.left - box.left)),
                    std::min(0.0, std::max(paper.bottom - box.bottom, paper.top - box.top))});
}

ui::TextStyle AnnotationText::style() const {
  // The face that is written to the file, so that the box is measured, and
  // the text wrapped, as other readers will draw it. Until the face list
  // has loaded only the name is known.
  const std::string face = controller_->fontFamily().value_or(kDefaultFace);
  FaceManager& faces = FaceManager::instance();
  ui::TextStyle style = faces.isLoaded() ? faces.findFace(face)->textStyle() : ui::TextStyle{.fontFamily = face};
  style.fontSize = fontSizeZoomed();
  style.color = controller_->color();
  style.height = 1.0;
  return style;
}

// Goes from points to document units to view units. Whatever is measured with this size is in view
// units too.
double AnnotationText::fontSizeZoomed() const { return controller_->fontSize() * kUnitsPerPoint * zoom(); }

ui::Rect AnnotationText::textFieldContainerRect() const {
  auto* viewport = dynamic_cast<PDFViewport*>(editor().viewport());
  // The controller's box is relative to the page; adding the page's corner gives the document
  // coordinates the viewport converts.
  const ui::Rect box = controller_->rect().shift(page().rect().topLeft());
  const ui::Rect view = viewport && viewport->didReceiveFirstFrame() ? viewport->documentToViewportRect(box) : box;
  // Eight view units wider than the box: one from 100 to 500 gives a width of 408. Measuring and
  // paragraphMetrics() take their width from here, so both wrap the text at the same place.
  return ui::Rect::fromLTRB(view.left, view.top, view.right + 8, view.bottom);
}

// The offscreen copy shares controller, style and insets with the visible field so that its size
// agrees, but has neither the annotation's focus node nor the history wrapper, so measuring does
// not involve them.
ui::WidgetRef AnnotationText::buildTextField(bool offscreen) {
  ui::WidgetRef field = ui::TextField({
      .controller = controller_,
      .focusNode = offscreen ? nullptr : focusNode_.get(),
      .style = style(),
      .dense = true,
      .border = false,
      .contentPadding = kInsets,
      .textAlign = controller_->align(),
      .maxLines = std::nullopt,
      .cursorColor = controller_->color(),
  });
  if (!offscreen) {
    std::weak_ptr<AdvancedTextEditingController> weak = controller_;
    field = buildAdvancedTextEditingHitoryWidget(std::move(field), controller_,
                                                 [weak](const ui::TextEditingValue& value) {
                                                   if (auto controller = weak.lock()) controller->setValue(value);
                                                 });
  }
  return ui::DefaultTextEditingShortcuts({.child = std::move(field)});
}

ui::Future<ui::Size> AnnotationText::measureTextFieldSize() {
  const double width = textFieldContainerRect().width();
  if (ui::OverlayState* overlay = measuringOverlay() ? measuringOverlay()() : nullptr) {
    return measureSize(*overlay, ui::SizedBox({.width = width, .child = buildTextField(true)}));
  }
  // No screen to measure on: the field's height is its laid-out text and
  // its inner margins.
  ui::TextPainter painter(ui::TextSpan{.text = controller_->text(), .style = style()},
                          {.textAlign = controller_->align()});
  painter.layout(width, width);
  // An empty text still gets the height of one line.
  const double height = std::max(painter.height(), painter.preferredLineHeight()) + kInsets.vertical();
  return ui::Future<ui::Size>::fromValue(ui::Size{width, height});
}

// Fits a new box to its text, keeping its width and vertical centre. A box from 100 to 108 has its
// centre at 104; a measured height of 40 at zoom 2 is 20 units, giving 94 to 114 before
// keptOnPage(). The dragging flag covers the wait and has to be cleared on both ways out.
ui::Future<void> AnnotationText::initRectForNewAnnotation() {
  auto self = shared_from_this();
  controller_->setDragging(true);
  const ui::Size size = co_await measureTextFieldSize();
  if (deleted() || !storeAlive()) {
    controller_->setDragging(false);
    co_return;
  }
  const ui::Rect box = rect();
  const double cy = box.center().dy;
  const double h = size.height / zoom();
  const ui::Rect fitted = keptOnPage(ui::Rect::fromLTRB(box.left, cy - h / 2, box.right, cy + h / 2));
  controller_->setRect(fitted);
  co_await setRect(fitted);
  controller_->setDragging(false);
}

void AnnotationText::onDragStart(DragSession& session) {
  controller_->setDragging(true);
  // Holds layout() off while the whole box moves. Side handles leave it unset, since a new width
  // wraps the text anew and needs a new height.
  if (session.area().name() == draggableBodyName()) controller_->isMoving = true;
}

void AnnotationText::onDragUpdate(DragSession& session) { applyRectDelta(session); }

void AnnotationText::onDragEnd(DragSession& session) {
  // The last position once more while recording again, so that the whole
  // drag becomes one step of the field's history.
  if (session.dragged()) applyRectDelta(session);
  controller_->setDragging(false);
  controller_->isMoving = false;
}

// Dragging the body takes the session's rectangle whole. A side handle takes only its own edge, so
// top, bottom and the opposite side stay as the controller has them. Any other handle name changes
// nothing.
void AnnotationText::applyRectDelta(DragSession& session) {
  const std::string& name = session.area().name();
  ui::Rect box = controller_->rect();
  if (name == draggableBodyName()) {
    box = session.rect();
  } else if (name == "left") {
    // The page's edges stop the handles: the text would run past them.
    box.left = std::max(session.rect().left, page().paperRect().left);
  } else if (name == "right") {
    box.right = std::min(session.rect().right, page().paperRect().right);
  } else {
    return;
  }
  controller_->setRect(box);
}

ui::Future<void> AnnotationText::onWillInsertByUser(ui::Offset start, ui::Offset current) {
  auto self = shared_from_this();
  std::unique_ptr<AttributeSet> defaults = annotationPrefs().getAttributes(AnnotationTypes::text());
  json paraProps = co_await getDefaultPropsForNewPara(editor(), *defaults);
  if (deleted() || !storeAlive()) co_return;
  updateLocal(paraProps);
  // Applied after the defaults, so the drawn rectangle wins over one they might hold.
  updateLocal(json{{"rect", rectToJson(spannedRect(start, current))}});
}

ui::Future<void> AnnotationText::fitMadeText() {
  auto self = shared_from_this();
  co_await initRectForNewAnnotation();
  if (deleted() || !storeAlive()) co_return;
  // Without this, submit() would return at once for a text nobody has typed in, and its contents
  // and style would not be written.
  changed_ = true;
  co_await submit();
}

void AnnotationText::onStartEdit() { focusNode_->requestFocus(); }

void AnnotationText::typeIn(const std::string& typed) {
  if (typed.empty()) return;
  ui::TextEditingValue value = controller_->value();
  // A value without a valid selection has no place to insert at, so the typed text goes to the
  // end.
  if (!value.isSelectionWithinText())
    value.selection = ui::TextSelection::collapsed(static_cast<int>(value.text.size()));
  controller_->setValue(ui::insertText(value, ui::utf8ToUtf16(typed)));
}

ui::Future<void> AnnotationText::onEndEdit() {
  auto self = shared_from_this();
  focusNode_->unfocus();
  // Text of blanks alone, such as two spaces and a line break, counts as empty and removes the
  // annotation.
  if (!deleted() && trimmed(controller_->text()).empty()) co_await deleteElement();
}

void AnnotationText::onUnselected() {
  focusNode_->unfocus();
  // The field stays on the page showing the text, and draws a selection
  // whether it has the focus or not: what was selected would stay marked.
  controller_->setSelection(ui::TextSelection::collapsed(static_cast<int>(controller_->value().text.size())));
  // Left unchanged: the box is again the one the document holds.
  if (!changed_ && storedRect_) onNativeRectUpdated(*std::exchange(storedRect_, std::nullopt));
  ui::unawaited(submit(), "AnnotationText.submit");
}

bool AnnotationText::handleUndo() {
  if (!controller_->canUndo()) return false;
  controller_->undo();
  return true;
}

bool AnnotationText::handleRedo() {
  if (!controller_->canUndo()) return false;
  controller_->redo();
  return true;
}

ui::KeyEventResult AnnotationText::onKeyEvent(const ui::KeyEvent& event) {
  // Only the press of Escape is taken; its release and all other keys are reported as ignored.
  if (event.type != ui::KeyEventType::down || event.logicalKey != ui::LogicalKeyboardKey::escape)
    return ui::KeyEventResult::ignored;
  ui::unawaited(editor().select(nullptr), "AnnotationText.escape");
  return ui::KeyEventResult::handled;
}

// Describes the laid-out text for "@paragraph": one code and one rectangle per UTF-16 unit, in
// points. It uses the same style and width as the measurement, so the lines break where the box
// was fitted for them.
json AnnotationText::paragraphMetrics() {
  const std::string text = controller_->text();
  const std::u16string units = ui::utf8ToUtf16(text);
  const double width = textFieldContainerRect().width();
  ui::TextPainter painter(ui::TextSpan{.text = text, .style = style()}, {.textAlign = controller_->align()});
  painter.layout(width, width);
  controller_->setLayoutHeight(controller_->rect().height() + kInsets.bottom);

  // View units per point, for the painter's results. The box height is in document units, free of
  // zoom, and is therefore divided by kUnitsPerPoint alone.
  const double e = zoom() * kUnitsPerPoint;
  const double boxHeight = controller_->rect().height();
  const std::vector<ui::LineMetrics> lines = painter.computeLineMetrics();
  json unicodes = json::array();
  json rects = json::array();
  for (int d = 0; d < static_cast<int>(units.size()); ++d) {
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [d](const ui::LineMetrics& l) { return l.start <= d && d < l.end; });
    // A unit with no line or no box is left out of both arrays, so that entry n of "rects" still
    // belongs to entry n of "unicodes".
    if (line == lines.end()) continue;
    const std::vector<ui::Rect> boxes = painter.getBoxesForRange(d, d + 1);
    if (boxes.empty()) continue;
    const ui::Rect& glyph = boxes.front();
    // The vertical value counts upwards from the bottom of the box to the baseline: in a box 40
    // points high, a baseline 12 points below the top gives 28, less the top inset.
    rects.push_back(json::array({glyph.left / e, boxHeight / kUnitsPerPoint - line->baseline / e - kInsets.top,
                                 glyph.width() / e, glyph.height() / e}));
    unicodes.push_back(static_cast<int>(units[d]));
  }
  return json{{"unicodes", std::move(unicodes)},
              {"rects", std::move(rects)},
              {"faceName", controller_->fontFamily().value_or(kDefaultFace)},
              {"fontSize", controller_->fontSize()},
              {"color", controller_->color().value}};
}

ui::Future<void> AnnotationText::submit() {
  if (deleted() || !changed_) co_return;
  auto self = shared_from_this();
  // Cleared before the commit is awaited, so that an edit made meanwhile sets it again and the
  // next submit() sends it.
  changed_ = false;
  const std::string text = controller_->text();
  const std::string face = controller_->fontFamily().value_or(kDefaultFace);
  const double size = controller_->fontSize();
  const ui::Color color = controller_->color();
  // "DA", "DS" and "RC" are written from the same face, size and colour, because loadProps() takes
  // the first of them that reads; a stale one could bring back an old style.
  json delta{{"Contents", text},
             {"DA", free_text_format::buildDefaultAppearance(face, size, color)},
             {"DS", free_text_format::buildDefaultStyle(face, size, color)},
             {"RC", free_text_format::buildRichText(text, face, size, color)},
             {"Q", free_text_format::alignmentCode(controller_->align())},
             {"@paragraph", paragraphMetrics()}};
  co_await updateAndCommit(std::move(delta));
}

std::string AnnotationText::logText() const { return Annotation::logText() + " ( AnnotationText )"; }

}  // namespace folivra
