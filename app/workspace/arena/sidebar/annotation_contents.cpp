/*
 * Shows a document's annotations as a scrolling list under page headings and carries out the
 * commands on them: select, copy, delete, export and stepping with the arrow keys. The provider
 * supplies one flat sequence whose items are either a page or an annotation, and rows, scrolling
 * and keys all work on indexes into it. The selection is not stored here: a click or key asks the
 * editor to select, and the editor's selection counter calls back to redraw and scroll. Menus and
 * the export are coroutines that may outlast the panel, so they watch lifetime_ through a weak
 * pointer before using the state again after a wait.
 */
#include "workspace/arena/sidebar/annotation_contents.h"

#include <algorithm>
#include <any>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/intents.h"
#include "base/src/svg_icon.h"
#include "base/src/text_util.h"
#include "controls/buttons.h"
#include "controls/container_views/theatre_slot.h"
#include "controls/dialog.h"
#include "l10n/app_localizations.h"
#include "native_menu_data.h"
#include "pdf/src/annotation/annotation.h"
#include "pdf/src/annotation/annotation_io.h"
#include "pdf/src/annotation/annotation_text_markup.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/element_type.h"
#include "pdf/src/page.h"
#include "pdf/src/uri.h"
#include "pdf/src/viewport.h"
#include "positioned_list/item_positions_listener.h"
#include "positioned_list/scrollable_positioned_list.h"
#include "theme.h"
#include "trace/tracer.h"
#include "ui/animation/curves.h"
#include "ui/foundation/timer.h"
#include "ui/services/logical_keyboard_key.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/material/progress_indicator.h"
#include "ui/widgets/builders.h"
#include "ui/widgets/flex_widgets.h"
#include "ui/widgets/text.h"
#include "window.h"
#include "workspace/arena/sidebar/annotation_provider.h"

namespace folivra {

namespace {

// Picks the card layout: true gives the text card, false the one with icon and label. Note and
// text are matched by the address of their type object, so a copy of a type would not be
// recognised.
bool isTextKind(const ElementType& kind) {
  return AnnotationType::isTextMarkup(kind) || &kind == AnnotationTypes::note().get() ||
         &kind == AnnotationTypes::text().get();
}

// A "C" property that is missing or not an integer gives grey. value() returns a temporary here,
// which the const reference keeps alive to the end of the function.
ui::Color annotationColor(const Annotation& annotation) {
  const nlohmann::json& color = annotation.props().value("C", nlohmann::json());
  if (!color.is_number_integer() && !color.is_number_unsigned()) return ui::Color(0xFF9E9E9E);
  const auto value = static_cast<std::uint32_t>(color.get<std::uint64_t>());
  // A zero top byte is taken as a colour without alpha and made opaque: 0x00FF0000 becomes
  // 0xFFFF0000, while 0x80FF0000 keeps its alpha.
  return ui::Color(value >> 24 == 0 ? value | 0xFF000000u : value);
}

// The export's formats, each item's intent name naming its format.
std::shared_ptr<const NativeMenuData> exportFormatMenu() {
  // The chosen name travels on as the format string to formatExtentsion() and
  // AnnotationIO::exportTo(), so a name changed here has to be known to both.
  return std::make_shared<NativeMenuData>(
      "", std::vector<NativeMenuItemData>{{.label = "HTML", .intentName = "html"},
                                          {.label = "Markdown", .intentName = "markdown"},
                                          {.label = "Text", .intentName = "text"}});
}

// The body of the export's progress dialog; it hands out the closer of
// its own route so that the export can take it away.
class ExportProgress : public ui::StatelessWidget {
 public:
  explicit ExportProgress(std::shared_ptr<std::function<void()>> close)
      : StatelessWidget({}), close_(std::move(close)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override {
    // The closer belongs to the dialog's own context, which exists only once the dialog is built;
    // until then the shared function is empty and callers must test it.
    auto closer = dialogCloser(context);
    *close_ = [closer] { closer(std::any()); };
    return ui::Center({.child = ui::SizedBox({.width = 40, .height = 40, .child = ui::CircularProgressIndicator({})})});
  }

 private:
  std::shared_ptr<std::function<void()>> close_;
};

class AnnotationContentsState : public SidebarState<AnnotationContents> {
 public:
  void initState() override {
    SidebarState::initState();
    selectionListener_ = editor().selectionCounter().addListener([this] { onSelectedElementChanged(); });
    provider_ = std::make_unique<AnnotationProvider>(editor());
    // The first sync runs before the listener is added, so a notification it sends cannot reach
    // setState() while the state is still being initialised.
    provider_->sync();
    providerListener_ = provider_->addListener([this] { rebuild(); });
    // Following the document's page has to wait: scrollTo() drops a request while the list is not
    // yet attached to its scroller, so a call made right here would be lost.
    firstFollow_ = ui::Timer(AnnotationContents::kFirstFollowDelay, [this] { ensureMostVisiblePageIsDisplayed(); });
  }

  // The listeners and timers capture a bare `this`, so they have to be detached and cancelled
  // here, before the state goes away.
  void dispose() override {
    editor().selectionCounter().removeListener(selectionListener_);
    provider_->removeListener(providerListener_);
    provider_->dispose();
    firstFollow_.cancel();
    clickTimer_.cancel();
    SidebarState::dispose();
  }

  ui::WidgetRef build(ui::BuildContext& context) override {
    return ui::FocusScope({
        .node = &focusNode(),
        .autofocus = true,
        .onKeyEvent = [this](ui::FocusNode&, const ui::KeyEvent& event) { return onKeyEvent(event); },
        .debugLabel = focusNode().debugLabel(),
        .child = ui::Column({
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {ui::Expanded({.child = listView()}), toolbar(context)},
        }),
    });
  }

 protected:
  void showDocumentPosition() override { ensureMostVisiblePageIsDisplayed(); }

 private:
  Editor& editor() const { return workspace().editor(); }
  const std::vector<AnnotationProvider::Item>& items() const { return provider_->items(); }
  // Null both when nothing is selected and when the selected element is not an annotation; either
  // way no card is marked and the toolbar's delete and copy are off.
  std::shared_ptr<Annotation> selected() const {
    return std::dynamic_pointer_cast<Annotation>(editor().selectedElement());
  }
  // Answers -1 without a selected annotation. The callers build on that: scrolling ignores it,
  // arrow down starts from the top and arrow up does nothing.
  int selectedIndex() const {
    auto annotation = selected();
    return annotation ? provider_->getItemIndex(*annotation) : -1;
  }
  // Null means either an index outside the list or a page heading. The arrow keys use this to step
  // over headings, and a card uses it to find out whether it is the last of its page.
  std::shared_ptr<Annotation> annotationAt(int index) const {
    if (index < 0 || index >= static_cast<int>(items().size())) return nullptr;
    const auto* held = std::get_if<std::shared_ptr<Annotation>>(&items()[static_cast<std::size_t>(index)]);
    return held ? *held : nullptr;
  }

  void rebuild() {
    if (mounted()) setState();
  }

  // Edges are fractions of the visible height, 0 at the top and 1 at the bottom, and both must lie
  // inside. A row from 0.9 to 1.05 is cut off below and counts as out of view, and so does a row
  // taller than the list.
  bool inView(int index) const {
    for (const ItemPosition& position : positions_->itemPositions().value()) {
      if (position.index == index && position.itemLeadingEdge >= 0 && position.itemTrailingEdge <= 1) return true;
    }
    return false;
  }

  // Leaves the list still when the row is already fully visible, so clicking a card in view does
  // not make it move. A negative index, meaning no such row, is ignored too.
  void scrollTo(int index, ui::Duration time) {
    if (index < 0 || inView(index) || !scroller_.isAttached()) return;
    ui::unawaited(scroller_.scrollTo(index, time, ui::Curves::linear), "Annotations");
  }

  ui::WidgetRef listView() {
    // The list reports its visible rows into positions_, which inView() reads, and takes its
    // scroll orders from scroller_.
    return ScrollablePositionedList({
        .itemCount = static_cast<int>(items().size()),
        .itemBuilder = [this](ui::BuildContext& context, int index) { return item(context, index); },
        .itemScrollController = &scroller_,
        .itemPositionsNotifier = positions_.get(),
        .storageKey = "Annotations",
    });
  }

  ui::WidgetRef item(ui::BuildContext& context, int index) {
    if (index < 0 || index >= static_cast<int>(items().size())) return ui::SizedBox::shrink();
    if (const auto* page = std::get_if<std::shared_ptr<PDFPage>>(&items()[static_cast<std::size_t>(index)])) {
      return pageHeader(context, **page, index == 0);
    }
    return annotationCard(context, index);
  }

  ui::WidgetRef pageHeader(ui::BuildContext& context, const PDFPage& page, bool first) {
    const Document::PageList& pages = editor().document().pages();
    // The page is found by identity, and its number is its place in the document plus one: offset
    // 4 is shown as 5. It is not the heading's place in this list.
    const auto found = std::find_if(pages.begin(), pages.end(), [&](const auto& p) { return p.get() == &page; });
    const AppLocalizations& texts = AppLocalizations::of(context);
    const std::string label = upperCase(texts.page(), texts.localeName()) + " " + std::to_string(found - pages.begin() + 1);
    return ui::Padding({
        .padding = ui::EdgeInsets{12, first ? 8.0 : 20.0, 12, 6},
        .child = ui::Text(label, {.style = {.fontSize = 12}}),
    });
  }

  ui::WidgetRef annotationCard(ui::BuildContext& context, int index) {
    // Dereferenced without a check: item() has already tested the index and ruled out a page
    // before it calls this.
    const std::shared_ptr<Annotation> annotation = annotationAt(index);
    const ElementType& kind = *annotation->type();
    const bool isSelected = annotation == selected();
    const std::string label = upperCase(kind.label, AppLocalizations::of(context).localeName());
    const ui::Color color = annotationColor(*annotation);
    // Left empty for an unselected card so that the texts inherit the theme's colour; only the
    // white used on the selection's fill is set explicitly.
    std::optional<ui::Color> textColor;
    if (isSelected) textColor = ui::Colors::white;
    ui::Widgets rows;
    if (isTextKind(kind)) {
      rows.push_back(ui::Align({
          .alignment = ui::Alignment::centerRight(),
          .child = ui::Container({
              .padding = ui::EdgeInsets::symmetric(4, 1),
              .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = textColor.value_or(ui::Colors::grey), .width = 0.5}),
                                              .borderRadius = ui::BorderRadius::circular(3)},
              .child = ui::Text(label, {.style = {.color = textColor, .fontSize = 9}}),
          }),
      }));
      rows.push_back(ui::SizedBox({.height = 4}));
      // The bar in the annotation's colour runs down the text's left side.
      rows.push_back(ui::Container({
          .padding = ui::EdgeInsets{8, 0, 0, 0},
          .decoration = ui::BoxDecoration{.border = ui::Border{.left = ui::BorderSide{.color = color, .width = 6}}},
          .child = cardText(*annotation, color, textColor),
      }));
    } else {
      rows.push_back(ui::Row({.children = {
          SVGIcon({.name = kind.icon, .color = color, .size = 16}),
          ui::SizedBox({.width = 6}),
          ui::Text(label, {.style = {.color = textColor, .fontSize = 12}}),
      }}));
    }
    const std::optional<LocalDateTime> date = annotation->dateTime();
    std::optional<ui::Color> footerColor;
    if (isSelected) footerColor = ui::Colors::white.withOpacity(0.5);
    rows.push_back(ui::SizedBox({.height = 6}));
    rows.push_back(ui::Row({.children = {
        ui::Expanded({.child = ui::Text(annotation->author(), {.style = {.color = footerColor, .fontSize = 12}})}),
        ui::Text(date ? toShortString(*date) : "", {.style = {.color = footerColor, .fontSize = 12}}),
    }}));
    // With the items page, A, B, page, C, card 2 is followed by a page and card 4 by the end of
    // the list; both get null and count as the last of their page.
    const bool lastOfPage = annotationAt(index + 1) == nullptr;
    std::optional<ui::Color> fill;
    // The fill tells whether the panel has the keyboard, so code here that moves the focus must
    // also rebuild, or the card keeps the old colour.
    if (isSelected) fill = focusNode().hasFocus() ? MyThemeManager::kAccent : kInactiveSelection;
    ui::Widgets card{ui::Container({
        .padding = ui::EdgeInsets::all(12),
        .color = fill,
        .child = ui::Column({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)}),
    })};
    // Inset between the cards of a page, full width below its last one.
    card.push_back(ui::Container({.color = ui::Colors::grey.withOpacity(0.4),
                                  .height = 0.5,
                                  .margin = ui::EdgeInsets::symmetric(lastOfPage ? 0 : 12, 0)}));
    (void)context;
    // The callbacks hold the annotation and not its index: the click is acted on after a delay,
    // and by then the list may have shifted so that the index means another card. The key, by
    // contrast, names only the row's position.
    return ui::GestureDetector({
        .key = ui::ValueKey("AnnotationCard/" + std::to_string(index)),
        .onTap = [this, annotation] { clickLater(annotation, std::nullopt); },
        .onSecondaryTapDown = [this, annotation](const ui::TapDownDetails& details) {
          clickLater(annotation, details.globalPosition);
        },
        .behavior = ui::HitTestBehavior::opaque,
        .child = ui::Column({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(card)}),
    });
  }

  ui::WidgetRef cardText(const Annotation& annotation, ui::Color color, std::optional<ui::Color> textColor) {
    const auto* markup = dynamic_cast<const AnnotationTextMarkup*>(&annotation);
    // With snippets, the marked words are shown between the text before and after them, and only
    // the middle span carries the mark. Otherwise the annotation's own contents are shown; the
    // placeholder stands in only when there are none, not when they are a blank string.
    if (markup && markup->contextSnippets()) {
      const AnnotationTextMarkupContextSnippets& snippets = *markup->contextSnippets();
      ui::TextStyle marked;
      const ElementTypePtr& kind = annotation.type();
      if (kind == AnnotationTypes::highlight()) marked.backgroundColor = color;
      if (kind == AnnotationTypes::underline()) marked.decoration = ui::TextDecoration::underline;
      if (kind == AnnotationTypes::strikeout()) marked.decoration = ui::TextDecoration::lineThrough;
      // Set for all kinds, but it shows only where a decoration was chosen above; a highlight uses
      // the background instead.
      marked.decorationColor = color;
      // Unselected, the snippet takes the theme's text colour, as the cards' other texts.
      return ui::Text::rich(ui::TextSpan{.children = {{.text = snippets.pre},
                                                      {.text = snippets.curr, .style = marked},
                                                      {.text = snippets.post}}},
                            {.style = {.color = textColor, .fontSize = 14}});
    }
    const std::optional<std::string> contents = annotation.contents();
    return ui::Text(contents ? *contents : "( empty )", {.style = {.color = textColor, .fontSize = 14}});
  }

  ui::WidgetRef toolbar(ui::BuildContext& context) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    const bool hasSelection = selected() != nullptr;
    auto button = [&](std::string icon, std::string_view tooltip, std::string tracer, std::function<void()> action) {
      // An empty action means a disabled button. This must be read before the action is moved into
      // the button below, since a moved-from function no longer tells. In the same way the key
      // copies the tracer name before debugLabel, initialised later, takes it over.
      const bool enabled = static_cast<bool>(action);
      return MyIconButton({
          .key = ui::ValueKey(tracer),
          .icon = SVGIcon({.name = std::move(icon), .enabled = enabled, .size = 16}),
          .onPressed = std::move(action),
          .tooltip = std::string(tooltip),
          .debugLabel = std::move(tracer),
      });
    };
    std::function<void()> none;
    return ui::Padding({
        .padding = ui::EdgeInsets::all(6),
        .child = ui::Row({.children = {
            button("bin-1", texts.remove(), "Sidebar.Annotation.Delete", hasSelection ? std::function<void()>([this] { deleteSelected(); }) : none),
            button("duplicate", texts.copy(), "Sidebar.Annotation.Copy", hasSelection ? std::function<void()>([this] { copy(); }) : none),
            button("pencil-write-3-alternate", texts.edit(), "Sidebar.Annotation.Edit", none),
            ui::Spacer(),
            exportButton([button, tooltip = std::string(texts.exportAnnotations())](std::function<void()> onTap) {
              return button("upload-bottom", tooltip, "Sidebar.Annotation.Export", std::move(onTap));
            }),
        }}),
    });
  }

  // The export button opens the format menu below itself; the click that
  // closes that menu on the button only closes it.
  ui::WidgetRef exportButton(std::function<ui::WidgetRef(std::function<void()> onTap)> button) {
    // The builder supplies a context inside the toolbar, so that the rectangle found through it is
    // the button's own and not the whole panel's.
    return ui::Builder({.builder = [this, button](ui::BuildContext& buttonContext) -> ui::WidgetRef {
      ui::BuildContext* at = &buttonContext;
      std::function<ui::Future<void>()> showMenu;
      // With an empty list showMenu stays empty, so there is no menu to open.
      if (!items().empty()) {
        // The rectangle is measured when the menu is asked for and not while building, when the
        // layout is not yet settled.
        showMenu = [this, at] { return chooseExportFormat(globalRectOf(at->findRenderObject())); };
      }
      return NativeMenuToggle({.showMenu = std::move(showMenu), .builder = button});
    }});
  }

  void clickLater(std::shared_ptr<Annotation> annotation, std::optional<ui::Offset> menuAt) {
    // A right click selects at once, because the menu's commands act on the editor's selection and
    // not on the card clicked. A plain click selects only when the timer fires.
    if (menuAt) selectAnnotation(annotation);
    clickTimer_ = ui::Timer(AnnotationContents::kClickDelay, [this, annotation, menuAt] {
      if (!mounted()) return;
      if (menuAt) {
        ui::unawaited(showContextMenu(*menuAt), "AnnotationContents.menu");
      } else {
        selectAnnotation(annotation);
      }
    });
  }

  // Takes the focus first, so that the rebuild draws the card with the active fill. The selection
  // itself is not awaited; its change comes back through onSelectedElementChanged(), which scrolls
  // the card into view.
  void selectAnnotation(const std::shared_ptr<Annotation>& annotation) {
    focusNode().requestFocus();
    ui::unawaited(editor().select(annotation), "AnnotationContents.select");
    rebuild();
  }

  // Runs for selections made in the document as well as in the list, which is how the list follows
  // the document.
  void onSelectedElementChanged() {
    if (!mounted()) return;
    rebuild();
    const int index = selectedIndex();
    if (index >= 0) scrollTo(index, AnnotationContents::kSelectedScrollTime);
  }

  // Redraws even when there is no viewport to follow. The viewport's page number is checked
  // against the document's pages before it serves as an index, and the page is then translated
  // into its heading's row.
  void ensureMostVisiblePageIsDisplayed() {
    if (!mounted()) return;
    rebuild();
    PDFViewport* viewport = workspace().viewport();
    const Document::PageList& pages = editor().document().pages();
    if (!viewport) return;
    const int page = viewport->mostVisiblePage();
    if (page < 0 || page >= static_cast<int>(pages.size())) return;
    scrollTo(provider_->getItemIndex(*pages[static_cast<std::size_t>(page)]), AnnotationContents::kPageScrollTime);
  }

  // Looks up the selection when it runs, so it acts on what is selected now and not on what was
  // selected when the button or menu was built.
  void deleteSelected() {
    if (auto element = editor().selectedElement()) ui::unawaited(element->deleteElement(), "AnnotationContents.delete");
  }
  void copy() {
    if (editor().selectedElement()) ui::unawaited(editor().copy(), "AnnotationContents.copy");
  }
  void cut() {
    if (editor().selectedElement()) ui::unawaited(editor().cut(), "AnnotationContents.cut");
  }

  ui::Future<void> showContextMenu(ui::Offset position) {
    ApplicationWindow* window = ApplicationWindow::instanceOrNull();
    if (!window || !mounted()) co_return;
    const AppLocalizations& texts = AppLocalizations::of(context());
    auto menu = std::make_shared<NativeMenuData>(
        "", std::vector<NativeMenuItemData>{
                {.label = std::string(texts.copy()), .intent = std::make_shared<CopyIntent>()},
                {.label = std::string(texts.edit()), .intent = std::make_shared<EditIntent>(), .enabled = false},
                NativeMenuItemData::separator,
                {.label = std::string(texts.remove()), .intent = std::make_shared<DeleteIntent>()},
            });
    std::weak_ptr<int> alive = lifetime_;
    // Wraps a method for the menu, whose callbacks may run after the panel is gone. The weak
    // pointer is tested first, since even mounted() may not be called on a destroyed state.
    auto guarded = [this, alive](void (AnnotationContentsState::*action)()) {
      return [this, alive, action](const IntentPtr&) {
        if (!alive.expired() && mounted()) (this->*action)();
      };
    };
    // The table is keyed by intent type name: a menu item carries only its intent, and the entry
    // of the same type name decides what is done.
    IntentActions actions;
    actions.emplace(CopyIntent().typeName(), guarded(&AnnotationContentsState::copy));
    actions.emplace(CutIntent().typeName(), guarded(&AnnotationContentsState::cut));
    actions.emplace(EditIntent().typeName(), [](const IntentPtr&) {});
    actions.emplace(DeleteIntent().typeName(), guarded(&AnnotationContentsState::deleteSelected));
    co_await window->popupNativeMenu(nullptr, position, std::move(menu), std::move(actions));
    // The state may have been destroyed while the menu was open; rebuild() itself covers the case
    // of one that is alive but unmounted.
    if (!alive.expired()) rebuild();
  }

  // Shows the modal progress dialog; the result closes it.
  std::shared_ptr<std::function<void()>> showProgress() {
    // Returned while still empty: ExportProgress fills the same shared function when the dialog is
    // built.
    auto close = std::make_shared<std::function<void()>>();
    ui::unawaited(showMyDialog<bool>(ExportProgress(close), context(),
                                     {.barrierDismissible = false,
                                      .canAutoFocus = false,
                                      .debugLabel = "export_annotations",
                                      .height = AnnotationContents::kProgressDialogSize,
                                      .width = AnnotationContents::kProgressDialogSize}),
                  "AnnotationContents.progress");
    return close;
  }

  void showExportFailure(const std::string& path) {
    ui::unawaited(showAlertDialog<bool>(context(), "export_annotations_error", "Error",
                                        "Failed to export the annotations to " + path, {}),
                  "AnnotationContents.error");
  }

  // Offers the formats below the button; the menu is open until this
  // completes, and a format chosen is exported to afterwards.
  ui::Future<void> chooseExportFormat(std::optional<ui::Rect> button) {
    ApplicationWindow* window = ApplicationWindow::instanceOrNull();
    if (!window || !button) co_return;
    std::weak_ptr<int> alive = lifetime_;
    std::optional<std::string> format =
        co_await window->popupNativeMenu(nullptr, {button->left, button->bottom}, exportFormatMenu());
    // The expiry test must come first, as mounted() reads the state. No format means the menu was
    // closed without a choice.
    if (alive.expired() || !mounted() || !format) co_return;
    // Also true for an empty string, so a blank name ends here like no choice at all.
    if (format->find_first_not_of(" \t") == std::string::npos) co_return;
    // Not awaited, so that this coroutine ends now and the button's menu counts as closed while
    // the export is still running.
    ui::unawaited(exportAnnotations(*format), "AnnotationContents.export");
  }

  // Writes every annotation to a file in the chosen format and opens it;
  // a failed write says so and opens nothing.
  ui::Future<void> exportAnnotations(std::string format) {
    // The format is taken by value because the caller does not wait: its own string is gone while
    // this coroutine is still suspended.
    ApplicationWindow* window = ApplicationWindow::instanceOrNull();
    if (!window) co_return;
    std::weak_ptr<int> alive = lifetime_;
    Document& document = editor().document();
    const std::string extension = formatExtentsion(format);
    std::optional<std::string> path = co_await window->showSavePanel(std::vector<std::string>(1, extension), std::nullopt,
                                                                     document.fileNameWithoutExtentsion());
    if (alive.expired() || !mounted() || !path || path->empty()) co_return;
    // The panel asked before replacing the name typed there, not the one
    // the extension makes of it: that one is never replaced unasked.
    const std::string typed = *path;
    path = withExtension(typed, extension);
    if (*path != typed) {
      std::error_code error;
      // The overload with an error code does not throw; if the check itself fails it answers
      // false, and the export goes on to the write, whose result is reported below.
      if (std::filesystem::exists(*path, error)) {
        ui::unawaited(showAlertDialog<bool>(context(), "export_annotations_exists", "Error",
                                            *path + " already exists. Choose another name to export the annotations.",
                                            {}),
                      "AnnotationContents.exists");
        co_return;
      }
    }
    auto io = std::make_shared<AnnotationIO>(document);
    std::shared_ptr<std::function<void()>> close = showProgress();
    // The dialog is the window's: it goes also when this page went meanwhile,
    // else its barrier would hold the window for good.
    auto closeProgress = [close] {
      // The dialog may not have been built yet, and calling an empty std::function would throw.
      if (*close) (*close)();
    };
    // Gives the dialog time to be built, and so to fill in its closer, before the export begins.
    co_await ui::delay(AnnotationContents::kExportDelay);
    if (alive.expired() || !mounted()) {
      closeProgress();
      co_return;
    }
    const bool written = co_await io->exportTo(format, *path);
    // Must stand before the check below: if the panel went away during the write, returning first
    // would leave the modal dialog open.
    closeProgress();
    if (alive.expired() || !mounted()) co_return;
    if (written) {
      window->openFile(*path);
    } else {
      showExportFailure(*path);
    }
  }

  ui::KeyEventResult onKeyEvent(const ui::KeyEvent& event) {
    if (event.type != ui::KeyEventType::down) return ui::KeyEventResult::ignored;
    if (event.logicalKey == ui::LogicalKeyboardKey::arrowDown) {
      // Without a selection the index is -1 and the search starts at row 0. With page, A, page, B
      // and A selected, row 2 is skipped as a heading and B at row 3 is selected. After the last
      // annotation the selection stays.
      for (int i = selectedIndex() + 1; i < static_cast<int>(items().size()); ++i) {
        if (auto annotation = annotationAt(i)) {
          selectAnnotation(annotation);
          break;
        }
      }
      // Handled even when there was nothing further to select, so that the key does not go on to
      // other handlers.
      return ui::KeyEventResult::handled;
    }
    if (event.logicalKey == ui::LogicalKeyboardKey::arrowUp) {
      // Searches backwards in the same way, but does nothing without a selection. From the first
      // annotation only its heading is left above, so the selection stays.
      for (int i = selectedIndex() - 1; selectedIndex() >= 0 && i >= 0; --i) {
        if (auto annotation = annotationAt(i)) {
          selectAnnotation(annotation);
          break;
        }
      }
      return ui::KeyEventResult::handled;
    }
    if (event.logicalKey == ui::LogicalKeyboardKey::escape) {
      // Gives the keyboard back to the document and keeps the selection; the rebuild then redraws
      // the selected card in its inactive colour.
      editor().requestFocus();
      rebuild();
      return ui::KeyEventResult::handled;
    }
    return ui::KeyEventResult::ignored;
  }

  // Created in initState(), as it needs the editor, which is reached through the workspace.
  std::unique_ptr<AnnotationProvider> provider_;
  ItemScrollController scroller_;
  std::unique_ptr<ItemPositionsNotifier> positions_ = ItemPositionsListener::create();
  ui::ListenerId selectionListener_{};
  ui::ListenerId providerListener_{};
  ui::Timer firstFollow_;
  ui::Timer clickTimer_;
  // The number is not used, only the ownership: this is the sole strong reference, so weak copies
  // held by coroutines expire when the state is destroyed. A state can be unmounted before that,
  // which is why mounted() is asked as well.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace

AnnotationContents::AnnotationContents(std::shared_ptr<EditorWorkspace> workspace, ui::Key key)
    : SidebarBoundWidget(std::move(key), std::move(workspace), SidebarTabs::annotations) {}

std::unique_ptr<ui::StateBase> AnnotationContents::createState() const {
  return std::make_unique<AnnotationContentsState>();
}

}  // namespace folivra
