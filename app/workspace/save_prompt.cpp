/*
 * Builds the prompt's three buttons and turns the one pressed into a disposition. Each button
 * carries its own value, which closing the dialog hands to the awaiting showSavePrompt.
 */
#include "workspace/save_prompt.h"

#include "base/src/text_util.h"
#include "controls/buttons.h"
#include "controls/dialog.h"
#include "l10n/app_localizations.h"
#include "pdf/src/app_texts.h"
#include "ui/widgets/basic.h"

namespace folivra {
namespace {

// A button that closes the prompt with `disposition`.
ui::WidgetRef promptButton(std::string label, std::string debugLabel, TabCloseDisposition disposition,
                           bool active = false) {
  // The Builder supplies a context from the button's own place inside the dialog, which the
  // caller's context is not.
  return ui::Builder({.builder = [label = std::move(label), debugLabel, disposition,
                                  active](ui::BuildContext& context) -> ui::WidgetRef {
    return alertAnswerButton(context, {.active = active, .debugLabel = debugLabel, .label = label},
                             disposition);
  }});
}

}  // namespace

ui::Future<TabCloseDisposition> showSavePrompt(const ui::BuildContext& context, const std::string& fileName) {
  auto texts = currentAppLocalizations();
  const auto upper = [&texts](std::string_view label) { return upperCase(label, texts->localeName()); };
  // The two reference parameters are last read in this statement, ahead of the co_await, so the
  // code after the wait does not depend on them.
  ui::Future<std::optional<TabCloseDisposition>> answer = showAlertDialog<TabCloseDisposition>(
      context, "save_prompt_tab_closing", texts->savePromptTitle(fileName), std::string(texts->savePromptDesc()),
      {promptButton(upper(texts->notSave()), "save_prompt_not_save", TabCloseDisposition::discardChanges),
       ui::Spacer(), promptButton(upper(texts->cancel()), "save_prompt_cancel", TabCloseDisposition::cancel),
       promptButton(upper(texts->save()), "save_prompt_save", TabCloseDisposition::save, true)});
  std::optional<TabCloseDisposition> chosen = co_await answer;
  // No value means that no button was pressed; cancel is the answer that loses no changes.
  co_return chosen.value_or(TabCloseDisposition::cancel);
}

}  // namespace folivra
