/*
 * Runs image compressions of the document's file in the engine and hands the newest result to the
 * user. Opening the dialog or picking a quality calls startCompress(), which reserves a temporary
 * file and starts a task; its end passes through onTaskEnded() to takeResult(), which checks the
 * copy and makes it available to saveCompress(). A generation number ties these steps together, so
 * that work overtaken by a newer choice cleans up after itself and shows nothing. File work goes
 * to a background worker, and state is checked again after waits, since the dialog may have closed
 * meanwhile.
 */
#include "workspace/arena/compress_dialog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/src/background_worker.h"
#include "base/src/file_util.h"
#include "base/src/json_util.h"
#include "base/src/logger.h"
#include "base/src/path_util.h"
#include "base/src/svg_icon.h"
#include "base/src/text_util.h"
#include "controls/buttons.h"
#include "controls/dialog.h"
#include "controls/file_in_use_alert.h"
#include "l10n/app_localizations.h"
#include "pdf/src/channel.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/processor.h"
#include "pdf/src/task.h"
#include "theme.h"
#include "ui/foundation/timer.h"
#include "ui/material/toggleable.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/state_coroutine.h"
#include "window.h"
#include "workspace/workspace.h"

namespace folivra {

namespace {

using nlohmann::json;
using Quality = CompressDialog::Quality;

// The refusal's alert waits for the dialog's own entrance to end.
constexpr auto kErrorAlertDelay = std::chrono::milliseconds(300);

// The size of a file; -1 when it cannot be read.
std::int64_t fileSizeOf(const std::string& path) {
  // The error_code overload reports a missing file without throwing. The error is looked at before
  // the size, which holds no real length on failure.
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

}  // namespace

double CompressDialog::qualityValue(Quality quality) {
  switch (quality) {
    case Quality::low:
      return 0.2;
    case Quality::medium:
      return 0.6;
    case Quality::high:
      return 0.8;
  }
  // Reached only by a value outside the three enumerators, which then counts as medium.
  return 0.6;
}

std::string compressReductionText(std::optional<std::int64_t> fileSize, std::optional<std::int64_t> compressedSize) {
  if (!fileSize || !compressedSize) return "*";
  // Also keeps an empty file from becoming a divisor of zero below.
  if (*fileSize <= 0) return "0";
  // From 1000 to 655 bytes is 34.5 percent and gives "35"; from 1000 to 1200 is -20 and gives "0".
  double percent = double(*fileSize - *compressedSize) / double(*fileSize) * 100;
  return std::to_string(static_cast<std::int64_t>(std::ceil(std::max(percent, 0.0))));
}

// Defined here because make_shared needs the whole BackgroundWorker, which the header only
// declares.
CompressDialogState::CompressDialogState() : worker_(std::make_shared<BackgroundWorker>()) {}
CompressDialogState::~CompressDialogState() = default;

void CompressDialogState::initState() {
  // canSave() depends on the dirty state, so a change of it has to rebuild the buttons.
  dirtyListener_ = widget().workspace->editor().document().dirtyNotifier().addListener([this] {
    if (mounted()) setState();
  });
  ui::unawaited(startCompress(), "CompressDialog.start");
}

void CompressDialogState::dispose() {
  // The listener captures `this` and the document can outlive the dialog, so it must go first. A
  // file being moved is left alone below: saveCompress() still needs it and deletes it itself if
  // the move fails.
  if (dirtyListener_) widget().workspace->editor().document().dirtyNotifier().removeListener(*dirtyListener_);
  // A result not moved anywhere is of no more use.
  if (!outputPath_.empty() && !moving_) deleteFile(std::exchange(outputPath_, {}));
  // Compressions still running are cancelled (the engine deletes what they
  // wrote) and their reserved names go with them.
  for (Run& run : runs_) {
    ui::unawaited(run.task->cancel(), "CompressDialog.cancel");
    // The task's callbacks capture `this`, and a startCompress() still waiting may keep the task
    // alive beyond this state.
    run.task->stopListening();
    deleteFile(run.output);
  }
  runs_.clear();
}

// takeResult() sets the size together with outputPath_, so a known size stands for a file ready to
// be moved.
bool CompressDialogState::canSaveAs() const { return compressedSize_.has_value() && !moving_; }

bool CompressDialogState::canSave() const {
  return canSaveAs() && !widget().workspace->editor().document().dirty();
}

void CompressDialogState::setQuality(Quality quality) {
  // The quality is stored before the start, which reads it from the member.
  setState([&] { quality_ = quality; });
  ui::unawaited(startCompress(), "CompressDialog.start");
}

void CompressDialogState::deleteFile(std::string path) {
  if (path.empty()) return;
  // The job owns its path and uses nothing of the state. A file that is already gone is no error.
  ui::unawaited(worker_->run<bool>([path = std::move(path)] {
    std::error_code ignored;
    return std::filesystem::remove(path, ignored);
  }));
}

// Each new compression supersedes the one before: that one is cancelled, and
// whatever it still reports only deletes its file.
ui::Future<void> CompressDialogState::startCompress() {
  // The local copy is compared with the member after waits. If the user picks two qualities in a
  // row, runs 2 and 3 start; run 2 wakes, finds generation_ at 3, deletes its file and stops.
  const int generation = ++generation_;
  // The old runs stay in the list until their tasks report; onTaskEnded() then drops them with
  // their files.
  for (Run& run : runs_) ui::unawaited(run.task->cancel(), "CompressDialog.cancel");
  // The exchange empties the member at once, so that dispose() does not delete the same file
  // again.
  if (!outputPath_.empty()) deleteFile(std::exchange(outputPath_, {}));
  // Without a size both save buttons are off until the new result arrives.
  if (compressedSize_) setState([&] { compressedSize_.reset(); });
  std::shared_ptr<EditorWorkspace> workspace = widget().workspace;
  const URI uri = workspace->editor().document().uri();

  std::function<std::string()> reserve = [] { return generateUniqueTemporaryPath(); };
  // Reserving the name creates the file on disk, hence the worker. From here on each early exit
  // has to delete it.
  std::string output = co_await worker_->run(std::move(reserve));
  PDFChannel* channel = co_await Processor::instance().connectedChannel();
  // The dialog closed, a newer run started or the engine has no channel: the file goes in all
  // three cases, but only the missing channel is worth an alert.
  if (!mounted() || generation != generation_ || !channel) {
    deleteFile(output);
    if (mounted() && generation == generation_) ui::unawaited(reportFailure(), "CompressDialog.failure");
    co_return;
  }
  // Held here too, so that it outlives the dialog's end while it starts.
  auto task = std::make_shared<Task>(
      *channel, "Compress", nullptr,
      [this, generation](const json& result) { onTaskEnded(generation, &result); },
      [this, generation] { onTaskEnded(generation, nullptr); });
  // Listed before the start, so that a report arriving during the wait finds its run and dispose()
  // can cancel it.
  runs_.push_back(Run{generation, output, task, uri});
  json parameters = json::object();
  parameters["url"] = uri.url;
  parameters["password"] = uri.password;
  parameters["output"] = output;
  // Nothing has been awaited since the generation check, so quality_ is still the choice this run
  // was started for.
  parameters["quality"] = CompressDialog::qualityValue(quality_);
  std::int64_t id = co_await task->start(std::move(parameters));
  // A negative id counts as a failed start: no report is waited for, and the run is dropped here
  // with its file.
  if (id < 0) {
    dropRun(generation, true);
    if (generation == generation_) ui::unawaited(reportFailure(), "CompressDialog.failure");
    co_return;
  }
  // Superseded or closed before the engine named it: the cancel sent then
  // had no id and was ignored.
  if (!mounted() || generation != generation_) {
    // Only the cancel is repeated. A superseded run is still listed and is cleaned up when its
    // task reports; a closed dialog has already removed its runs and files.
    ui::unawaited(task->cancel(), "CompressDialog.cancel");
    co_return;
  }
  // The original's size is read once per dialog and kept for later qualities. It is tested again
  // after the wait, as another run may have filled it in; an unreadable file leaves it unknown.
  if (!fileSize_) {
    std::function<std::int64_t()> readSize = [url = uri.url] { return fileSizeOf(url); };
    std::int64_t size = co_await worker_->run(std::move(readSize));
    if (mounted() && size >= 0 && !fileSize_) setState([&] { fileSize_ = size; });
  }
}

void CompressDialogState::dropRun(int generation, bool deleteOutput) {
  std::erase_if(runs_, [&](Run& run) {
    if (run.generation != generation) return false;
    // Erasing the run need not end the task, since startCompress() may hold it too, so its
    // callbacks are cut off here.
    run.task->stopListening();
    if (deleteOutput) deleteFile(run.output);
    return true;
  });
}

// Only the latest compression's own finish with a written file counts; the
// temporary path exists from the start as an empty file.
void CompressDialogState::onTaskEnded(int generation, const json* finished) {
  auto found = std::find_if(runs_.begin(), runs_.end(), [&](const Run& run) { return run.generation == generation; });
  // A run already dropped is ignored, so a second report does nothing.
  if (found == runs_.end()) return;
  // Copied out before dropRun() destroys the run they belong to.
  std::string output = found->output;
  URI source = found->source;
  const bool latest = generation == generation_ && mounted();
  // A finish that carries no "_success" counts as failed.
  const bool succeeded = finished && jsonGet<bool>(*finished, "_success", false);
  // The file survives only when takeResult() is about to take it over; a superseded run's file
  // goes even if it succeeded.
  dropRun(generation, !(latest && succeeded));
  if (!latest) return;
  if (succeeded) {
    ui::unawaited(takeResult(generation, std::move(output), std::move(source)), "CompressDialog.result");
  } else if (finished) {
    // A null `finished` means that the task ended without a result, as after a cancel, and raises
    // no alert.
    ui::unawaited(reportFailure(), "CompressDialog.failure");
  }
}

// Owns `output` until it is stored in outputPath_, so every other way out deletes the file.
ui::Future<void> CompressDialogState::takeResult(int generation, std::string output, URI source) {
  std::function<std::int64_t()> readSize = [output] { return fileSizeOf(output); };
  std::int64_t size = co_await worker_->run(std::move(readSize));
  // Offered only when it holds the document's pages: saving may replace the
  // document with it. Compression keeps the file's password.
  bool whole = false;
  if (size > 0) {
    // Built first, because the next line moves `source` away and its password is needed here.
    URI result{output, source.password};
    whole = co_await Processor::instance().holdsSamePages(std::move(source), std::move(result));
  }
  // Tested before the outcome, so that a superseded run which also failed raises no alert.
  if (!mounted() || generation != generation_) {
    deleteFile(output);
    co_return;
  }
  if (size <= 0 || !whole) {
    deleteFile(output);
    ui::unawaited(reportFailure(), "CompressDialog.failure");
    co_return;
  }
  // Path and size change in one step, so no rebuild can offer a save without its file.
  setState([&] {
    outputPath_ = std::move(output);
    compressedSize_ = size;
  });
}

ui::Future<void> CompressDialogState::reportFailure() {
  if (!mounted()) co_return;
  // Put together before the delay, after which the widget may be gone; the second mounted() check
  // guards the context in the same way.
  std::string message = "Failed to compress " + widget().workspace->url();
  co_await ui::delay(kErrorAlertDelay);
  if (!mounted()) co_return;
  ui::unawaited(showAlertDialog<bool>(context(), "compress_error", "Error", message, {}), "CompressDialog.error");
}

// The running compression is cancelled as the dialog goes (dispose).
void CompressDialogState::cancelCompress() { dialogCloser(context())({}); }

ui::Future<void> CompressDialogState::saveAs() {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  if (!window) co_return;
  const std::filesystem::path document(widget().workspace->url());
  std::optional<std::string> path;
  try {
    // For "/docs/a.pdf" the panel is given the folder "/docs" and the name "a.pdf".
    ui::Future<std::optional<std::string>> chosen =
        window->showSavePanel({"pdf"}, document.parent_path().string(), document.filename().string());
    path = co_await chosen;
  } catch (...) {
    // After an exception `path` is still empty, so a failed panel ends like one the user
    // cancelled.
    Logger::captureException(std::current_exception(), "CompressDialog.saveAs");
  }
  if (!path || !mounted()) co_return;
  co_await saveCompress(*path);
}

ui::Future<void> CompressDialogState::saveCompress(std::string target) {
  // The buttons reflect the last build, so a second click can still arrive while a move is
  // running.
  if (outputPath_.empty() || moving_) co_return;
  std::shared_ptr<EditorWorkspace> workspace = widget().workspace;
  if (!co_await mayReplaceFile(target, workspace.get()) || !mounted()) co_return;
  // The cheap comparison of paths comes first; the disk is asked only when they differ.
  bool replacesDocument = isSameFile(target, workspace->url());
  if (!replacesDocument) {
    // Its file under another spelling (a linked folder, say) is its file too.
    std::function<bool()> sameOnDisk = [target, document = workspace->url()] {
      return isSameFileOnDisk(target, document);
    };
    ui::Future<bool> asking = worker_->run(std::move(sameOnDisk));
    replacesDocument = co_await asking;
    if (!mounted()) co_return;
  }
  // canSave() is not enough: Save As may pick the document's own file while it has changes, and
  // changes can also arrive during the waits above.
  if (replacesDocument && workspace->editor().document().dirty()) {
    // The tab reloads from the replaced file, which would drop its unsaved
    // changes: the user saves them first, or picks another file.
    ui::unawaited(showAlertDialog<bool>(context(), "compress_error", "Error",
                                        "Save the document's changes before replacing it with the compressed copy.", {}),
                  "CompressDialog.error");
    co_return;
  }
  // outputPath_ keeps its value until the move succeeds, so after a failure the user can try again
  // with the same result.
  const std::string output = outputPath_;
  setState([&] { moving_ = true; });
  std::exception_ptr failure;
  try {
    std::function<bool()> move = [output, target] {
      moveResultFile(output, target);
      return true;
    };
    co_await worker_->run(std::move(move));
  } catch (...) {
    failure = std::current_exception();
  }
  // Reset after success and failure alike, or both save buttons would stay off.
  if (mounted()) setState([&] { moving_ = false; });
  if (failure) {
    std::string text = "Failed to move the compressed file";
    try {
      // Rethrown just to read its message; something that is not a std::exception keeps the
      // general text.
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      text = error.what();
    } catch (...) {
    }
    // The log gets the message with its paths redacted, while the alert shows it in full.
    Logger::warn("moving the compressed file failed: " + redactPath(text), "CompressDialog");
    if (!mounted()) {
      // dispose() skipped this file because a move was under way, so it has to be deleted here.
      deleteFile(output);
      co_return;
    }
    ui::unawaited(showAlertDialog<bool>(context(), "compress_error", "Error", text, {}), "CompressDialog.error");
    co_return;
  }
  // Cleared before closing, since the file has left this path and dispose() would otherwise try to
  // delete it.
  outputPath_.clear();
  if (mounted()) dialogCloser(context())({});
  // Goes through the local workspace, which stays valid when the dialog has already gone.
  if (replacesDocument) workspace->reload();
}

ui::WidgetRef CompressDialogState::build(ui::BuildContext& context) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  const ThemeEx& ex = ThemeEx::of(context);
  const auto upper = [&](std::string_view text) { return upperCase(text, texts.localeName()); };
  const auto sizeText = [&](std::optional<std::int64_t> size) {
    return size ? bytesToString(*size) : std::string(texts.calculating());
  };

  ui::Widgets qualities;
  for (auto [quality, label] : {std::pair(Quality::low, texts.low()), std::pair(Quality::medium, texts.medium()),
                                std::pair(Quality::high, texts.high())}) {
    qualities.push_back(ui::Radio<Quality>({.value = quality,
                                            .groupValue = quality_,
                                            .onChanged = [this](const Quality& chosen) {
                                              // Picking the current quality again does not throw
                                              // away its result.
                                              if (chosen != quality_) setQuality(chosen);
                                            }}));
    qualities.push_back(ui::Text(std::string(label)));
    qualities.push_back(ui::SizedBox({.width = 16}));
  }
  // Takes off the gap added after the last label, which would push the centred row to one side.
  qualities.pop_back();

  // A callback left empty gives its button nothing to run. The local saveAs hides the method of
  // that name, hence this->saveAs() in the lambda.
  std::function<void()> save, saveAs;
  if (canSave()) save = [this] { ui::unawaited(saveCompress(widget().workspace->url()), "CompressDialog.save"); };
  if (canSaveAs()) saveAs = [this] { ui::unawaited(this->saveAs(), "CompressDialog.saveAs"); };

  return ui::Column({.children = {
      ui::SizedBox({.height = 24}),
      ui::Center({.child = ui::Text(std::string(texts.imageQuality()) + ":")}),
      ui::SizedBox({.height = 8}),
      ui::Padding({
          .padding = ui::EdgeInsets::symmetric(32, 0),
          .child = ui::Container({
              .padding = ui::EdgeInsets::all(8),
              .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = ex.borderColor, .width = 1}),
                                              .borderRadius = ui::BorderRadius::circular(6)},
              .child = ui::Row({.mainAxisAlignment = ui::MainAxisAlignment::center, .children = std::move(qualities)}),
          }),
      }),
      ui::SizedBox({.height = 32}),
      ui::Row({.mainAxisAlignment = ui::MainAxisAlignment::center,
               .children = {
                   ui::Text(sizeText(fileSize_), {.style = {.fontSize = 18}}),
                   SVGIcon({.name = "keyboard-arrow-right", .size = 24, .matchTextDirection = true}),
                   ui::Text(sizeText(compressedSize_), {.style = {.fontSize = 18}}),
               }}),
      ui::SizedBox({.height = 8}),
      ui::Center({.child = ui::Text("( " + std::string(texts.reduced()) + " " +
                                        compressReductionText(fileSize_, compressedSize_) + "% )",
                                    {.style = {.color = ex.secondaryTextColor}})}),
      ui::Spacer(),
      ui::Padding({.padding = ui::EdgeInsets::all(16),
                   .child = ui::Row({.mainAxisAlignment = ui::MainAxisAlignment::end,
                                     .children = {
                                         MyButton({.onPressed = [this] { cancelCompress(); },
                                                   .debugLabel = "compress_cancel",
                                                   .label = upper(texts.cancel())}),
                                         MyButton({.onPressed = std::move(save),
                                                   .debugLabel = "compress_save",
                                                   .label = upper(texts.save())}),
                                         MyButton({.onPressed = std::move(saveAs),
                                                   .active = canSaveAs(),
                                                   .debugLabel = "compress_save_as",
                                                   .label = upper(texts.saveAs())}),
                                     }})}),
  }});
}

std::unique_ptr<ui::StateBase> CompressDialog::createState() const { return std::make_unique<CompressDialogState>(); }

ui::Future<void> showCompressDialog(const ui::BuildContext& context, std::shared_ptr<EditorWorkspace> workspace) {
  ui::Future<std::optional<bool>> closed = showMyDialog<bool>(
      CompressDialog(std::move(workspace)), context, {.height = CompressDialog::kHeight, .width = CompressDialog::kWidth});
  // The dialog's answer is dropped: the caller learns only that it has closed.
  co_await closed;
}

}  // namespace folivra
