/*
 * Runs the combine tool: shows the file list, sends its entries in order to the engine as one
 * task, and offers the file the engine wrote. A start gets a new run number, and the work after
 * each wait goes on only while that number is still the current one. The result event leads to a
 * check on the worker and then to either the failure alert or the finished dialog, whose save
 * moves the output file.
 */
#include "home/merge_contents.h"

#include <nlohmann/json.hpp>

#include "base/src/background_worker.h"
#include "home/home_blocks.h"
#include "home/task_outcome.h"
#include "l10n/app_localizations.h"
#include "pdf/src/channel.h"
#include "pdf/src/processor.h"
#include "pdf/src/task.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/state_coroutine.h"

namespace folivra {

using nlohmann::json;

namespace {

constexpr double kPagesColumnWidth = 48;
constexpr double kRowEndGap = 32;

}  // namespace

std::unique_ptr<ui::StateBase> MergeContents::createState() const { return std::make_unique<MergeContentsState>(); }

std::string MergeContentsState::wrapPages(std::int64_t count) { return count < 0 ? "*" : std::to_string(count); }

std::string MergeContentsState::successMessage(std::size_t fileCount) {
  return "Successfully combined " + std::to_string(fileCount) + " files!";
}

void MergeContentsState::onReorder(int from, int to) {
  if (running()) return;
  swap(from, to);
}

ui::WidgetRef MergeContentsState::buildContent(ui::BuildContext& context) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  return HomeSectionContainer({.children = {
                                   buildInputSection([this](std::optional<int> index,
                                                            const HomeFileItemPtr& item) { return row(index, item); },
                                                     {.onReorder = [this](int from, int to) { onReorder(from, to); }}),
                                   buildSubmitSection(std::string(texts.merge()), 76),
                               }});
}

// An empty item asks for the header row. Both kinds of row use the same column widths, so the
// titles stand above their values.
ui::WidgetRef MergeContentsState::row(std::optional<int> /*index*/, const HomeFileItemPtr& item) {
  const AppLocalizations& texts = AppLocalizations::of(context());
  const bool header = !item;
  return ui::Row({
      .crossAxisAlignment = ui::CrossAxisAlignment::center,
      .children = {ui::Expanded({.child = lvText(header ? std::string(texts.path()) : item->url, header)}),
                   ui::SizedBox({.width = kPagesColumnWidth,
                                 .child = lvText(header ? std::string(texts.pages()) : wrapPages(item->pages), header)}),
                   ui::SizedBox({.width = 48, .child = header ? ui::WidgetRef(ui::SizedBox({})) : buildRemoveItemButton(item)}),
                   ui::SizedBox({.width = kRowEndGap})},
  });
}

// Raising the number first makes the callbacks and waits of an earlier run fail their comparison
// with it.
void MergeContentsState::startImpl() { ui::unawaited(run(++runs_)); }

void MergeContentsState::cancelImpl() {
  if (task_) ui::unawaited(task_->cancel());
}

ui::Future<void> MergeContentsState::run(int run) {
  PDFChannel* channel = co_await Processor::instance().connectedChannel();
  // Checked after each wait, since the run may have been cancelled or the page closed in the
  // meantime.
  if (!current(run)) co_return;
  if (!channel) {
    fail(std::string(kTaskFailedText));
    co_return;
  }
  // The callbacks carry their own run number, so a late event of an earlier task changes neither
  // the progress nor the phase.
  auto task = std::make_shared<Task>(
      *channel, "Merge",
      [this, run](double progress) {
        if (run != runs_) return;
        progress_ = progress;
        if (mounted()) setState();
      },
      [this, run](const json& result) {
        if (run == runs_ && output_) ui::unawaited(onFinished(run, result, *output_));
      },
      [] {});
  // Kept before the start is sent, so that a cancel during that wait finds the task.
  task_ = task;

  const std::string output = co_await reserveResultPath();
  if (!current(run)) co_return;
  if (output.empty()) {
    fail(std::string(kTaskFailedText));
    co_return;
  }
  // Set before the start, because the result callback does nothing without it.
  output_ = output;

  json entries = json::array();
  // The order of this array is the order of the pages in the combined file.
  for (const HomeFileItemPtr& item : items()) entries.push_back({{"url", item->url}, {"password", item->password}});
  json parameters = {{"output", output}, {"entries", std::move(entries)}};
  std::int64_t id = co_await task->start(std::move(parameters));
  if (id < 0) {
    // A refused task sends no events: waiting for them would never end.
    task->stopListening();
    if (current(run)) fail(taskFailureText(task->startError()));
    co_return;
  }
  // Cancelled before the engine named the task: that cancel could not
  // reach it.
  if (!current(run)) ui::unawaited(task->cancel());
}

// Result and path are taken by value: the callback's arguments may be gone once this coroutine
// first waits.
ui::Future<void> MergeContentsState::onFinished(int run, json result, std::string output) {
  // The check reads files, so it runs on the worker, with its own copies and without touching this
  // state.
  std::function<std::optional<std::string>()> check = [result = std::move(result), output] {
    return finishedTaskFailure(result, output, TaskOutputKind::file);
  };
  std::optional<std::string> failure = co_await worker().run(std::move(check));
  if (!current(run)) co_return;
  if (failure) {
    fail(std::move(*failure));
    co_return;
  }
  ui::unawaited(finish(false, false, successMessage(items().size())));
}

// The phase goes back first, so the tool can be started again even if no alert can be shown.
void MergeContentsState::fail(std::string text) {
  setPhase(ModulePhase::none);
  if (mounted()) ui::unawaited(showTaskFailedAlert(context(), std::move(text)));
}

ui::Future<bool> MergeContentsState::saveImpl(std::optional<std::string> destination) {
  if (!destination || !output_) return ui::Future<bool>::fromValue(false);
  return moveResults({ResultMove{*output_, *destination}});
}

}  // namespace folivra
