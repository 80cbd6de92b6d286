/*
 * Builds the table from key combinations to commands, and the reverse lookup that gives a
 * command's keys. buildShortcuts adds the rows in order, applicationShortcuts keeps the result in
 * a static, and getApplicationShortcut turns that map round into one activator per intent class.
 * Both tables are filled on first use and not changed afterwards, so an edited row reaches key
 * handling and labels alike. Row order matters: it decides which command holds a key set bound
 * twice and which keys the lookup reports.
 */
#include "actions/application_shortcuts.h"

#include <map>
#include <memory>

#include "actions/intents.h"

namespace folivra {

namespace {

using Key = ui::LogicalKeyboardKey;

// Control is the primary modifier and Alt the secondary one.
ui::SingleActivator control(const Key& key) { return {key, {.control = true}}; }
ui::SingleActivator controlShift(const Key& key) { return {key, {.control = true, .shift = true}}; }
ui::SingleActivator controlAlt(const Key& key) { return {key, {.control = true, .alt = true}}; }

// Creates the intent as a const object behind a shared pointer. The map holds that one instance
// for as long as it lives, so an intent bound here cannot carry anything that differs from one key
// press to the next.
template <class I, class... Args>
ui::IntentRef make(Args&&... args) {
  return std::make_shared<const I>(std::forward<Args>(args)...);
}

ui::ShortcutMap buildShortcuts() {
  ui::ShortcutMap map;
  // A bare Key converts to an activator without modifiers, which is how the rows for Escape, Home
  // and the like are written.
  const auto bind = [&map](const ui::SingleActivator& keys, ui::IntentRef intent) { map.add(keys, std::move(intent)); };
  bind(Key::escape, make<ui::DismissIntent>());
  bind(Key::deleteKey, make<DeleteIntent>());
  // Both keys delete, but this row comes second, so getApplicationShortcut reports Backspace for
  // DeleteIntent.
  bind(Key::backspace, make<DeleteIntent>());
  bind(control(Key::comma), make<PrefsIntent>());
  bind(controlAlt(Key::comma), make<DebugIntent>());
  bind(control(Key::keyO), make<DocumentChooseFilesIntent>(std::string(intent_source::shortcuts)));
  bind(control(Key::keyN), make<DocumentNewEmptyIntent>());
  bind(control(Key::keyT), make<TabNewIntent>());
  bind(controlShift(Key::keyW), make<WindowCloseIntent>());
  // Written out in full because the helpers above cover two modifiers at most.
  bind({Key::keyT, {.control = true, .shift = true, .alt = true}}, make<WindowCloseAllIntent>());
  bind(control(Key::keyW), make<TabCloseIntent>());
  bind(control(Key::keyS), make<DocumentSaveIntent>());
  bind(controlShift(Key::keyS), make<DocumentSaveAsIntent>());
  bind(control(Key::keyP), make<PrintIntent>());
  bind(control(Key::keyZ), make<UndoIntent>());
  bind(controlShift(Key::keyZ), make<RedoIntent>());
  bind(control(Key::keyX), make<CutIntent>());
  bind(control(Key::keyC), make<CopyIntent>());
  bind(control(Key::keyV), make<PasteIntent>());
  bind(control(Key::keyA), make<SelectAllIntent>());
  bind(controlShift(Key::keyD), make<OutlineItemAddIntent>());
  bind(control(Key::keyF), make<FindIntent>());
  bind(control(Key::keyG), make<FindNextIntent>());
  bind(controlShift(Key::keyG), make<FindPrevIntent>());
  bind(control(Key::digit1), make<ViewSinglePageIntent>());
  bind(control(Key::digit2), make<ViewTwoPagesIntent>());
  bind(controlAlt(Key::digit1), make<SidebarOutlineIntent>());
  bind(controlAlt(Key::digit2), make<SidebarThumbsIntent>());
  bind(controlAlt(Key::digit3), make<SidebarAnnotationsIntent>());
  bind(controlAlt(Key::digit4), make<SidebarNoneIntent>());
  bind(control(Key::digit0), make<ViewZoom100Intent>());
  bind(control(Key::digit9), make<ViewZoomFitWidthIntent>());
  bind(control(Key::digit8), make<ViewZoomFitPageIntent>());
  bind(control(Key::add), make<ViewZoomInIntent>());
  // Where "+" is typed with Shift (US, Swiss, Japanese layouts), Control and
  // the "+" key hold Shift as well; only Control+= would zoom in otherwise,
  // and on layouts where "=" takes Shift too, nothing but the keypad.
  bind(controlShift(Key::add), make<ViewZoomInIntent>());
  bind(control(Key::equal), make<ViewZoomInIntent>());
  bind(control(Key::numpadAdd), make<ViewZoomInIntent>());
  bind(control(Key::minus), make<ViewZoomOutIntent>());
  bind(control(Key::numpadSubtract), make<ViewZoomOutIntent>());
  bind(controlShift(Key::keyT), make<ViewToggleTitlebarIntent>());
  bind(controlAlt(Key::keyF), make<ViewToggleFullScreenIntent>());
  bind(controlAlt(Key::keyH), make<AnnotateHighlightIntent>());
  bind(controlAlt(Key::keyU), make<AnnotateUnderlineIntent>());
  bind(controlAlt(Key::keyS), make<AnnotateStrikeoutIntent>());
  bind(controlAlt(Key::keyT), make<AnnotateTextIntent>());
  bind(controlAlt(Key::keyP), make<AnnotatePenIntent>());
  bind(controlAlt(Key::keyE), make<AnnotateEraserIntent>());
  bind(controlAlt(Key::keyN), make<AnnotateNoteIntent>());
  // Takes Control+Alt+S over from AnnotateStrikeoutIntent above, which leaves that command without
  // keys in the lookup.
  bind(controlAlt(Key::keyS), make<AnnotateSignatureIntent>());
  bind(controlAlt(Key::keyR), make<AnnotateRectangleIntent>());
  bind(controlAlt(Key::keyO), make<AnnotateOvalIntent>());
  bind(controlAlt(Key::keyL), make<AnnotateLineIntent>());
  bind(controlAlt(Key::keyA), make<AnnotateArrowIntent>());
  bind(controlAlt(Key::keyX), make<EditContentTextIntent>());
  bind(controlAlt(Key::keyI), make<EditContentImageIntent>());
  bind(controlAlt(Key::keyK), make<EditContentLinkIntent>());
  bind(controlShift(Key::keyM), make<ToolMergeIntent>());
  // Takes Control+Shift+S over from DocumentSaveAsIntent above, so the lookup returns nullopt for
  // that command.
  bind(controlShift(Key::keyS), make<ToolSplitIntent>());
  bind(controlShift(Key::keyC), make<ToolBatchCompressIntent>());
  bind(controlShift(Key::keyP), make<ToolBatchChangePasswordIntent>());
  bind(Key::pageDown, make<PageNextIntent>());
  bind(Key::pageUp, make<PagePrevIntent>());
  bind(controlAlt(Key::keyG), make<PageChooseToJumpIntent>());
  bind(control(Key::bracketLeft), make<PageBackIntent>());
  bind(control(Key::bracketRight), make<PageForwardIntent>());
  bind(Key::home, make<PageFirstIntent>());
  bind(Key::end, make<PageLastIntent>());
  // Alt keeps these two apart from the plain Page Up and Page Down rows, which carry
  // PagePrevIntent and PageNextIntent.
  bind({Key::pageUp, {.alt = true}}, make<PageUpIntent>());
  bind({Key::pageDown, {.alt = true}}, make<PageDownIntent>());
  return map;
}

}  // namespace

// The static is initialized once, even if threads race for the first call, and the returned
// reference stays valid until the program exits.
const ui::ShortcutMap& applicationShortcuts() {
  static const ui::ShortcutMap shortcuts = buildShortcuts();
  return shortcuts;
}

std::optional<ui::SingleActivator> getApplicationShortcut(std::type_index intentClass) {
  static const auto keysByClass = [] {
    std::map<std::type_index, ui::SingleActivator> keys;
    for (const auto& [activator, intent] : applicationShortcuts().entries()) {
      // typeid on the dereferenced intent gives its dynamic class, matching the typeid(I) of the
      // template overload. Each later row overwrites the earlier one: ViewZoomInIntent passes
      // through Control with add, Control+Shift with add and Control with equal, and ends at
      // Control with numpadAdd.
      keys.insert_or_assign(std::type_index(typeid(*intent)), activator);
    }
    return keys;
  }();
  // The match is on the exact class, so asking for a base such as AnnotateIntent finds nothing
  // although its subclasses have keys.
  auto found = keysByClass.find(intentClass);
  if (found == keysByClass.end()) return std::nullopt;
  return found->second;
}

}  // namespace folivra
