// The editor's two context menus: a focused form field's, and the document's.

#include <chrono>

#include "actions/intents.h"
#include "l10n/app_localizations.h"
#include "native_menu_data.h"
#include "pdf/src/app_texts.h"
#include "pdf/src/editor.h"
#include "pdf/src/element_clipboard.h"
#include "ui/foundation/timer.h"
#include "ui/services/clipboard.h"
#include "window.h"

namespace folivra {

namespace {

// Lets a secondary click that selects an element win over the document menu.
constexpr auto kDocumentMenuDelay = std::chrono::milliseconds(100);

NativeMenuItemData command(std::string_view label, IntentPtr intent, bool enabled = true) {
  return {.label = std::string(label), .intent = std::move(intent), .enabled = enabled};
}

// A menu action that does nothing once its editor is gone.
std::function<void(const IntentPtr&)> whileAlive(std::weak_ptr<int> alive, std::function<void()> step) {
  // The steps capture a raw `this`, so the token is tested when the item is chosen, not when the
  // menu is built: the editor may close while the menu is open.
  return [alive = std::move(alive), step = std::move(step)](const IntentPtr&) {
    if (!alive.expired()) step();
  };
}

// No menu while the window's root screen is not up.
ui::Future<void> popup(ui::Offset position, std::shared_ptr<NativeMenuData> menu, IntentActions actions) {
  // Looked up only now, after the callers' waits, so a window that went in the meantime is seen as
  // null.
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  if (!window || !window->isContextReady()) co_return;
  co_await window->popupNativeMenu(nullptr, position, std::move(menu), std::move(actions));
}

}  // namespace

ui::Future<void> Editor::showContextMenu(ui::Offset globalPosition) {
  // A focused text field wins at once, with no delay and whatever element is selected.
  if (isFormTextFieldFocused_) {
    co_await showFormMenu(globalPosition);
    co_return;
  }
  // Taken before the first suspension: afterwards `this` may be gone, and reading `lifetime_`
  // would itself touch a dead editor.
  std::weak_ptr<int> alive = lifetime_;
  co_await ui::delay(kDocumentMenuDelay);
  if (alive.expired()) co_return;
  // Read after the wait on purpose. If the click selects an element 40 ms in, the pointer is set
  // by the time the 100 ms are over and no document menu opens.
  if (selectedElement_) {
    logWarn("Cancel ContextMenu showing when an element is selected!");
    co_return;
  }
  co_await showDocumentMenu(globalPosition);
}

ui::Future<void> Editor::showFormMenu(ui::Offset position) {
  std::weak_ptr<int> alive = lifetime_;
  // Asks the engine for the text without writing it to the clipboard; here it only decides which
  // items are enabled.
  std::optional<std::string> selected = co_await selectedFormText();
  std::optional<std::string> clipboard = co_await ui::Clipboard::getText();
  // One test after both waits is enough, since the clipboard request between them uses no member
  // of the editor.
  if (alive.expired()) co_return;
  // A failed request (none) and an empty selection both disable Cut and Copy.
  const bool hasSelection = selected && !selected->empty();
  auto texts = currentAppLocalizations();
  auto menu = std::make_shared<NativeMenuData>(
      "", std::vector<NativeMenuItemData>{
              command(texts->cut(), std::make_shared<CutIntent>(), hasSelection),
              command(texts->copy(), std::make_shared<CopyIntent>(), hasSelection),
              command(texts->paste(), std::make_shared<PasteIntent>(), clipboard.has_value()),
              NativeMenuItemData::separator,
              command(texts->selectAll(), std::make_shared<SelectAllIntent>()),
          });
  // Keyed by intent type name, which ties each entry to its item above. Choosing Copy or Cut asks
  // the engine again instead of reusing `selected`, so it acts on the selection of that moment.
  IntentActions actions{
      {std::string(CutIntent::kTypeName), whileAlive(alive, [this] { ui::unawaited(formCut()); })},
      {std::string(CopyIntent::kTypeName), whileAlive(alive, [this] { ui::unawaited(formCopy()); })},
      {std::string(PasteIntent::kTypeName), whileAlive(alive, [this] { ui::unawaited(formPaste()); })},
      {std::string(SelectAllIntent::kTypeName), whileAlive(alive, [this] { selectAll(); })},
  };
  co_await popup(position, std::move(menu), std::move(actions));
}

// With selected text, what can be done with it; the markups carry the
// selection as it was when the menu opened. Without, the document's own
// commands. Only copy and paste are the editor's: the rest go through the
// application's commands.
ui::Future<void> Editor::showDocumentMenu(ui::Offset position) {
  std::weak_ptr<int> alive = lifetime_;
  TextSelectionDetails selection = co_await currentTextSelectionDetails();
  if (alive.expired()) co_return;
  // One immutable snapshot shared by the four markup intents, which keeps it valid after this
  // coroutine ends. `selection` is moved from here on, so read `details` instead.
  auto details = std::make_shared<const TextSelectionDetails>(std::move(selection));
  auto texts = currentAppLocalizations();
  std::vector<NativeMenuItemData> items;
  IntentActions actions;
  if (!details->isEmpty()) {
    items = {
        command(texts->copy(), std::make_shared<CopyIntent>()),
        NativeMenuItemData::separator,
        command(texts->annotationHighlight(), std::make_shared<AnnotateHighlightIntent>(details)),
        command(texts->annotationUnderline(), std::make_shared<AnnotateUnderlineIntent>(details)),
        command(texts->annotationStrikeout(), std::make_shared<AnnotateStrikeoutIntent>(details)),
        command(texts->annotationNote(), std::make_shared<AnnotateNoteIntent>(details)),
        NativeMenuItemData::separator,
        command(texts->addOutlineItem(), std::make_shared<OutlineItemAddIntent>()),
        NativeMenuItemData::separator,
        command(texts->searchWithGoogle(), std::make_shared<SearchWithGoogleIntent>(details->text)),
    };
    // Needs no `whileAlive`: the handler owns its copy of the text and never touches the editor.
    // The empty test keeps a selection without text from wiping the clipboard.
    actions.emplace(std::string(CopyIntent::kTypeName), [text = details->text](const IntentPtr&) {
      if (!text.empty()) ui::Clipboard::setText(text);
    });
  } else {
    items = {
        command(texts->paste(), std::make_shared<PasteIntent>()),
        NativeMenuItemData::separator,
        command(texts->find(), std::make_shared<FindIntent>()),
        command(texts->print(), std::make_shared<PrintIntent>()),
        command(texts->documentProperties(), std::make_shared<DocumentShowPropertiesIntent>()),
    };
    // The paste lands where the menu was opened, as `position` is captured by value;
    // `Editor::paste` instead picks a point near the view's centre.
    actions.emplace(std::string(PasteIntent::kTypeName), whileAlive(alive, [this, position] {
                      ui::unawaited(pasteClipboardAt(*this, position), "document menu paste");
                    }));
  }
  co_await popup(position, std::make_shared<NativeMenuData>("", std::move(items)), std::move(actions));
}

}  // namespace folivra
