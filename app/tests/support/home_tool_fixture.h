#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/src/path_util.h"
#include "controls/dialog.h"
#include "home/finished_dialog.h"
#include "home/home_blocks.h"
#include "tests/support/home_fixture.h"
#include "tests/support/scratch_folder.h"

namespace folivra::testing {

// A batch tool page on screen, the temporary folder in a scratch folder, and
// the processor on the fake engine, which accepts every task as task 5.
class HomeToolFixture : public HomeFixture {
 protected:
  static constexpr int kTaskId = 5;

  HomeToolFixture() {
    resetGlobalDirectoriesForTesting();
    // The runtime folder comes first, so the temporary folder lands here.
    setenv("XDG_RUNTIME_DIR", scratch.path().c_str(), 1);
    ensureGlobalDirectories();
    processorEngine.replyLater("/Task.Start", {{"taskId", kTaskId}});
  }
  ~HomeToolFixture() override {
    unsetenv("XDG_RUNTIME_DIR");
    resetGlobalDirectoriesForTesting();
  }

  // A page on the background the Home tab gives it, for pictures.
  static ui::WidgetRef onBackground(ui::WidgetRef page) {
    return ui::Builder({.builder = [page](ui::BuildContext& context) -> ui::WidgetRef {
      return ui::ColoredBox({.color = ui::Theme::of(context).colorScheme.background, .child = page});
    }});
  }
  // The user adds files through the add or select button and the open panel.
  void choose(const std::vector<std::string>& paths, const ui::Finder& button) {
    host.reply("/OpenPanel.Open", nlohmann::json{{"items", paths}});
    tester->tap(button);
    settle();
  }
  const HomeButton& button(const std::string& label) const {
    for (ui::Element* element : tester->elements(ui::find::byType<HomeButton>())) {
      const auto& shown = dynamic_cast<const HomeButton&>(element->widget());
      if (shown.args.label == label) return shown;
    }
    throw std::runtime_error("no button " + label);
  }
  void press(const std::string& label) {
    tester->tap(ui::find::text(label));
    settle();
  }
  // The engine's event for the running task.
  void engineSends(nlohmann::json event) {
    event["taskId"] = kTaskId;
    processorEngine.send(event);
    settle();
  }
  std::size_t starts() const { return processorEngine.receivedNamed("/Task.Start").size(); }
  // Presses the start button and waits for the task's start, which follows
  // disk work.
  void startRun(const std::string& label) {
    const std::size_t before = starts();
    press(label);
    settleUntil([&] { return starts() > before; });
    ASSERT_GT(starts(), before) << "no task started";
  }
  nlohmann::json lastStart() const { return processorEngine.receivedNamed("/Task.Start").back(); }
  bool finishedDialogShown() const { return tester->any(ui::find::byType<FinishedDialog>()); }
  bool alertShown() const { return tester->any(ui::find::byType<AlertDialog>()); }
  // Waits for the check of a finished task's output, which reads the disk.
  void settleUntilAnEndIsShown() {
    settleUntil([this] { return finishedDialogShown() || alertShown(); });
  }

  ScratchFolder scratch;
};

}  // namespace folivra::testing
