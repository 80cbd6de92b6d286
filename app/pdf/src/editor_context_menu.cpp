// The editor's two context menus: a focused form field's, and the document's.

#include <chrono>

#include "actions/intents.h"
#include "l10n/app_localizations.h"
#include "native_menu_data.h"
#include "pdf/src/app_texts.h"
#include "pdf/src/editor.h"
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
  return [alive = std::move(alive), step = std::move(step)](const IntentPtr&) {
    if (!alive.expired()) step();
  };
}

// No menu while the window's root screen is not up.
ui::Future<void> popup(ui::Offset position, std::shared_ptr<NativeMenuData> menu, IntentActions actions) {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  if (!window || !window->isContextReady()) co_return;
  co_await window->popupNativeMenu(nullptr, position, std::move(menu), std::move(actions));
}

}  // namespace

ui::Future<void> Editor::showContextMenu(ui::Offset globalPosition) {
  if (isFormTextFieldFocused_) {
    co_await showFormMenu(globalPosition);
    co_return;
  }
  std::weak_ptr<int> alive = lifetime_;
  co_await ui::delay(kDocumentMenuDelay);
  // Page elements cannot be selected yet, so nothing can cancel the menu here.
  if (!alive.expired()) co_await showDocumentMenu(globalPosition);
}

ui::Future<void> Editor::showFormMenu(ui::Offset position) {
  std::weak_ptr<int> alive = lifetime_;
  std::optional<std::string> selected = co_await selectedFormText();
  std::optional<std::string> clipboard = co_await ui::Clipboard::getText();
  if (alive.expired()) co_return;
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
  IntentActions actions{
      {std::string(CutIntent::kTypeName), whileAlive(alive, [this] { ui::unawaited(formCut()); })},
      {std::string(CopyIntent::kTypeName), whileAlive(alive, [this] { ui::unawaited(formCopy()); })},
      {std::string(PasteIntent::kTypeName), whileAlive(alive, [this] { ui::unawaited(formPaste()); })},
      {std::string(SelectAllIntent::kTypeName), whileAlive(alive, [this] { selectAll(); })},
  };
  co_await popup(position, std::move(menu), std::move(actions));
}

// Only the items whose commands exist yet: copying the selected text. The
// annotate, outline, search and paste items need page elements and the
// document commands, and the menu without selected text has none of its
// own, so it is not shown.
ui::Future<void> Editor::showDocumentMenu(ui::Offset position) {
  std::weak_ptr<int> alive = lifetime_;
  std::string text = (co_await currentTextSelectionDetails()).text;
  if (alive.expired()) co_return;
  if (text.empty()) {
    logDebug("no document menu without selected text yet");
    co_return;
  }
  auto texts = currentAppLocalizations();
  auto menu = std::make_shared<NativeMenuData>(
      "", std::vector<NativeMenuItemData>{command(texts->copy(), std::make_shared<CopyIntent>())});
  IntentActions actions{
      {std::string(CopyIntent::kTypeName), [text](const IntentPtr&) { ui::Clipboard::setText(text); }},
  };
  co_await popup(position, std::move(menu), std::move(actions));
}

}  // namespace folivra
