/*
 * Runs the split tool: one file is chosen, cut into single pages or typed ranges, and the parts
 * are offered for saving into a folder. Before a start, shouldStart checks the text and fills the
 * ranges; startImpl hands them to a numbered run, which sends them to the engine with the name of
 * a folder to make. When the result arrives, the worker checks it and lists the parts, which are
 * registered as temporary before anything else is decided. The text last checked is remembered, so
 * that the field's listener can tell an edit from a reset.
 */
#include "home/split_contents.h"

#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/src/background_worker.h"
#include "base/src/file_util.h"
#include "base/src/text_util.h"
#include "controls/buttons.h"
#include "controls/my_label.h"
#include "controls/thumbnail.h"
#include "controls/url_widget.h"
#include "home/home_blocks.h"
#include "home/task_outcome.h"
#include "l10n/app_localizations.h"
#include "pdf/src/channel.h"
#include "pdf/src/processor.h"
#include "pdf/src/task.h"
#include "pdf/src/thumb.h"
#include "theme.h"
#include "ui/material/card.h"
#include "ui/material/theme.h"
#include "ui/material/toggleable.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/state_coroutine.h"
#include "ui/widgets/text_field.h"
#include "window.h"

namespace folivra {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr ui::Color kErrorBorder{0xFFEF9A9A};
constexpr std::string_view kExampleRanges = " 1-5, 8, 11-13";

// With no window the answer is light.
bool windowIsDark() {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  return window && window->brightness() == Brightness::dark;
}

// What a finished split left: the reason it cannot be offered, or its parts.
struct SplitOutcome {
  std::optional<std::string> failure;
  std::vector<fs::path> parts;
};

// Made for the worker: it reads the folder and touches no widget state. The general check of the
// result comes first, and the folder is listed only when that finds no fault.
SplitOutcome readSplitOutcome(const json& result, const fs::path& output) {
  SplitOutcome outcome{finishedTaskFailure(result, output, TaskOutputKind::folder), {}};
  if (outcome.failure) return outcome;
  std::error_code error;
  // The calls that take an error code do not throw for a folder that cannot be read; the loop
  // stops at the first error instead.
  for (fs::directory_iterator entry(output, error), end; !error && entry != end; entry.increment(error)) {
    // An entry whose type cannot be read is skipped and does not spoil the listing, which is why
    // it has an error code of its own.
    std::error_code ignored;
    if (entry->is_regular_file(ignored)) outcome.parts.push_back(entry->path());
  }
  // A listing that broke off counts as a failure, but the parts found until then stay in the
  // outcome, so the caller can still register them for removal.
  if (error || outcome.parts.empty()) outcome.failure = std::string(kTaskFailedText);
  return outcome;
}

ui::WidgetRef nameValueTag(ui::BuildContext& context, std::string name, std::string value) {
  const ThemeEx& ex = ThemeEx::of(context);
  return ui::Row({.mainAxisSize = ui::MainAxisSize::min,
                  .children = {MyLabel({.text = std::move(name), .textColor = ex.textColor, .backgroundColor = ex.panelHeaderColor}),
                               ui::SizedBox({.width = 8}),
                               ui::Text(std::move(value), {.style = {.color = ex.textColor}})}});
}

}  // namespace

std::unique_ptr<ui::StateBase> SplitContents::createState() const { return std::make_unique<SplitContentsState>(); }

void SplitContentsState::initState() {
  HomeModeState::initState();
  // Compares with the text last checked, so a notification that brings no new text does no work.
  // didReset relies on this to clear the field without raising an error.
  customTextListener_ = customText_->addListener([this] {
    if (customText_->text() != checkedText_) checkCustomTextFieldChanged();
  });
}

void SplitContentsState::dispose() {
  // The listener captures this state, so it must be gone before the state is.
  if (customTextListener_) customText_->removeListener(*customTextListener_);
  HomeModeState::dispose();
}

void SplitContentsState::setOption(SplitOption option) {
  if (mounted()) setState([&] { option_ = option; });
}

ui::Future<void> SplitContentsState::open() {
  // The old file leaves the list first, so the new one stands at the front, where the cover, the
  // page count and the run look for it.
  clearItems();
  bool added = co_await addItems(false);
  // The page may have been closed while the user was choosing.
  if (!added || !mounted()) co_return;
  updateCover();
}

void SplitContentsState::updateCover() {
  if (items().empty()) return;
  const HomeFileItem& item = *items().front();
  // The request carries the file's password along with its path, and the window's brightness at
  // this moment.
  cover_ = thumbService().get(windowIsDark(), URI{item.url, item.password}, 0, true);
  if (mounted()) setState();
}

// Looks only at which characters are used, not at what they mean: "9-2" or "-" passes here and is
// refused in shouldStart, where no range is left of it.
void SplitContentsState::checkCustomTextFieldChanged() {
  const AppLocalizations& texts = AppLocalizations::of(context());
  // Remembered before the test, so the listener does not check the same text again.
  checkedText_ = customText_->text();
  customTextError_.clear();
  if (checkedText_.empty()) {
    customTextError_ = "* " + std::string(texts.emptyIsNotAllowed());
  } else {
    for (char c : checkedText_) {
      if ((c >= '0' && c <= '9') || c == ' ' || c == ',' || c == '-') continue;
      customTextError_ = "* " + std::string(texts.allowOnlyNumbersSpaceCommaAndHyphen());
      // One message is enough, so the first character that is not allowed ends the search.
      break;
    }
  }
  if (mounted()) setState();
}

// Fills ranges_ for the next start. For a file of 10 pages, "1-5, 8, 11-13" is read as {1, 5}, {8,
// 8} and {11, 13}, and clamping leaves {0, 5} and {7, 8}. With no file, or a page count of zero or
// less, nothing is left.
void SplitContentsState::split() {
  ranges_.clear();
  if (items().empty()) return;
  const std::int64_t pages = items().front()->pages;
  std::vector<PageRange> candidates =
      option_ == SplitOption::custom ? RangeSplitter(customText_->text()).split() : eachPageRanges(pages);
  ranges_ = clampToPages(candidates, pages);
}

ui::Future<bool> SplitContentsState::shouldStart() {
  if (option_ == SplitOption::custom) {
    // Checked again at the start, because a field that was never edited has not been through the
    // listener and may be empty.
    checkCustomTextFieldChanged();
    if (!customTextError_.empty()) return ui::Future<bool>::fromValue(false);
  } else {
    // An error from an earlier custom attempt must not outlive the change to single pages.
    customTextError_.clear();
  }
  split();
  // Ranges that all lie outside the file, or are reversed, leave nothing to send, so the start is
  // refused here and the engine is not asked.
  if (!ranges_.empty()) return ui::Future<bool>::fromValue(true);
  customTextError_ = "* " + std::string(AppLocalizations::of(context()).invalidPages());
  if (mounted()) setState();
  return ui::Future<bool>::fromValue(false);
}

// The ranges move into the run and the member is left empty, so a later start cannot reuse them
// without going through split() again.
void SplitContentsState::startImpl() { ui::unawaited(run(++runs_, std::exchange(ranges_, {}))); }

void SplitContentsState::cancelImpl() {
  if (task_) ui::unawaited(task_->cancel());
}

ui::Future<void> SplitContentsState::run(int run, std::vector<PageRange> ranges) {
  // One file is expected for each range; the number is kept for the final message because the
  // ranges themselves are not passed on.
  const std::size_t count = ranges.size();
  PDFChannel* channel = co_await Processor::instance().connectedChannel();
  // The run may have been cancelled, replaced or lost its page during the wait, so this is asked
  // after each one.
  if (!current(run)) co_return;
  if (!channel) {
    fail(std::string(kTaskFailedText));
    co_return;
  }
  auto task = std::make_shared<Task>(
      *channel, "Split", [](double) {},
      [this, run, count](const json& result) {
        // A late result of an earlier run is dropped here, before it could be paired with the
        // folder of the present one.
        if (run == runs_ && output_) ui::unawaited(onFinished(run, result, *output_, count));
      },
      [] {});
  // Kept before the start is sent, so that a cancel during that wait can reach the task.
  task_ = task;

  // The engine makes the folder itself and refuses one that exists, so
  // the folder is named after a reserved name, which no other caller gets.
  const std::string reserved = co_await reserveResultPath();
  if (!current(run)) co_return;
  if (reserved.empty()) {
    fail(std::string(kTaskFailedText));
    co_return;
  }
  // A reserved "/tmp/x" gives the folder "/tmp/x-parts". It is stored before the task starts,
  // because the result callback needs it.
  output_ = fs::path(reserved + "-parts");
  // The parts of the previous run are forgotten, so a save cannot offer them as the outcome of
  // this one.
  parts_.clear();

  // This reference into the list is used only until the parameters are built; it must not be read
  // after the wait below, when the list may have changed.
  const HomeFileItem& item = *items().front();
  json sent = json::array();
  // Each range goes out as a pair of index and end, so pages 1 to 5 are sent as [0, 5] and page 8
  // as [7, 8].
  for (const PageRange& range : ranges) sent.push_back({range.first, range.last});
  json parameters = {{"url", item.url}, {"password", item.password}, {"output", output_->string()}, {"ranges", sent}};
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

// The result and the folder are taken by value, since the callback's arguments may be gone once
// this coroutine waits.
ui::Future<void> SplitContentsState::onFinished(int run, json result, fs::path output, std::size_t count) {
  std::function<SplitOutcome()> check = [result = std::move(result), output] { return readSplitOutcome(result, output); };
  SplitOutcome outcome = co_await worker().run(std::move(check));
  // Unsaved parts go with the run; the folder after them, once empty.
  for (const fs::path& part : outcome.parts) keepTemporaryResult(part);
  if (!outcome.parts.empty()) keepTemporaryResult(output);
  // Asked only after the files were registered: a run that was cancelled or replaced has still
  // left them on disk.
  if (!current(run)) co_return;
  if (outcome.failure) {
    fail(std::move(*outcome.failure));
    co_return;
  }
  parts_ = std::move(outcome.parts);
  const AppLocalizations& texts = AppLocalizations::of(context());
  std::string message = std::string(texts.successfully()) + " " + std::string(texts.split()) + " " +
                        std::to_string(count) + " " + std::string(texts.files()) + "!";
  ui::unawaited(finish(false, true, std::move(message)));
}

void SplitContentsState::fail(std::string text) {
  // Leaves the running phase first, so the tool can be used again even when the page is gone and
  // no alert appears.
  setPhase(ModulePhase::none);
  if (mounted()) ui::unawaited(showTaskFailedAlert(context(), std::move(text)));
}

ui::Future<bool> SplitContentsState::saveImpl(std::optional<std::string> destination) {
  // No folder chosen, or no parts from the last run, counts as not saved.
  if (!destination || parts_.empty()) return ui::Future<bool>::fromValue(false);
  const fs::path folder(*destination);
  std::vector<ResultMove> moves;
  // The parts never replace files already in the chosen folder.
  for (const fs::path& part : parts_) moves.push_back({part, folder / part.filename(), true});
  return moveResults(std::move(moves), folder);
}

void SplitContentsState::didReset() {
  // Emptying the field is no edit of the user's: nothing to point out.
  checkedText_.clear();
  customTextError_.clear();
  // The listener compares the now empty text with checkedText_, emptied above, and finds them
  // equal. Cleared before that, the field would get the message that empty text is not allowed.
  customText_->clear();
  parts_.clear();
  cover_.reset();
}

ui::WidgetRef SplitContentsState::buildContent(ui::BuildContext& context) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  return HomeSectionContainer({.children = {
                                   ui::SizedBox({.height = 8}),
                                   HomeSectionHeader({.label = std::string(texts.file())}),
                                   HomeSectionBody({.height = 180, .child = fileSection(context)}),
                                   buildOptionsSection(context),
                                   ui::Spacer(),
                                   buildSubmitSection(std::string(texts.split()), 68),
                               }});
}

ui::WidgetRef SplitContentsState::fileSection(ui::BuildContext& context) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  // Without a file there is only the button that opens one; the code below may then rely on
  // items().front().
  if (items().empty()) {
    return ui::Center({.child = ui::SizedBox({
                           .width = 160,
                           .height = 120,
                           .child = ui::Center({.child = MyButton({
                                                    .onPressed = [this] { ui::unawaited(open()); },
                                                    .active = true,
                                                    .height = 84,
                                                    .width = 96,
                                                    .icon = "folder-open",
                                                    .label = std::string(texts.select()) + "...",
                                                })}),
                       })});
  }
  const HomeFileItemPtr& item = items().front();
  // The file is listed before its cover has been asked for, so an empty box holds the place until
  // then.
  ui::WidgetRef cover = cover_ ? ui::WidgetRef(Thumbnail({.thumb = cover_})) : ui::WidgetRef(ui::SizedBox({}));
  // The Change button is off during a run, because open() empties the list and the run reads the
  // file from it after its first waits.
  return ui::Padding({
      .padding = ui::EdgeInsets::all(16),
      .child = ui::Row({
          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
          .children = {ui::SizedBox({.width = 120, .child = std::move(cover)}),
                       ui::VerticalDivider({.height = 64}),
                       ui::Expanded({.child = ui::Column({
                                         .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                         .children = {URLWidget({.path = item->url, .maxWidth = 140}),
                                                      ui::SizedBox({.height = 16}),
                                                      buildFilePropertyList(context, *item),
                                                      ui::Spacer(),
                                                      HomeButton({.label = std::string(texts.change()) + "...",
                                                                  .width = 86,
                                                                  .enabled = !running(),
                                                                  .onPressed = [this] { ui::unawaited(open()); }})},
                                     })})},
      }),
  });
}

ui::WidgetRef SplitContentsState::buildFilePropertyList(ui::BuildContext& context, const HomeFileItem& item) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  return ui::Row({.children = {nameValueTag(context, upperCase(texts.page(), texts.localeName()), std::to_string(item.pages)),
                               ui::SizedBox({.width = 32}),
                               nameValueTag(context, "SIZE", bytesToString(item.size))}});
}

ui::WidgetRef SplitContentsState::buildOptionsSection(ui::BuildContext& context) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  const ThemeEx& ex = ThemeEx::of(context);
  const bool light = ui::Theme::of(context).brightness != ui::Brightness::dark;
  const bool custom = option_ == SplitOption::custom;
  // With single pages chosen the typed text does not matter, so an error left over from it is not
  // shown.
  const bool showError = custom && !customTextError_.empty();
  // The radio's inner callback captures only this state, as it is called after the build has
  // ended. The label and note helpers below hold the theme by reference and so are used only
  // within this build.
  auto radio = [this](SplitOption value) {
    return ui::Radio<SplitOption>({.value = value,
                                   .groupValue = option_,
                                   .onChanged = [this](const SplitOption& chosen) { setOption(chosen); }});
  };
  auto label = [&ex](std::string text) { return ui::Text(std::move(text), {.style = {.color = ex.textColor}}); };
  auto note = [&ex](std::string text) { return ui::Text(std::move(text), {.style = {.color = ex.secondaryTextColor}}); };
  // The error takes the place of the example beside the radio, so the layout does not shift when
  // it appears. It is drawn at about half strength during a run.
  ui::WidgetRef customNote =
      showError ? ui::WidgetRef(ui::Text(customTextError_,
                                         {.style = {.color = MyThemeManager::kError.withAlpha(running() ? 128 : 255),
                                                    .fontSize = 12}}))
                : note("( " + std::string(texts.forExample()) + std::string(kExampleRanges) + " )");
  // The field stays visible with either option but can be edited only with custom ranges, and its
  // border turns to the error colour only in the light theme.
  return ui::SizedBox({
      .width = 400,
      .child = ui::Column({
          .crossAxisAlignment = ui::CrossAxisAlignment::start,
          .children =
              {ui::SizedBox({.height = 16}),
               ui::Row({.children = {radio(SplitOption::each), label(std::string(texts.eachPage())),
                                     ui::SizedBox({.width = 8}),
                                     note("( " + std::string(texts.createOneFileForEachPage()) + " )")}}),
               ui::Row({.children = {radio(SplitOption::custom), label(std::string(texts.custom())),
                                     ui::SizedBox({.width = 8}), ui::Expanded({.child = std::move(customNote)})}}),
               ui::Padding({.padding = {.left = 40},
                            .child = ui::SizedBox({
                                .height = 32,
                                .child = ui::TextField({
                                    .controller = customText_,
                                    .hintText = "     " + std::string(texts.forExample()) + std::string(kExampleRanges),
                                    .dense = true,
                                    .borderColor = light && showError ? kErrorBorder : ui::Color{0xFF9E9E9E},
                                    .enabled = custom,
                                    // Enter does nothing.
                                    .onSubmitted = [](const std::string&) {},
                                }),
                            })})},
      }),
  });
}

}  // namespace folivra
