/*
 * Runs the compress page: it lists files, offers three qualities and sends the files to the engine
 * one at a time. startImpl takes a run number from beginRun and hands it to run(), a coroutine
 * that awaits compressItem for each file not yet done. The number is tested again after the
 * awaits, since the run may have been cancelled or replaced meanwhile. The engine's answer comes
 * back through a completer that the task's callbacks share with ending_, so dispose() can end the
 * wait too. current_ is the item under way, which cancelImpl and the progress circle go by.
 */
#include "home/compress_contents.h"

#include <nlohmann/json.hpp>

#include "base/src/file_util.h"
#include "base/src/text_util.h"
#include "home/home_blocks.h"
#include "l10n/app_localizations.h"
#include "pdf/src/channel.h"
#include "pdf/src/processor.h"
#include "pdf/src/task.h"
#include "ui/material/progress_indicator.h"
#include "ui/material/toggleable.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/state_coroutine.h"

namespace folivra {

using nlohmann::json;

namespace {

// Used by the header cells and the value cells of row() alike, which keeps the two size columns
// aligned.
constexpr double kSizeWidth = 72;

// A size text in its column: "-" centred, a size right-aligned.
ui::WidgetRef sizeText(std::int64_t size) {
  // Only a negative size counts as unknown, such as the -1 a CompressItem starts with. A size of 0
  // is a known size and goes to the right.
  return ui::Align({.alignment = size < 0 ? ui::Alignment::center() : ui::Alignment::centerRight(),
                    .child = HomeModeState::lvText(bytesToString(size))});
}

ui::WidgetRef centredHeader(std::string_view text) {
  return ui::Center({.child = HomeModeState::lvText(std::string(text), true)});
}

// The task's end as the run reads it: the finished event, or none when the
// task was cancelled.
using TaskEnd = std::optional<json>;

// A missing "_success" counts as a failure, and so does a value that is not the JSON boolean true:
// the number 1 or the text "true" does not pass.
bool succeeded(const json& finished) {
  auto success = finished.find("_success");
  return success != finished.end() && *success == true;
}

}  // namespace

double compressQualityValue(CompressQuality quality) {
  switch (quality) {
    case CompressQuality::low:
      return 0.2;
    case CompressQuality::medium:
      return 0.6;
    case CompressQuality::high:
      return 0.9;
  }
  // Reached only by a value outside the three enumerators, which is treated as medium.
  return 0.6;
}

std::unique_ptr<ui::StateBase> CompressContents::createState() const {
  return std::make_unique<CompressContentsState>();
}

// compressItem reads quality_ anew for each file, so a change in mid-run would give one batch two
// qualities.
void CompressContentsState::setQuality(CompressQuality quality) {
  if (running()) return;
  setState([&] { quality_ = quality; });
}

// The completer may already have been completed by a callback of the task, hence the isCompleted
// test. Completing it here wakes the compressItem that is waiting on it.
void CompressContentsState::dispose() {
  // Cancels the task under way when running.
  BatchResultState::dispose();
  // The engine may never end that task now: the run must not wait for it.
  if (ending_ && !ending_->isCompleted()) ending_->complete(std::nullopt);
  ending_.reset();
}

void CompressContentsState::startImpl() {
  std::uint64_t number = beginRun();
  for (const HomeFileItemPtr& listed : items()) {
    // The column shows "-" again until this run knows a new length.
    if (auto* item = dynamic_cast<CompressItem*>(listed.get())) item->compressedSize = -1;
  }
  ui::unawaited(run(number));
}

// This only asks the engine to stop. current_ stays set until compressItem sees the task's end and
// clears it. With no task to cancel, the run stops at its next runGoesOn test instead.
void CompressContentsState::cancelImpl() {
  if (current_ && current_->task) ui::unawaited(current_->task->cancel());
}

ui::Future<void> CompressContentsState::run(std::uint64_t run) {
  // A copy, so that the loop's iterators stay valid and the items stay alive when the list changes
  // during an await.
  std::vector<HomeFileItemPtr> listed = items();
  for (const HomeFileItemPtr& entry : listed) {
    if (!runGoesOn(run)) co_return;
    auto item = std::dynamic_pointer_cast<CompressItem>(entry);
    // The next file starts only after compressItem has returned for this one, which is why a
    // single current_ and a single ending_ are enough.
    if (item && !item->done) co_await compressItem(item, run);
  }
  if (!isCurrentRun(run)) co_return;
  const AppLocalizations& texts = AppLocalizations::of(context());
  std::string message = std::string(texts.successfully()) + " " + std::string(texts.compress()) + " " +
                        std::to_string(listed.size()) + " " + std::string(texts.files()) + "!";
  co_await endRun(std::move(message));
}

// Item and run number are taken by value, as the coroutine needs them across its awaits. Up to the
// creation of the task runGoesOn is tested, so a cancel simply leaves. Later isCurrentRun is
// tested, so a cancelled run still reaches the last setState and clears current_.
ui::Future<void> CompressContentsState::compressItem(std::shared_ptr<CompressItem> item, std::uint64_t run) {
  // Before the engine reads it.
  co_await noteSource(item);
  if (!runGoesOn(run)) co_return;
  PDFChannel* channel = co_await Processor::instance().connectedChannel();
  if (!runGoesOn(run)) co_return;
  std::string output;
  if (channel) output = co_await reserveResultPath();
  if (!runGoesOn(run)) co_return;
  // The path stays empty without a channel too, so one test covers both cases. No task has been
  // made for this run, so setting the flag is enough.
  if (output.empty()) {
    setState([&] { item->failed = true; });
    co_return;
  }

  ui::Completer<TaskEnd> ended;
  // The copies of the completer share one state, and the first end wins: after dispose() has
  // completed it with none, a late finished event is dropped.
  auto end = [ended](TaskEnd value) mutable {
    if (!ended.isCompleted()) ended.complete(std::move(value));
  };
  item->task = std::make_shared<Task>(
      *channel, "Compress", [](double) {}, [end](const json& finished) mutable { end(finished); },
      [end]() mutable { end(std::nullopt); });
  // Set before start() is awaited, so that a page closed during that wait finds the completer, and
  // a cancel finds the task through current_.
  ending_ = ended;
  item->tempOutputURL = output;
  current_ = item;

  json parameters = {{"output", output},
                     {"url", item->url},
                     {"password", item->password},
                     {"quality", compressQualityValue(quality_)}};
  // A local pointer, as item->task may be replaced by a newer run while start() is awaited; the
  // cancel below must reach the task started here.
  std::shared_ptr<Task> task = item->task;
  std::int64_t taskId = co_await task->start(std::move(parameters));
  // A cancel, a closed page or a new run before the engine named the task
  // reached no task.
  if (taskId >= 0 && !runGoesOn(run)) ui::unawaited(task->cancel());
  // A cancelled run that is still the current one goes on and waits for the end its cancel brings.
  if (!isCurrentRun(run)) co_return;
  if (taskId < 0) {
    // A refused task sends no end: waiting would never end.
    task->stopListening();
    setState([&] {
      failItem(*item);
      current_.reset();
    });
    co_return;
  }
  setState();

  TaskEnd result = co_await ended.future();
  if (!isCurrentRun(run)) co_return;
  // Only after the run test: a newer run may have put its own completer here.
  ending_.reset();
  // A finished task counts only with its success and a written result.
  std::int64_t length = -1;
  // From here on length holds the verdict. It stays -1 after a cancel or a failed end, and a
  // length of 0 does not pass the tests below either.
  if (result && succeeded(*result)) length = co_await resultLength(output);
  if (!isCurrentRun(run)) co_return;
  // Compression keeps the file's password and every page.
  if (length > 0 && !co_await resultHoldsPagesOf(*item, output, item->password)) length = -1;
  if (!isCurrentRun(run)) co_return;
  setState([&] {
    current_.reset();
    // A length of 5000 marks the item done. A finished event without success leaves -1 and fails
    // the item. No event while still running, an end the user did not ask for, fails it too. No
    // event once running() is false changes nothing but current_.
    if (length > 0) {
      item->compressedSize = length;
      item->done = true;
    } else if (result || running()) {
      // A cancel the user asked for leaves the file untouched.
      failItem(*item);
    }
  });
}

ui::WidgetRef CompressContentsState::buildContent(ui::BuildContext& context) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  return HomeSectionContainer({.children = {
                                   buildInputSection([this](std::optional<int> index,
                                                            const HomeFileItemPtr& item) { return row(index, item); },
                                                     {.subLabel = localizedLowerCase(texts.batch(), texts.localeName())}),
                                   ui::SizedBox({.height = 24}),
                                   qualityOptions(),
                                   buildSubmitSection(std::string(texts.compress()), 86),
                               }});
}

ui::WidgetRef CompressContentsState::qualityOptions() {
  const AppLocalizations& texts = AppLocalizations::of(context());
  return ui::Center({
      .child = ui::SizedBox({
          .width = 400,
          .height = 40,
          .child = ui::FittedBox({
              .fit = ui::BoxFit::scaleDown,
              .child = ui::Row({
                  .mainAxisSize = ui::MainAxisSize::min,
                  .children = {ui::Text(std::string(texts.imageQuality()) + ":"),
                               optionButton(CompressQuality::low, std::string(texts.low())),
                               optionButton(CompressQuality::medium, std::string(texts.medium())),
                               optionButton(CompressQuality::high, std::string(texts.high()))},
              }),
          }),
      }),
  });
}

ui::WidgetRef CompressContentsState::optionButton(CompressQuality value, std::string label) {
  std::function<void(const CompressQuality&)> choose;
  // While running the radio gets an empty handler, and its label fades to match.
  if (!running()) choose = [this](const CompressQuality& chosen) { setQuality(chosen); };
  return ui::Row({
      .mainAxisSize = ui::MainAxisSize::min,
      .children = {ui::Radio<CompressQuality>({.value = value, .groupValue = quality_, .onChanged = std::move(choose)}),
                   ui::Opacity({.opacity = running() ? 0.5 : 1, .child = ui::Text(std::move(label))})},
  });
}

ui::WidgetRef CompressContentsState::row(std::optional<int> index, const HomeFileItemPtr& entry) {
  const AppLocalizations& texts = AppLocalizations::of(context());
  auto item = std::dynamic_pointer_cast<CompressItem>(entry);
  // Without an index this is the header row. Its 14 wide box takes the place of the result mark,
  // and the remove button built without an item that of the real one, so header and rows share
  // their columns.
  if (!index || !item) {
    return ui::Row({.children = {ui::Expanded({.child = lvText(std::string(texts.path()), true)}),
                                 ui::SizedBox({.width = kSizeWidth, .child = centredHeader(texts.size())}),
                                 ui::SizedBox({.width = kSizeWidth, .child = centredHeader(texts.compressed())}),
                                 ui::SizedBox({.width = 14}),
                                 buildRemoveItemButton(nullptr)}});
  }
  return ui::Row({.children = {ui::Expanded({.child = lvText(item->url)}),
                               ui::SizedBox({.width = kSizeWidth, .child = sizeText(item->size)}),
                               ui::SizedBox({.width = kSizeWidth, .child = compressedField(*item)}),
                               batchResultMark(*item),
                               buildRemoveItemButton(item)}});
}

ui::WidgetRef CompressContentsState::compressedField(const CompressItem& item) {
  // Compared by address, so two entries with the same path are told apart.
  if (running() && !item.done && current_.get() == &item) {
    return ui::Center({.child = ui::CircularProgressIndicator({.strokeWidth = 2, .size = 10})});
  }
  return sizeText(item.compressedSize);
}

}  // namespace folivra
