#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/dialog.h"
#include "prefs.h"
#include "tabs/tab_model.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/dialog_stage.h"
#include "tests/support/processor_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/temporary_folder_scope.h"
#include "tests/support/viewport_fixture.h"
#include "theme.h"
#include "ui/foundation/utf.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/default_shortcuts.h"
#include "ui/widgets/editable_text.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"
#include "ui/widgets/shortcuts.h"
#include "workspace/workspace.h"

namespace folivra::testing {

// A document tab of a window's tab model on the fake engine, the shared
// processor on its fake engine, a real temporary folder, and a navigator on
// a tester over which the document dialogs open. The dialogs read and move
// files on worker threads: `settleUntil` turns the loops until they are done.
class DocumentDialogFixture : public WithProcessor<ViewportFixture> {
 protected:
  DocumentDialogFixture() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    // Editor connections count up from 7, so that a reloaded tab gets its own.
    host.reply("/Connection.Create", [this](const nlohmann::json& request) {
      return nlohmann::json{{"connectionId", request["connectionType"] == 1 ? kProcessorConnection : editorConnection++}};
    });
    environment.editorServices = services;
    environment.readAttribute = [](std::string, std::string) {
      return ui::Future<std::optional<std::string>>::fromValue(std::nullopt);
    };
    environment.writeViewportAttribute = [](std::string, std::string) { return ui::Future<void>::fromValue(); };
    environment.preferredViewport = [] { return nlohmann::json::object(); };
    environment.hasRootContext = [] { return false; };
    engine.replyLater("/Close");
  }
  ~DocumentDialogFixture() override {
    if (tester) tester->pumpWidget(ui::SizedBox::shrink());
    tester.reset();
    model.reset();
    loop.runUntilIdle();
    Prefs::resetForTesting();
  }

  // A file of `size` bytes in the scratch folder.
  std::string makeFile(const std::string& name, std::size_t size) {
    std::filesystem::path path = scratch.path() / name;
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    return path.string();
  }

  // The selected tab of a new tab model on `url`, its document open with one
  // page; with a password, the engine asked for it first.
  // A tab opened before goes first, with its screen.
  EditorWorkspace& openTab(const std::string& url, const std::string& password = "") {
    if (tester) tester->pumpWidget(ui::SizedBox::shrink());
    tester.reset();
    model.reset();
    loop.runUntilIdle();
    editorConnection = kConnection;
    TabModelEnvironment tabs;
    tabs.workspaces.withURL = [this](const std::string& file, const nlohmann::json& state) {
      return std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{file, ""}), state, environment);
    };
    tabs.isWindowClosing = [] { return false; };
    tabs.addRecentDocument = [](const std::string&) {};
    nlohmann::json saved = nlohmann::json::array();
    saved.push_back({{"type", "workspace"}, {"url", url}, {"selected", true}});
    model = std::make_unique<TabModel>(TabModelCallbacks{}, saved, std::move(tabs));
    // As the tab's contents do once shown.
    ui::unawaited(tab().ensureLoaded());
    loop.runUntilIdle();
    if (!password.empty()) {
      deliver(nlohmann::json{{"_name", "getPassword"}});
      tab().editor().submitPassword(password);
    }
    deliver(layout(firstPapers));
    clearSent();
    return tab();
  }
  EditorWorkspace& tab() const { return dynamic_cast<EditorWorkspace&>(*model->tabs().at(0)); }

  // A navigator's first page in the theme, under the window's keys (Enter,
  // Escape, Tab); `open` shows a dialog over it.
  void showOver(const std::function<void(ui::BuildContext&)>& open, ui::ThemeData theme = MyThemeManager::light()) {
    tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
    tester->pumpWidget(
        testing::withAppTexts(testing::dialogStage({.theme = std::move(theme), .home = &home})));
    settle();
    open(*home);
    settle();
  }

  // The fakes answer on the fixture's loop and the screen runs on the
  // tester's: work that goes back and forth needs both turned in rounds.
  void settle() {
    for (int round = 0; round < 3; ++round) {
      turnBothLoops();
      tester->pumpAndSettle();
    }
    turnBothLoops();
  }
  void turnBothLoops() {
    for (int round = 0; round < 20; ++round) {
      loop.runUntilIdle();
      tester->loop().runUntilIdle();
    }
  }
  // Turns the loops until `done` holds, however long the worker threads
  // take on a busy machine; the limit only ends a hang, as with the engine.
  void settleUntil(const std::function<bool()>& done) {
    const auto hang = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > hang) {
        ADD_FAILURE() << "the awaited work never ended";
        break;
      }
      turnBothLoops();
      // What the work shows (an alert shown, a dialog gone) is only in the
      // tree once its frames and animations have run.
      tester->pumpAndSettle();
      std::this_thread::yield();
    }
    settle();
  }

  // The button labelled `label`; throws when none shows.
  const MyButton& button(const std::string& label) const {
    for (ui::Element* e : tester->elements(ui::find::byType<MyButton>())) {
      const auto& shown = dynamic_cast<const MyButton&>(e->widget());
      if (shown.args.label == label) return shown;
    }
    throw std::out_of_range("no button " + label);
  }
  bool hasButton(const std::string& label) const {
    for (ui::Element* e : tester->elements(ui::find::byType<MyButton>()))
      if (dynamic_cast<const MyButton&>(e->widget()).args.label == label) return true;
    return false;
  }
  bool enabled(const std::string& label) const { return static_cast<bool>(button(label).args.onPressed); }
  void press(const std::string& label) {
    button(label).args.onPressed();
    settle();
  }
  bool shows(const std::string& text) const { return tester->any(ui::find::text(text)); }

  // The alert shown, as "<route name>: <title> / <message>"; "" for none.
  std::string alert() const {
    auto alerts = tester->elements(ui::find::byType<AlertDialog>());
    if (alerts.empty()) return "";
    const auto& shown = dynamic_cast<const AlertDialog&>(alerts.back()->widget());
    return ui::ModalRoute::of(*alerts.back())->settings().name + ": " + shown.args.title + " / " + shown.args.message;
  }

  // Types into the n-th text field shown, as the user would.
  void typeInto(std::size_t field, const std::string& text) {
    auto* element = dynamic_cast<ui::StatefulElement*>(tester->elements(ui::find::byType<ui::EditableText>()).at(field));
    dynamic_cast<ui::EditableTextState&>(element->state())
        .userUpdateTextEditingValue(ui::TextEditingValue::fromText(ui::utf8ToUtf16(text)));
    tester->pump();
  }

  ScratchFolder scratch;
  // The dialogs' temporary files, private to the test.
  TemporaryFolderScope temporaryFolderScope{scratch.path()};
  int editorConnection = kConnection;
  // The pages of the first page list `openTab` delivers: their thumbnails
  // are the stored file's; pages of later lists are drawn as edited.
  std::vector<ui::Size> firstPapers{kPortrait};
  WorkspaceEnvironment environment;
  std::unique_ptr<TabModel> model;
  std::unique_ptr<ui::WidgetTester> tester;
  ui::BuildContext* home = nullptr;
};

}  // namespace folivra::testing
