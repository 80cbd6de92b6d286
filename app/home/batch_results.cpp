/*
 * Supports a batch run from its start to its saved results. beginRun numbers the run and clears
 * old failure marks; the helpers after it note a source, check a result's length and pages, and
 * mark failures. endRun then leads to the finish step or to the alert of failed files, and
 * saveImpl turns the done items into moves. Reading, measuring and deleting files go to the
 * worker, so a run may be outdated when it resumes from a wait.
 */
#include "home/batch_results.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "base/src/background_worker.h"
#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/dialog.h"
#include "pdf/src/processor.h"
#include "theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/state_coroutine.h"

namespace folivra {

namespace fs = std::filesystem;

namespace {

// The tools' alert texts are fixed English, like their other fixed texts.
constexpr std::string_view kFailedTitle = "Error";
constexpr std::string_view kFailedIntro = "These files could not be processed:";
constexpr std::string_view kCloseLabel = "OK";
constexpr ui::Color kDoneColor{0xFF43A047};

// `name`, or its first free variant "stem (k).ext" from k = 2 on.
std::string unusedName(const fs::path& name, std::set<std::string>& used) {
  std::string candidate = name.string();
  // With "a.pdf" and "a (2).pdf" taken, k stops at 3 and "a (3).pdf" is returned.
  for (int k = 2; used.contains(candidate); ++k) candidate = numberedVariant(name, k);
  used.insert(candidate);
  return candidate;
}

}  // namespace

std::vector<ResultMove> batchResultMoves(const std::vector<HomeFileItemPtr>& items,
                                         const std::optional<std::string>& folder) {
  std::vector<ResultMove> moves;
  std::set<std::string> used;
  // A listed source in the folder itself keeps its name for its own result:
  // another file's result must not replace it.
  if (folder) {
    // Appending an empty part gives both sides a trailing separator, so "/out" and "/out/" compare
    // equal.
    const fs::path normalFolder = (fs::path(*folder) / "").lexically_normal();
    for (const HomeFileItemPtr& listed : items) {
      fs::path source = fs::path(listed->url).lexically_normal();
      if ((source.parent_path() / "").lexically_normal() == normalFolder) used.insert(source.filename().string());
    }
  }
  for (const HomeFileItemPtr& listed : items) {
    auto* item = dynamic_cast<const BatchResultItem*>(listed.get());
    // Items of another type, unfinished ones and those without a temporary result yield no move.
    if (!item || !item->done || item->tempOutputURL.empty()) continue;
    fs::path source(item->url);
    fs::path target = source;
    bool replacesSource = true;
    if (folder) {
      target = fs::path(*folder) / source.filename();
      replacesSource = target.lexically_normal() == source.lexically_normal();
      // With folder "/out", the result of "/x/a.pdf" goes to "/out/a (2).pdf" when "/out/a.pdf" is
      // listed too, whose own result keeps "/out/a.pdf".
      if (!replacesSource) target = fs::path(*folder) / unusedName(source.filename(), used);
    }
    // Only a result saved in place of its own source replaces a file.
    ResultMove move{item->tempOutputURL, target, !replacesSource};
    // The identity stored by noteSource goes along, so that a source changed since the run is not
    // replaced.
    if (replacesSource) move.replacesOnly = item->source;
    moves.push_back(std::move(move));
  }
  return moves;
}

double BatchResultState::progress() const {
  // An empty list would divide by zero; 3 done of 4 gives 0.75.
  if (items().empty()) return 0;
  auto done = std::ranges::count_if(items(), [](const HomeFileItemPtr& item) { return item->done; });
  return static_cast<double>(done) / static_cast<double>(items().size());
}

// True for an empty list as well.
bool BatchResultState::finished() const {
  return std::ranges::all_of(items(), [](const HomeFileItemPtr& item) { return item->done; });
}

std::uint64_t BatchResultState::beginRun() {
  for (const HomeFileItemPtr& listed : items()) {
    if (auto* item = dynamic_cast<BatchResultItem*>(listed.get())) item->failed = false;
  }
  // The new number makes isCurrentRun false for an earlier run that resumes from a wait with its
  // old one.
  return ++runNumber_;
}

ui::Future<bool> BatchResultState::saveImpl(std::optional<std::string> folder) {
  std::vector<ResultMove> moves = batchResultMoves(items(), folder);
  std::optional<fs::path> made;
  if (folder) made = fs::path(*folder);
  return moveResults(std::move(moves), std::move(made));
}

ui::Future<void> BatchResultState::noteSource(std::shared_ptr<BatchResultItem> item) {
  // The path is copied, so the worker does not read the item; the shared pointer keeps the item
  // alive until the answer is stored.
  std::function<std::optional<NamedFile>()> read = [path = item->url] { return namedFileAt(path); };
  item->source = co_await worker().run(std::move(read));
}

ui::Future<std::int64_t> BatchResultState::resultLength(std::string path) {
  std::function<std::int64_t()> measure = [path = std::move(path)]() -> std::int64_t {
    std::error_code error;
    auto length = fs::file_size(path, error);
    // A failed size query and a length of zero both give -1, which no written result can have.
    return error || length == 0 ? -1 : static_cast<std::int64_t>(length);
  };
  return worker().run(std::move(measure));
}

ui::Future<bool> BatchResultState::resultHoldsPagesOf(const HomeFileItem& item, std::string output,
                                                      std::string password) {
  URI source{item.url, item.password};
  URI result{std::move(output), std::move(password)};
  return Processor::instance().holdsSamePages(std::move(source), std::move(result));
}

void BatchResultState::discardLateResult(std::string path) {
  std::function<bool()> remove = [path = std::move(path)] {
    // With an error code the removal reports failure instead of throwing, so a file already gone
    // does no harm.
    std::error_code ignored;
    return fs::remove(path, ignored);
  };
  ui::unawaited(worker().run(std::move(remove)));
}

void BatchResultState::failItem(BatchResultItem& item) {
  item.failed = true;
  // The exchange empties the field before the deletion starts, so the item no longer offers that
  // path and a second call deletes nothing.
  if (!item.tempOutputURL.empty()) discardTemporaryResult(std::exchange(item.tempOutputURL, {}));
}

ui::Future<void> BatchResultState::endRun(std::string message) {
  // A page that is gone or a run no longer under way gets neither dialog nor alert.
  if (!mounted() || !running()) co_return;
  if (finished()) {
    co_await finish(true, true, std::move(message));
    co_return;
  }
  // Only the files that are done could be saved: the run ends here.
  std::vector<std::string> failed;
  for (const HomeFileItemPtr& item : items()) {
    if (!item->done) failed.push_back(item->url);
  }
  // The phase is reset before the alert is awaited, so the run does not count as under way while
  // the alert is open.
  setPhase(ModulePhase::none);
  co_await showFailedFilesAlert(context(), failed);
}

ui::WidgetRef batchResultMark(const BatchResultItem& item) {
  ui::WidgetRef icon = item.failed ? SVGIcon({.name = "alert-triangle", .color = MyThemeManager::kError, .size = 14})
                                   : SVGIcon({.name = "check-1", .color = kDoneColor, .size = 14});
  // At opacity 0 the icon still takes its space, so the row does not shift when a mark appears.
  return ui::Opacity({.opacity = item.done || item.failed ? 1.0 : 0.0, .child = std::move(icon)});
}

ui::Future<void> showFailedFilesAlert(const ui::BuildContext& context, const std::vector<std::string>& paths) {
  std::string message(kFailedIntro);
  for (const std::string& path : paths) message += "\n" + path;
  ui::WidgetRef close = ui::Builder({.builder = [](ui::BuildContext& buttonContext) -> ui::WidgetRef {
    return alertAnswerButton(buttonContext,
                             {.active = true,
                              .debugLabel = "failed_files_ok",
                              .height = 40,
                              .width = 100,
                              .label = std::string(kCloseLabel)},
                             true);
  }});
  ui::Future<std::optional<bool>> closed =
      showAlertDialog<bool>(context, "failed_files", std::string(kFailedTitle), std::move(message), {close});
  // Waits until the alert closes and drops its answer.
  co_await closed;
}

}  // namespace folivra
