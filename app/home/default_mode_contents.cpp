/*
 * Shows the start page: the Open and New buttons above a grid of recent documents. updateRecents()
 * fills thumbs_ and listeners_ side by side from the history, once at the start and again at each
 * change of the history. A thumb that reports a change redraws the page, and cell() then asks
 * cover() for its picture. cover() has the image file decoded on a worker and keeps the result in
 * covers_. Button presses and taps leave the page as intents through dispatch().
 */
#include "home/default_mode_contents.h"

#include <filesystem>
#include <map>
#include <optional>

#include "actions/intents.h"
#include "base/src/background_worker.h"
#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/my_label.h"
#include "history.h"
#include "home/home_blocks.h"
#include "l10n/app_localizations.h"
#include "pdf/src/thumb.h"
#include "base/src/text_util.h"
#include "theme.h"
#include "trace/tracer.h"
#include "ui/foundation/timer.h"
#include "ui/material/card.h"
#include "ui/material/ink_well.h"
#include "ui/material/theme.h"
#include "ui/painting/image.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/image_widgets.h"
#include "ui/widgets/scroll_view.h"
#include "ui/widgets/state_coroutine.h"
#include "window.h"

namespace folivra {

namespace {

constexpr double kCellWidth = 136;
constexpr double kCoverHeight = 176;
// The cover's 176 and the title's padding of 8 above and 8 below leave 56 for the title itself.
constexpr double kCellHeight = 248;

class DefaultModeContentsState : public HomeModeState {
 public:
  // Without a window there is nothing to listen to and the grid stays empty. The call at the end
  // does the first load, as the history listener only brings later changes.
  void initState() override {
    HomeModeState::initState();
    if (ApplicationWindow* window = ApplicationWindow::instanceOrNull()) {
      // A theme switch redraws the covers in the other scheme.
      brightnessListener_ = window->brightnessNotifier().addListener([this] {
        if (mounted()) setState();
      });
      // A document taken out of the history leaves the shown list at once.
      if (HistoryManager* history = window->historyManager()) {
        historyListener_ = history->addListener([this] {
          if (mounted()) ui::unawaited(updateRecents());
        });
      }
    }
    ui::unawaited(updateRecents());
  }

  // The callbacks capture this, so they must be gone before the state is. The window is looked up
  // again instead of being kept, since it may have closed before the page.
  void dispose() override {
    if (brightnessListener_) {
      if (ApplicationWindow* window = ApplicationWindow::instanceOrNull()) {
        window->brightnessNotifier().removeListener(*brightnessListener_);
      }
    }
    if (historyListener_) {
      ApplicationWindow* window = ApplicationWindow::instanceOrNull();
      if (HistoryManager* history = window ? window->historyManager() : nullptr) {
        history->removeListener(*historyListener_);
      }
    }
    releaseThumbs();
    HomeModeState::dispose();
  }

  const std::vector<std::shared_ptr<ThumbData>>& thumbs() const { return thumbs_; }

 protected:
  ui::WidgetRef buildContent(ui::BuildContext& context) override {
    // The header takes the height it needs and the recents get the rest.
    return ui::Column({
        .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
        .children = {homeHeader(context), ui::Expanded({.child = recentsArea(context)})},
    });
  }

 private:
  // Without a window the covers are asked for in the light scheme.
  static bool isDark() {
    ApplicationWindow* window = ApplicationWindow::instanceOrNull();
    return window && window->brightness() == Brightness::dark;
  }

  // Rebuilds the whole list instead of comparing it with the old one. The old thumbs are released
  // before the wait, so their listeners no longer fire during it.
  ui::Future<void> updateRecents() {
    releaseThumbs();
    ApplicationWindow* window = ApplicationWindow::instanceOrNull();
    HistoryManager* history = window ? window->historyManager() : nullptr;
    if (!history) co_return;
    // The items still belong to the history and are not copied. The loop below has no await, so
    // nothing else on this thread can change them while it runs.
    const HistoryManager::Items* items = co_await history->all();
    if (!mounted()) co_return;
    // Read once, so that the thumbs of one load are all asked for in the same scheme.
    const bool dark = isDark();
    for (const HistoryItem& item : *items) {
      std::shared_ptr<ThumbData> thumb = thumbService().get(dark, URI{item.url(), ""}, 0, true);
      // The listener has to be added before the next line moves the pointer away. Both vectors
      // grow together, which releaseThumbs() relies on.
      listeners_.push_back(thumb->addListener([this] { onCoversUpdated(); }));
      thumbs_.push_back(std::move(thumb));
    }
    // Also needed when the history came back empty, to take the old grid off the page.
    setState();
  }

  // Pairs the vectors by index: listeners_[2] was handed out by thumbs_[2]. With both empty it
  // does nothing, so calling it twice in a row is harmless. covers_ is left alone, so decoded
  // pictures can be used again after a reload.
  void releaseThumbs() {
    for (std::size_t i = 0; i < thumbs_.size(); ++i) thumbs_[i]->removeListener(listeners_[i]);
    thumbs_.clear();
    listeners_.clear();
  }

  void onCoversUpdated() {
    if (mounted()) setState();
  }

  // The page empties its own list and redraws at once, without waiting for the history to report
  // the change.
  void clear() {
    releaseThumbs();
    if (ApplicationWindow* window = ApplicationWindow::instanceOrNull()) {
      if (HistoryManager* history = window->historyManager()) history->clear();
    }
    setState();
  }

  ui::WidgetRef homeHeader(ui::BuildContext& context) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    const bool light = ui::Theme::of(context).brightness != ui::Brightness::dark;
    std::optional<ui::BoxDecoration> decoration;
    // Only the light theme gets a line under the header; otherwise the decoration stays empty.
    if (light) {
      decoration = ui::BoxDecoration{
          .border = ui::Border{.bottom = ui::BorderSide{.color = ui::Theme::of(context).dividerColor, .width = 0.5}}};
    }
    ui::BuildContext* here = &context;
    return ui::Container({
        .padding = ui::EdgeInsets::symmetric(0, 64),
        .decoration = decoration,
        .child = ui::Row({
            .mainAxisAlignment = ui::MainAxisAlignment::center,
            .children = {button("home_open_doc", std::string(texts.open()), "folder-open", true,
                                [here] {
                                  // The source in the intent tells this button apart from a tap on
                                  // a recent cover, which openLater() sends with its own source.
                                  dispatch(std::make_shared<DocumentChooseFilesIntent>(
                                               std::string(intent_source::homeOpenButton)),
                                           here);
                                }),
                         ui::SizedBox({.width = 64}),
                         button("home_new_doc", std::string(texts.newDoc()), "common-file-add", false,
                                [here] {
                                  TRACE_BUTTON("new");
                                  dispatch(std::make_shared<DocumentNewEmptyIntent>(), here);
                                })},
        }),
    });
  }

  // Does nothing without a window or its commands. It is static, so the header's callbacks need
  // only the context and no page state.
  static void dispatch(const IntentPtr& intent, ui::BuildContext* context) {
    ApplicationWindow* window = ApplicationWindow::instanceOrNull();
    if (window && window->commands()) window->commands()->dispatch(intent, context);
  }

  static ui::WidgetRef button(std::string id, std::string label, std::string icon, bool active,
                              std::function<void()> onPressed) {
    return MyButton({
        .onPressed = std::move(onPressed),
        .active = active,
        .debugLabel = std::move(id),
        .elevation = 2,
        .height = 48,
        .width = 108,
        .icon = std::move(icon),
        .iconSize = 20,
        .label = std::move(label),
        .outerMargin = ui::EdgeInsets::all(8),
        .vertical = false,
    });
  }

  ui::WidgetRef recentsArea(ui::BuildContext& context) {
    // With no recents the whole panel is left out, its label and the bin button included.
    if (thumbs_.empty()) return ui::SizedBox({});
    const AppLocalizations& texts = AppLocalizations::of(context);
    const ThemeEx& ex = ThemeEx::of(context);
    return ui::Center({
        .child = ui::Container({
            .padding = {.left = 16, .top = 12, .right = 16, .bottom = 12},
            .decoration = ui::BoxDecoration{.color = ui::Theme::of(context).primaryColorDark,
                                            .borderRadius = ui::BorderRadius{.bottomLeft = ui::Radius::circular(8),
                                                                              .bottomRight = ui::Radius::circular(8)}},
            .width = HomeSectionContainer::kWidth,
            .child = ui::Column({
                .children =
                    {ui::Row({.children = {MyLabel({.text = upperCase(texts.recents(), texts.localeName()),
                                                    .textColor = ex.textColor,
                                                    .backgroundColor = ex.panelHeaderColor}),
                                           ui::Spacer(),
                                           MyIconButton({
                                               .key = ui::ValueKey("home_clear_recents"),
                                               .icon = SVGIcon({.name = "bin-1", .size = 16}),
                                               .borderRadius = 16,
                                               .onPressed = [this] { clear(); },
                                               .constraints = ui::BoxConstraints::tight({32, 32}),
                                           })}}),
                     ui::Expanded({.child = recentsGrid()})},
            }),
        }),
    });
  }

  ui::WidgetRef recentsGrid() {
    // The item count and cell() both go by thumbs_, so the index of a cell is its position in the
    // recents.
    return ui::Padding({
        .padding = ui::EdgeInsets::all(8),
        .child = ui::GridView({
            .controller = &gridController_,
            .maxCrossAxisExtent = kCellWidth,
            .mainAxisSpacing = 8,
            .crossAxisSpacing = 16,
            .mainAxisExtent = kCellHeight,
            .itemCount = static_cast<int>(thumbs_.size()),
            .itemBuilder = [this](ui::BuildContext& context, int index) { return cell(context, index); },
        }),
    });
  }

  ui::WidgetRef cell(ui::BuildContext& context, int index) {
    const std::shared_ptr<ThumbData>& thumb = thumbs_[static_cast<std::size_t>(index)];
    // A changed scheme renders the cover again.
    thumb->setIsDark(isDark());
    // An empty box of the same outer size stands in until the picture is there, so the grid does
    // not shift when covers arrive one by one.
    ui::WidgetRef picture = ui::SizedBox({});
    if (const ui::Image* image = cover(*thumb)) {
      picture = ui::RawImage({.image = *image, .config = {.width = kCellWidth, .height = kCoverHeight}});
    }
    // A copy, since the tap handler may run after thumbs_ has been released. The title below is
    // the file name without its last extension: "/docs/plan.v2.pdf" shows as "plan.v2".
    const std::string url = thumb->uri().url;
    return ui::Column({
        .key = ui::ValueKey(url),
        .children = {ui::SizedBox({.width = kCellWidth, .height = kCoverHeight,
                                   .child = ui::Card({
                                       .color = ui::Theme::of(context).cardColor,
                                       .elevation = 3,
                                       .margin = {},
                                       .clip = ui::Clip::antiAlias,
                                       .child = ui::InkWell({
                                           .onTap = [this, url] { ui::unawaited(openLater(url)); },
                                           .splashColor = MyThemeManager::kAccent.withAlpha(85),
                                           .child = ui::SizedBox::expand(picture),
                                       }),
                                   })}),
                     ui::Padding({.padding = {.top = 8, .bottom = 8},
                                  .child = lvText(std::filesystem::path(url).stem().string())})},
    });
  }

  // Each tap opens after its own wait; two quick taps open twice. The
  // tapped cell may be gone by then (the bin emptied the grid), so the
  // dispatch starts from the page.
  ui::Future<void> openLater(std::string url) {
    co_await ui::delay(DefaultModeContents::kOpenDelay);
    // A page closed during the wait opens nothing, and context() below needs the page to be
    // mounted.
    if (!mounted()) co_return;
    dispatch(std::make_shared<DocumentOpenIntent>(std::vector<std::string>{std::move(url)},
                                                  std::string(intent_source::homeRecents)),
             &context());
  }

  // The decoded picture of a loaded cover, read off the loop thread on first
  // sight; none until then.
  const ui::Image* cover(const ThumbData& thumb) {
    if (!thumb.image()) return nullptr;
    const std::string& path = *thumb.image();
    auto found = covers_.find(path);
    // A path has three states here: no entry when it was never asked for, an entry without a
    // picture while it is being read or after a failed read, and an entry with one. The pointer
    // stays valid when other covers are added, as a std::map does not move its elements.
    if (found != covers_.end()) return found->second ? &*found->second : nullptr;
    // The empty entry goes in before the read starts, so redraws in the meantime do not start a
    // second read of the same file.
    covers_.emplace(path, std::nullopt);
    ui::unawaited(decode(path));
    return nullptr;
  }

  // Takes the path by value, as the caller's reference points into a thumb that may be released
  // during the read. The reader has its own copy too, because it runs on another thread.
  ui::Future<void> decode(std::string path) {
    std::function<ui::Image()> read = [path] { return ui::Image::fromFile(path); };
    ui::Image image = co_await worker().run(std::move(read));
    // The empty entry stays, so an unreadable file is not read again at each redraw.
    if (image.isNull()) co_return;
    covers_[path] = image;
    if (mounted()) setState();
  }

  std::vector<std::shared_ptr<ThumbData>> thumbs_;
  // Same length and order as thumbs_; each id is valid only for the thumb at its index.
  std::vector<ui::ListenerId> listeners_;
  // Keyed by the path of the cover's image file, not by the document's url.
  std::map<std::string, std::optional<ui::Image>> covers_;
  // Kept in the state, so the scroll position outlives a rebuild of the grid.
  ui::ScrollController gridController_;
  // This and the next id stay empty when there was no window or history to listen to, and
  // dispose() tests for that.
  std::optional<ui::ListenerId> brightnessListener_;
  std::optional<ui::ListenerId> historyListener_;
};

}  // namespace

std::unique_ptr<ui::StateBase> DefaultModeContents::createState() const {
  return std::make_unique<DefaultModeContentsState>();
}

}  // namespace folivra
