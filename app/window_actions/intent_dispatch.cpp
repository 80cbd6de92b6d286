/*
 * Turns a command into a running action, and a host's message into a command. A host message goes
 * through resolveIntentWithType, which builds an intent from a fixed set of names or returns null.
 * Dispatch then takes an intent, looks for an enabled action with findAction, and falls back on
 * the text-editing counterpart from transformToTextIntent. The dispatcher only reads the lookup
 * and trace callback it was built with, so calls depend on the current focus and action maps, not
 * on earlier calls.
 */
#include "window_actions/intent_dispatch.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "actions/intents.h"
#include "base/src/json_util.h"
#include "base/src/logger.h"
#include "base/src/message_text.h"

namespace folivra {

using nlohmann::json;

namespace {

constexpr std::string_view kTag = "IntentDispatcher";

// A list of texts; none when the value is not a list of texts only.
std::optional<std::vector<std::string>> stringListParam(const json& params, std::string_view key) {
  // On a value that is not an object, find gives end(), so such params count as a missing key. An
  // empty list is still a list and gives an empty vector, not none.
  auto found = params.find(key);
  if (found == params.end() || !found->is_array()) return std::nullopt;
  std::vector<std::string> texts;
  for (const json& item : *found) {
    // One wrong item rejects the whole list: ["a", 1] gives none, not just "a".
    if (!item.is_string()) return std::nullopt;
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

ui::Offset pointParam(const json& params, std::string_view key) { return jsonGet<ui::Offset>(params, key, {}); }

// Intents whose message carries file paths: a "urls" that is not a list of
// texts is a faulty message, and nothing is made.
template <class Make>
IntentPtr withURLs(const std::string& name, const json& params, Make make) {
  std::optional<std::vector<std::string>> urls = stringListParam(params, "urls");
  if (!urls) {
    Logger::warn("\"urls\" of " + name + " is not a list of texts: " + maskedJsonText(params), kTag);
    return nullptr;
  }
  return make(std::move(*urls));
}

bool endsWith(std::string_view text, std::string_view end) {
  // The size test must come first: the subtraction is unsigned and would wrap for a text shorter
  // than the ending.
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

IntentDispatcher::IntentDispatcher(std::shared_ptr<ActionLookup> lookup,
                                   std::function<void(const std::string&)> traceEvent)
    : lookup_(std::move(lookup)), traceEvent_(std::move(traceEvent)) {}

Action* IntentDispatcher::findAction(const ui::Intent& intent, ui::BuildContext* context) const {
  if (!context) context = lookup_->primaryFocusContext();
  if (!context) return nullptr;
  Action* action = lookup_->nearestAction(context, intent);
  // A disabled action gives the same null as a missing one. That is how an entry bound to
  // disabledAction() lets dispatch go on to the text-editing intent.
  return action && action->isEnabled(intent) ? action : nullptr;
}

void IntentDispatcher::dispatch(const IntentPtr& given, ui::BuildContext* context) {
  if (!given) return;
  ui::IntentRef intent = given;
  Action* action = nullptr;
  // From the focus a standard editing command takes the route of its key: a
  // text being edited binds the key to its own editing step, ahead of the
  // document's command further up, which would act on the document instead.
  if (!context) {
    ui::IntentRef textIntent = transformToTextIntent(*intent);
    // The intent is swapped only once an enabled action is found. Otherwise action stays null and
    // the original intent is looked up next.
    if (textIntent && (action = findAction(*textIntent, nullptr))) intent = textIntent;
  }
  if (!action) action = findAction(*intent, context);
  if (!action) {
    // Second chance for the text-editing form, mainly for a given context, since from the focus it
    // was tried above. A PasteIntent sent from a button with no enabled paste action becomes a
    // PasteTextIntent here, searched from that same button.
    ui::IntentRef textIntent = transformToTextIntent(*intent);
    Logger::warn(intent->toString() + " --> " + (textIntent ? textIntent->toString() : "null"), kTag);
    if (textIntent) {
      // Replaced even if the next search fails, so the final warning then names the text-editing
      // intent.
      intent = textIntent;
      action = findAction(*intent, context);
    }
  }
  // The action receives the context where the search began, not the element whose map held it.
  ui::BuildContext* start = context ? context : lookup_->primaryFocusContext();
  if (action && start) {
    // Recorded before invoke, so the breadcrumb exists even if the action throws. It names the
    // intent that runs, which may be the text-editing one.
    if (traceEvent_) traceEvent_(snakeCase(intent->toString()));
    action->invoke(*intent, start);
    return;
  }
  Logger::warn(intent->toString() + " is not handled! ( action: " + (action ? describeAction(*action) : "null") + " / " +
                   (action ? "true" : "null") + ", context: " + (start ? "focused element" : "null") + ")",
               kTag);
}

IntentPtr IntentDispatcher::resolveIntent(const std::string& name, const json& params) {
  return resolveIntentWithType(name, params);
}

// Asks about the intent itself only; a text-editing counterpart that dispatch would try is not
// counted.
bool IntentDispatcher::hasEnabledAction(const Intent& intent) { return findAction(intent, nullptr) != nullptr; }

ui::IntentRef transformToTextIntent(const ui::Intent& intent) {
  // The standard editing commands come from menus and key equivalents alike;
  // text fields treat them as keyboard edits.
  constexpr auto cause = ui::SelectionChangedCause::keyboard;
  // On a reference to a polymorphic object typeid gives the dynamic type, and the comparisons are
  // exact: a subclass of CopyIntent would not match.
  const std::type_info& type = typeid(intent);
  if (type == typeid(SelectAllIntent)) return ui::makeIntent<SelectAllTextIntent>(cause);
  if (type == typeid(RedoIntent)) return ui::makeIntent<RedoTextIntent>(cause);
  if (type == typeid(UndoIntent)) return ui::makeIntent<UndoTextIntent>(cause);
  if (type == typeid(PasteIntent)) return ui::makeIntent<PasteTextIntent>(cause);
  if (type == typeid(CopyIntent)) return ui::makeIntent<CopySelectionTextIntent>(CopySelectionTextIntent::copy(cause));
  if (type == typeid(CutIntent)) return ui::makeIntent<CopySelectionTextIntent>(CopySelectionTextIntent::cut(cause));
  return nullptr;
}

IntentPtr resolveIntentWithType(const std::string& name, const json& params) {
  // A name without the suffix is logged; an unknown name that has it falls through to the silent
  // null at the end.
  if (!endsWith(name, "Intent")) {
    Logger::warn("\nFailed to resolve intent: \"" + name + "\", params: " + maskedJsonText(params), kTag);
    return nullptr;
  }
  if (name == DocumentOpenIntent::kTypeName) {
    return withURLs(name, params, [](std::vector<std::string> urls) {
      return std::make_shared<DocumentOpenIntent>(std::move(urls), std::string(intent_source::native));
    });
  }
  if (name == "PerformDragOperationIntent") {
    return withURLs(name, params,
                    [](std::vector<std::string> urls) { return std::make_shared<PerformDragOperationIntent>(std::move(urls)); });
  }
  if (name == PrefsIntent::kTypeName) return std::make_shared<PrefsIntent>();
  if (name == AboutIntent::kTypeName) return std::make_shared<AboutIntent>();
  if (name == CheckUpdatesIntent::kTypeName) return std::make_shared<CheckUpdatesIntent>();
  if (name == TabNextIntent::kTypeName) return std::make_shared<TabNextIntent>();
  if (name == TabPrevIntent::kTypeName) return std::make_shared<TabPrevIntent>();
  if (name == "DraggingEnteredIntent") {
    return std::make_shared<DraggingEnteredIntent>(pointParam(params, "position"));
  }
  if (name == "DraggingUpdatedIntent") {
    return std::make_shared<DraggingUpdatedIntent>(pointParam(params, "position"));
  }
  if (name == "DraggingExitedIntent") return std::make_shared<DraggingExitedIntent>();
  return nullptr;
}

std::string snakeCase(std::string_view text) {
  std::string result;
  result.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The character functions are undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    auto c = static_cast<unsigned char>(text[i]);
    // Zero stands for "no previous character"; it is neither lower-case nor a digit, so the result
    // never starts with an added "_".
    auto previous = i > 0 ? static_cast<unsigned char>(text[i - 1]) : 0;
    // A run of capitals stays together: in "PDFOpen" the O follows a capital, so the result is
    // "pdfopen".
    if (std::isupper(c) && (std::islower(previous) || std::isdigit(previous))) result += '_';
    result += static_cast<char>(std::tolower(c));
  }
  return result;
}

}  // namespace folivra
