/*
 * Carries a tool page through its work: choosing files, reading their properties, running the
 * tool, saving the results and building the shared sections. Files enter through addItems; start
 * asks shouldStart, sets the phase and calls startImpl; finish opens the dialog that saves through
 * saveImpl, for which moveResults does the file work. The list, the phase and the result records
 * belong to the state, while disk jobs run on worker() with their own copies of what they need. A
 * temporary result is listed in temporaryResults_ while it is the run's to delete, and in
 * savedResults_ once a save has placed it.
 */
#include "home/home_mode_widget.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "base/src/background_worker.h"
#include "base/src/file_util.h"
#include "base/src/logger.h"
#include "base/src/path_util.h"
#include "base/src/svg_icon.h"
#include "common/utf8_check.h"
#include "controls/buttons.h"
#include "controls/dialog.h"
#include "controls/file_in_use_alert.h"
#include "controls/pdf_choose_dialog.h"
#include "home/finished_dialog.h"
#include "home/home_blocks.h"
#include "home/home_mode.h"
#include "l10n/app_localizations.h"
#include "pdf/src/processor.h"
#include "pdf/src/processor_passwords.h"
#include "review_prompt.h"
#include "theme.h"
#include "ui/foundation/timer.h"
#include "ui/material/progress_indicator.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/reorderable_list.h"
#include "ui/widgets/scroll_view.h"
#include "ui/widgets/state_coroutine.h"

namespace folivra {

namespace {

using namespace std::chrono_literals;

// The bytes file systems allow one name.
constexpr std::size_t kMaxNameBytes = 255;

ui::WidgetRef circleButton(const std::string& icon, std::function<void()> onPressed,
                           std::optional<std::string> tooltip = std::nullopt) {
  // Read before onPressed is moved into the button below. An empty function gives the greyed icon.
  bool enabled = bool(onPressed);
  return MyIconButton({
      .icon = SVGIcon({.name = icon, .enabled = enabled, .size = 16}),
      .borderRadius = 16,
      .onPressed = std::move(onPressed),
      .tooltip = std::move(tooltip),
      .focusable = true,
  });
}

// `wanted`, or its first numbered variant that names no file yet.
std::filesystem::path freePath(const std::filesystem::path& wanted) {
  std::error_code error;
  std::filesystem::path candidate = wanted;
  // Numbers start at 2, so beside "a.pdf" the next name tried is "a (2).pdf". A check that fails
  // with an error counts as a free name and ends the search, and the bound ends it at variant
  // 10000.
  for (int k = 2; std::filesystem::exists(candidate, error) && k <= 10000; ++k)
    candidate = wanted.parent_path() / numberedVariant(wanted.filename(), k);
  return candidate;
}

}  // namespace

// The result is dereferenced unchecked: the page's intentType must be that of a row, as it is for
// the pages homeModes() makes.
const HomeMode& HomeModeWidget::mode() const { return *getHomeModeByIntentType(intentType); }

HomeModeState::HomeModeState() = default;
HomeModeState::~HomeModeState() = default;

void HomeModeState::initState() {}

void HomeModeState::dispose() {
  // A run still under way would write results nobody deletes.
  if (running()) cancelImpl();
  deleteTemporaryResults();
}

BackgroundWorker& HomeModeState::worker() {
  if (!worker_) worker_ = std::make_unique<BackgroundWorker>();
  return *worker_;
}

// After the page has gone this changes nothing, phase_ included, so a coroutine that resumes late
// can call it without asking mounted() first.
void HomeModeState::setPhase(ModulePhase phase) {
  if (!mounted()) return;
  setState([&] { phase_ = phase; });
}

ui::Future<bool> HomeModeState::addItems(bool allowsMultipleSelection) {
  SharedProcessorPasswords passwords;
  std::vector<URI> chosen = co_await showPDFChooseDialog(allowsMultipleSelection, passwords);
  if (chosen.empty()) co_return false;
  for (URI& uri : chosen) {
    HomeFileItemPtr item = createItem(uri.url);
    item->password = std::move(uri.password);
    addItemInternal(std::move(item));
  }
  // Called once for the whole batch, so the properties are read in one pass and not again for each
  // file.
  itemsDidChange();
  co_return true;
}

// A file already listed keeps its old item, with that item's password and properties, and the new
// one is dropped. The urls are compared as plain strings, so two spellings of one path make two
// items.
void HomeModeState::addItemInternal(HomeFileItemPtr item) {
  if (std::ranges::any_of(items_, [&](const HomeFileItemPtr& listed) { return listed->url == item->url; })) return;
  items_.push_back(std::move(item));
}

void HomeModeState::itemsDidChange() {
  didChangeItems();
  if (mounted()) setState();
  ui::unawaited(fetchProperties());
}

ui::Future<void> HomeModeState::fetchProperties() {
  // Works on a copy of the list, because the user may add, remove or drag files while the reads
  // are awaited. The positions in the answers match this copy, and its shared pointers keep
  // removed items alive until the values are written.
  std::vector<HomeFileItemPtr> items = items_;
  if (readsSizes()) {
    std::vector<std::string> paths;
    for (const HomeFileItemPtr& item : items) paths.push_back(item->url);
    // Reading lengths waits for the disk.
    std::function<std::vector<std::int64_t>()> readSizes = [paths = std::move(paths)] {
          std::vector<std::int64_t> sizes;
          for (const std::string& path : paths) {
            std::error_code error;
            auto size = std::filesystem::file_size(path, error);
            // A file that cannot be measured still adds an entry, -1, or the sizes after it would
            // go to the wrong items.
            sizes.push_back(error ? -1 : static_cast<std::int64_t>(size));
          }
          return sizes;
        };
    std::vector<std::int64_t> sizes = co_await worker().run(std::move(readSizes));
    for (std::size_t i = 0; i < items.size(); ++i) items[i]->size = sizes[i];
  }
  if (readsPageCounts()) {
    // The requests for all files are made first and then awaited together, instead of one after
    // the other.
    std::vector<ui::Future<std::int64_t>> counts;
    for (const HomeFileItemPtr& item : items) counts.push_back(Processor::instance().getPages({item->url, item->password}));
    std::vector<std::int64_t> pages = co_await ui::waitAll(std::move(counts));
    for (std::size_t i = 0; i < items.size(); ++i) items[i]->pages = pages[i];
  }
  if (mounted()) setState();
}

ui::Future<void> HomeModeState::onAddItems() {
  bool added = co_await addItems();
  if (!added || !mounted() || !scrollController_.hasClients()) co_return;
  // The wait gives the list time to lay out the new rows, so that maxScrollExtent, read after it,
  // reaches the last of them. The page may go or the list be emptied meanwhile, hence the second
  // check.
  co_await ui::delay(300ms);
  if (!mounted() || !scrollController_.hasClients()) co_return;
  ui::ScrollPosition* position = scrollController_.position();
  ui::unawaited(scrollController_.animateTo(position->maxScrollExtent(), 1000ms));
}

void HomeModeState::removeItem(const HomeFileItem& item) {
  // Matches the object itself, not its url. The reference must outlive the erase, which can drop
  // the list's own pointer to the item; the remove button's callback holds one for that.
  std::erase_if(items_, [&](const HomeFileItemPtr& listed) { return listed.get() == &item; });
  if (mounted()) setState();
}

void HomeModeState::clearItems() {
  items_.clear();
  deleteTemporaryResults();
  if (mounted()) setState();
}

// Unlike clearItems this also ends a finished phase, and unlike reset it leaves the page's other
// fields alone, as didReset is not called.
void HomeModeState::onClearItems() {
  items_.clear();
  deleteTemporaryResults();
  setPhase(ModulePhase::none);
}

// `to` is a position in the list before the move, and `to` equal to the count means the end. With
// A B C D, swap(0, 2) inserts A before C, giving A B A C D, then erases position 0: B A C D. With
// swap(3, 1) the insertion pushes the old D from 3 to 4, so from + 1 is erased: A D B C. Positions
// out of range change nothing.
void HomeModeState::swap(int from, int to) {
  const int count = static_cast<int>(items_.size());
  if (from < 0 || from >= count || to < 0 || to > count) return;
  // A copy of the pointer, since the insertion may reallocate the vector and the old entry is
  // still needed for the erase.
  HomeFileItemPtr moved = items_[static_cast<std::size_t>(from)];
  items_.insert(items_.begin() + to, moved);
  items_.erase(items_.begin() + (from >= to ? from + 1 : from));
  if (mounted()) setState();
}

ui::Future<void> HomeModeState::start() {
  if (!co_await shouldStart()) co_return;
  // The page went while it was asked: nothing would cancel that run or
  // delete its results.
  if (!mounted()) co_return;
  // The results of the run before are not offered any more.
  deleteTemporaryResults();
  // The phase is set before startImpl, so that running() already holds when the tool begins and
  // dispose can cancel it. The done marks of the run before are cleared first too.
  setPhase(ModulePhase::running);
  for (const HomeFileItemPtr& item : items_) item->done = false;
  startImpl();
}

// The phase changes first, so running() is false by the time cancelImpl is called. Temporary
// results are not deleted here; they go with the next start, clear or reset, or with the state.
void HomeModeState::cancel() {
  setPhase(ModulePhase::none);
  cancelImpl();
}

ui::Future<void> HomeModeState::finish(bool canSave, bool chooseFolder, std::string message) {
  setPhase(ModulePhase::finished);
  if (!mounted()) co_return;
  // Named, not a temporary of the awaited call: the compiler mishandles
  // aggregate temporaries inside co_await expressions.
  FinishedDialogArgs args{.message = std::move(message), .canSave = canSave, .chooseFolder = chooseFolder};
  args.saveImpl = [this](std::optional<std::string> destination) { return saveImpl(std::move(destination)); };
  ui::Future<std::optional<bool>> closed = showFinishedDialog(context(), std::move(args));
  std::optional<bool> saved = co_await closed;
  // Closed without saving, the dialog leaves the phase at finished and keeps the list and the
  // results. A later start, clear or reset removes those results.
  if (!saved.value_or(false)) co_return;
  ReviewPrompter::instance().workFinished("tool");
  reset();
}

// didReset comes last, when the list is empty and the phase is none. It is called even if the page
// went while the finished dialog was open, so an override must not count on being mounted.
void HomeModeState::reset() {
  items_.clear();
  deleteTemporaryResults();
  setPhase(ModulePhase::none);
  didReset();
}

// A progress of 0 or 0.05 shows as 0.1, and 0.4 stays 0.4. The upper end is not limited here.
double HomeModeState::shownProgress() const { return std::max(progress(), kProgressFloor); }

void HomeModeState::keepTemporaryResult(std::filesystem::path path) {
  temporaryResults_.push_back(std::move(path));
  // Handed over after the page went: nothing later would delete it.
  if (!mounted()) deleteTemporaryResults();
}

ui::Future<std::string> HomeModeState::reserveResultPath() {
  // The failure is caught inside the job and becomes an empty string, so the caller tests the path
  // and needs no handler of its own.
  std::function<std::string()> reserve = [] {
    try {
      return generateUniqueTemporaryPath();
    } catch (const std::exception& error) {
      Logger::warn(std::string("No temporary path for a result: ") + error.what());
      return std::string();
    }
  };
  std::string path = co_await worker().run(std::move(reserve));
  // Recorded before the caller gets the path, so the file is deleted with the run even if the tool
  // fails before writing to it.
  if (!path.empty()) keepTemporaryResult(path);
  co_return path;
}

void HomeModeState::discardTemporaryResult(const std::filesystem::path& path) {
  // Only a path still recorded as temporary is deleted. One that has been saved, or was discarded
  // before, is left alone, so a repeated call does nothing.
  const auto kept = std::ranges::find(temporaryResults_, path);
  if (kept == temporaryResults_.end()) return;
  temporaryResults_.erase(kept);
  ui::unawaited(worker().run<bool>([path] {
    std::error_code ignored;
    return std::filesystem::remove(path, ignored);
  }));
}

void HomeModeState::deleteTemporaryResults() {
  // Those saved are the user's files now; only the run's record of them goes.
  savedResults_.clear();
  if (temporaryResults_.empty()) return;
  // The exchange empties the member at once, so a second call finds nothing to do and results
  // added later are not caught up in this job. A file that is already missing is passed over.
  ui::unawaited(worker().run<bool>([paths = std::exchange(temporaryResults_, {})] {
        for (const auto& path : paths) {
          std::error_code ignored;
          std::filesystem::remove(path, ignored);
        }
        return true;
      }));
}

// "report.pdf" with k = 2 has the suffix " (2).pdf", 8 bytes, which leaves 247 for the stem and
// gives "report (2).pdf". The inner min keeps the subtraction from wrapping below zero when the
// extension alone fills the limit; the stem is then empty.
std::string numberedVariant(const std::filesystem::path& name, int k) {
  const std::string suffix = " (" + std::to_string(k) + ")" + name.extension().string();
  // A name beside one near the length limit still has to name a file: the
  // stem gives way, at a whole character.
  const std::string stem = name.stem().string();
  return std::string(utf8PrefixOfBytes(stem, kMaxNameBytes - std::min(suffix.size(), kMaxNameBytes))) +
         suffix;
}

ui::Future<bool> HomeModeState::moveResults(std::vector<ResultMove> moves, std::optional<std::filesystem::path> folder) {
  // One result to save: from its temporary file, or, when an earlier try
  // saved it elsewhere, copied from where it went.
  struct Save {
    ResultMove move;
    std::optional<std::filesystem::path> copiedFrom;
  };
  // Sorts the moves by where each result is now: still temporary, it is moved; saved elsewhere by
  // an earlier try, it is copied from there. A result found in neither record is passed over.
  std::vector<Save> saves;
  for (ResultMove& move : moves) {
    if (std::ranges::find(temporaryResults_, move.from) != temporaryResults_.end()) {
      saves.push_back({std::move(move), std::nullopt});
      continue;
    }
    // The place asked for is compared, not the place taken. If "out.pdf" was asked for and the
    // result went to "out (2).pdf", asking for "out.pdf" again must not make an "out (3).pdf".
    const auto saved = savedResults_.find(move.from);
    // Already where this try asks for it: a try after a partial failure
    // saves only the rest.
    if (saved == savedResults_.end() || saved->second.askedFor == move.to) continue;
    saves.push_back({std::move(move), saved->second.placed});
  }
  for (const Save& save : saves) {
    // These answers are all collected before the first file is touched, so a refusal ends the call
    // with nothing moved.
    if (!save.move.keepsExisting && !co_await mayReplaceFile(save.move.to.string())) co_return false;
  }
  // Each entry: where that result went, nothing when it could not be saved.
  using Placed = std::vector<std::optional<std::filesystem::path>>;
  // The job takes copies, because `saves` is needed again after the wait to match the answers.
  // Each slot of `placed` belongs to the save at the same position and stays empty when that save
  // fails.
  std::function<Placed()> saveAll = [saves, folder] {
    Placed placed(saves.size());
    // Each source this try replaced, as the run read it, and the result now
    // in its place: another listed name of the same file (a link to it)
    // finds this try's result there, which is no other program's change.
    std::vector<std::pair<NamedFile, NamedFile>> replaced;
    if (folder) {
      std::error_code error;
      std::filesystem::create_directories(*folder, error);
      // create_directories reports no error for a folder that is already there. Without a usable
      // folder the slots stay empty, so the whole save counts as failed and the results remain
      // temporary.
      if (error || !std::filesystem::is_directory(*folder)) return placed;
    }
    for (std::size_t i = 0; i < saves.size(); ++i) {
      const ResultMove& move = saves[i].move;
      // Caught for each result separately, so one failure does not stop the results after it.
      try {
        // As a document's save does: a name that names nothing for now is
        // no change, only another file or other bytes are.
        if (move.replacesOnly) {
          const std::optional<NamedFile> now = namedFileAt(move.to);
          if (now && *now != *move.replacesOnly &&
              std::ranges::find(replaced, std::pair{*move.replacesOnly, *now}) == replaced.end())
            throw std::runtime_error("another program changed " + move.to.string() +
                                     " since the run read it");
        }
        // The free name is looked for just before the file is placed, not for the whole batch
        // ahead. Two results that both ask for "out.pdf" thus become "out.pdf" and "out (2).pdf".
        const std::filesystem::path target = move.keepsExisting ? freePath(move.to) : move.to;
        if (saves[i].copiedFrom)
          copyResultFile(*saves[i].copiedFrom, target);
        else
          moveResultFile(move.from, target);
        placed[i] = target;
        if (move.replacesOnly) {
          // Read after the move, so the pair describes the file as it now stands under that name,
          // which the check above compares with for later results.
          if (std::optional<NamedFile> result = namedFileAt(target))
            replaced.emplace_back(*move.replacesOnly, *result);
        }
      } catch (const std::exception& error) {
        Logger::warn(std::string("Saving a result failed: ") + error.what());
      }
    }
    return placed;
  };
  Placed placed = co_await worker().run(std::move(saveAll));
  for (std::size_t i = 0; i < saves.size(); ++i) {
    if (!placed[i]) continue;
    // Only placed results change records. A failed one stays in temporaryResults_, so the next try
    // can move it and the end of the run still deletes it. For a copied result the erase finds
    // nothing, and the entry below then names the newest place.
    std::erase(temporaryResults_, saves[i].move.from);
    savedResults_[saves[i].move.from] = {saves[i].move.to, *placed[i]};
  }
  // With nothing left to save this is true, as when an earlier try had already put the results
  // where this one asks.
  co_return std::ranges::all_of(placed, [](const auto& target) { return target.has_value(); });
}

std::optional<std::filesystem::path> HomeModeState::savedPlace(const std::filesystem::path& result) const {
  const auto saved = savedResults_.find(result);
  if (saved == savedResults_.end()) return std::nullopt;
  return saved->second.placed;
}

ui::WidgetRef HomeModeState::lvText(std::string text, bool header) {
  // Static and without a context of its own, so the theme is looked up by the Builder when the
  // text is built.
  return ui::Builder({.builder = [text = std::move(text), header](ui::BuildContext& context) -> ui::WidgetRef {
    const ThemeEx& ex = ThemeEx::of(context);
    ui::TextStyle style{.color = header ? ex.secondaryTextColor : ex.textColor};
    if (header) style.fontSize = 12;
    return ui::Text(text, {.style = style, .softWrap = false, .overflow = ui::TextOverflow::ellipsis, .maxLines = 1});
  }});
}

ui::WidgetRef HomeModeState::filesPlaceholder() {
  const AppLocalizations& texts = AppLocalizations::of(context());
  return ui::Center({
      .child = ui::Column({
          .mainAxisAlignment = ui::MainAxisAlignment::center,
          .mainAxisSize = ui::MainAxisSize::min,
          .children = {ui::Text(std::string(texts.addFiles()), {.style = {.color = Greys::g500, .fontSize = 18}}),
                       ui::SizedBox({.height = 16}),
                       SVGIcon({.name = "diagram-increase", .opacity = 0.5, .size = 80})},
      }),
  });
}

ui::WidgetRef HomeModeState::buildRemoveItemButton(const HomeFileItemPtr& item) {
  std::function<void()> remove;
  if (item && !running()) {
    // The callback holds its own pointer to the item, which keeps it alive while removeItem drops
    // it from the list. During a run the callback stays empty and the button is disabled.
    remove = [this, item] { removeItem(*item); };
  }
  return MyIconButton({
      .icon = SVGIcon({.name = "bin-1", .enabled = bool(remove), .size = 14}),
      .onPressed = std::move(remove),
      // Fixed English, like the tools' other fixed texts; none on the title row.
      .tooltip = item ? std::optional<std::string>("Cancel") : std::nullopt,
      .focusable = true,
  });
}

ui::WidgetRef HomeModeState::buildInputSection(const RowBuilder& rowBuilder, InputSectionOptions options) {
  const AppLocalizations& texts = AppLocalizations::of(context());
  const bool idle = !running();
  ui::Widgets actions;
  if (!items_.empty()) {
    // Clearing and adding are disabled during a run, which keeps these buttons from changing the
    // list while the tool works on it.
    actions.push_back(circleButton("synchronize-arrow", idle ? std::function<void()>([this] { onClearItems(); }) : nullptr,
                                   "Clear"));
    actions.push_back(ui::SizedBox({.width = 16}));
  }
  actions.push_back(circleButton("common-file-text-add",
                                 idle ? std::function<void()>([this] { ui::unawaited(onAddItems()); }) : nullptr));

  ui::WidgetRef body;
  if (items_.empty()) {
    body = filesPlaceholder();
  } else {
    // Holds rowBuilder by value, since the list asks for rows after this method has returned and
    // its reference parameter may be gone.
    auto row = [this, rowBuilder](int index) -> ui::WidgetRef {
      const HomeFileItemPtr& item = items_[static_cast<std::size_t>(index)];
      return ui::Container({
          .key = ui::ValueKey(index),
          .padding = {.left = 4},
          .decoration = ui::BoxDecoration{.border = ui::Border{.top = ui::BorderSide{.color = Greys::g300, .width = 0.5}}},
          .child = rowBuilder(index, item),
      });
    };
    // Both kinds of list attach to scrollController_, which onAddItems uses to scroll to the end.
    // The placeholder has no list, so there is nothing to scroll then.
    ui::WidgetRef list;
    if (options.onReorder) {
      list = ui::ReorderableListView({
          .controller = &scrollController_,
          .itemCount = static_cast<int>(items_.size()),
          .itemBuilder = [row](ui::BuildContext&, int index) { return row(index); },
          .onReorder = options.onReorder,
      });
    } else {
      list = ui::ListView({
          .controller = &scrollController_,
          .itemCount = static_cast<int>(items_.size()),
          .itemBuilder = [row](ui::BuildContext&, int index) { return row(index); },
      });
    }
    // The title row comes from the same rowBuilder, called without index and item, so a page must
    // handle both being empty. It stands outside the list and stays in view while the rows scroll.
    body = ui::Column({.children = {ui::SizedBox({.height = 40, .child = rowBuilder(std::nullopt, nullptr)}),
                                    ui::Expanded({.child = std::move(list)})}});
  }
  return ui::Expanded({
      .child = ui::Column({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                           .children = {HomeSectionHeader({.label = std::string(texts.files()),
                                                           .subLabel = std::move(options.subLabel),
                                                           .actions = std::move(actions)}),
                                        ui::Expanded({.child = HomeSectionBody({.child = std::move(body)})})}}),
  });
}

ui::WidgetRef HomeModeState::buildSubmitSection(std::string label, double width, ui::WidgetRef additionalButton,
                                                bool startAllowed) {
  const AppLocalizations& texts = AppLocalizations::of(context());
  ui::Widgets row;
  // Takes the free width in both cases, so the buttons keep to the right end whether or not the
  // bar is shown.
  row.push_back(ui::Expanded({
      .child = running() ? ui::WidgetRef(ui::Padding({.padding = {.right = 24},
                                        .child = ui::LinearProgressIndicator({.value = shownProgress(), .minHeight = 8})}))
                         : ui::WidgetRef(ui::SizedBox({})),
  }));
  row.push_back(HomeButton({.label = std::string(texts.cancel()),
                            .width = 76,
                            .visible = running(),
                            .onPressed = [this] { cancel(); }}));
  if (additionalButton) row.push_back(std::move(additionalButton));
  // A finished phase does not disable the button: the tool can be run again on the same list, and
  // start then deletes the results of the run before.
  row.push_back(HomeButton({.label = std::move(label),
                            .width = width,
                            .active = true,
                            .enabled = !running() && !items_.empty() && startAllowed,
                            .onPressed = [this] { ui::unawaited(start()); }}));
  return ui::Row({.mainAxisAlignment = ui::MainAxisAlignment::end, .children = std::move(row)});
}

}  // namespace folivra
