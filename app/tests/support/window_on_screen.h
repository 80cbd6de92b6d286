#pragma once

#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

#include "app.h"
#include "tabs/tab_model.h"
#include "tests/support/fake_host.h"
#include "ui/testing/widget_tester.h"
#include "window.h"
#include "window_actions/intent_dispatch.h"
#include "window_actions/widget_action_lookup.h"

namespace folivra::testing {

// The parts of a window whose tab model is the real one, making its tabs
// with `environment`.
inline WindowParts tabModelParts(TabModelEnvironment environment) {
  WindowParts parts;
  parts.makeTabModel = TabModel::factory(std::move(environment));
  return parts;
}

// A window as start-up makes it, shown as the root screen: the fake host
// answers the start with `startReply`, and the window's commands are the
// application's own dispatcher unless `parts` brings others. Frames are
// pumped once; what the tabs load is left to the caller to wait for.
inline std::unique_ptr<ApplicationWindow> showStartedWindow(ui::WidgetTester& tester, ui::MessengerPair& messengers,
                                                            FakeHost& host, WindowParts parts,
                                                            nlohmann::json startReply = nlohmann::json::object()) {
  host.reply("/Window.FlutterInit", std::move(startReply));
  if (!parts.commands) parts.commands = std::make_shared<IntentDispatcher>(std::make_shared<WidgetActionLookup>());
  auto window = std::make_unique<ApplicationWindow>(messengers.application(), std::move(parts));
  ui::unawaited(window->init());
  tester.loop().runUntilIdle();
  tester.pumpWidget(std::make_shared<FolivraApp>(*window));
  return window;
}

// Settles until the window's tab model has done the opens asked of it:
// which files its tabs already show is asked of the window's file worker,
// whose answer the loop waits for. The limit only ends a hang.
inline void settleUntilOpened(ui::WidgetTester& tester, ApplicationWindow& window) {
  auto* tabs = dynamic_cast<TabModel*>(window.tabModel());
  const auto hang = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (tabs && tabs->isOpening() && tester.loop().waitForDueTask(hang)) tester.loop().runUntilIdle();
  tester.loop().runUntilIdle();
  tester.pumpAndSettle();
}

}  // namespace folivra::testing
