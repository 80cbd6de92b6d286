#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "common/file_stamp.h"
#include "ui/foundation/future.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/scroll_controller.h"

namespace folivra {

class BackgroundWorker;
struct HomeMode;

// Where a page's run stands: no run, a run under way, or a finished run
// whose results wait in temporary files.
enum class ModulePhase { none, running, finished };

// One chosen file of a tool page; each tool adds its own fields.
struct HomeFileItem {
  explicit HomeFileItem(std::string url) : url(std::move(url)) {}
  virtual ~HomeFileItem() = default;

  std::string url;
  // What opened the file in the chooser; "" when it needs none.
  std::string password;
  // -1 until read.
  std::int64_t size = -1;
  // 0 until read, and for a file the engine cannot read.
  std::int64_t pages = 0;
  // Processed in the current run.
  bool done = false;
};
using HomeFileItemPtr = std::shared_ptr<HomeFileItem>;

// The page of one home mode. The mode table makes one of each and every
// Home tab shows the same objects; each tab's page view gives each its own
// state, so tabs keep separate file lists.
class HomeModeWidget : public ui::StatefulWidget {
 public:
  explicit HomeModeWidget(std::type_index intentType) : StatefulWidget({}), intentType(intentType) {}
  // The row of the mode table whose command this page answers.
  const HomeMode& mode() const;
  const std::type_index intentType;
};

// One result file of a run and where saving puts it.
struct ResultMove {
  std::filesystem::path from;
  std::filesystem::path to;
  // A file already at `to` is the user's own and stays: the result then
  // takes the first free numbered variant of the name. Off where the move
  // is meant to replace (a result in place of its source, a path the
  // user confirmed).
  bool keepsExisting = false;
  // Given: the file at `to` as the run read it. Written into or put in
  // another file's place since, it is no longer the file the user chose,
  // and this result does not replace it.
  std::optional<NamedFile> replacesOnly;
};

// "stem (k).ext" of a file name: the variant a result takes beside a file
// of its name, its stem cut where the whole would be too long a name.
std::string numberedVariant(const std::filesystem::path& name, int k);

// The common state of the home pages: the chosen files, the phase of a run,
// and the shared sections of the tool pages. Each page supplies the hooks.
// A run's temporary results, handed over with keepTemporaryResult, are
// deleted when the list is reset or cleared, a new run starts, or the state
// goes.
class HomeModeState : public ui::State<HomeModeWidget> {
 public:
  using RowBuilder = std::function<ui::WidgetRef(std::optional<int> index, const HomeFileItemPtr& item)>;
  struct InputSectionOptions {
    std::optional<std::string> subLabel;
    // Given: the rows can be dragged; old and new positions as swap takes them.
    std::function<void(int from, int to)> onReorder;
  };

  static constexpr double kProgressFloor = 0.1;

  HomeModeState();
  ~HomeModeState() override;

  const std::vector<HomeFileItemPtr>& items() const { return items_; }
  ModulePhase phase() const { return phase_; }
  bool running() const { return phase_ == ModulePhase::running; }
  ui::ScrollController& scrollController() { return scrollController_; }

  // Lets the user choose PDF files and appends those not listed yet; true
  // when the chooser returned any file.
  ui::Future<bool> addItems(bool allowsMultipleSelection = true);
  void removeItem(const HomeFileItem& item);
  // Empties the list; the phase stays.
  void clearItems();
  // Moves the item at `from` before the one that was at `to`.
  void swap(int from, int to);
  // A run, when shouldStart agrees.
  ui::Future<void> start();
  void cancel();
  // Ends a run and offers its results in the finished dialog; completes when
  // the dialog has closed.
  ui::Future<void> finish(bool canSave, bool chooseFolder, std::string message);
  void reset();

  // The shared sections. The input section takes the free height of the
  // page's column (it is an Expanded).
  ui::WidgetRef buildInputSection(const RowBuilder& rowBuilder, InputSectionOptions options = {});
  // The start button also needs `startAllowed` (the protect page's matching
  // passwords).
  ui::WidgetRef buildSubmitSection(std::string label, double width, ui::WidgetRef additionalButton = nullptr,
                                   bool startAllowed = true);
  // For the title row (no item) a disabled look-alike.
  ui::WidgetRef buildRemoveItemButton(const HomeFileItemPtr& item);
  ui::WidgetRef filesPlaceholder();
  static ui::WidgetRef lvText(std::string text, bool header = false);

  // The progress bar's value while running: the page's progress, at least
  // the floor.
  double shownProgress() const;

  // The run's result files in the temporary folder, deleted with the run.
  void keepTemporaryResult(std::filesystem::path path);
  // A new reserved temporary path (an empty file), made off the loop thread
  // and deleted with the run; "" when none could be made.
  ui::Future<std::string> reserveResultPath();
  // Deletes one of them at once, off the loop thread: a result known to be
  // failed or rejected does not wait for the run to go, taking room in the
  // small temporary folder.
  void discardTemporaryResult(const std::filesystem::path& path);
  const std::vector<std::filesystem::path>& temporaryResults() const { return temporaryResults_; }
  // Moves each result to its place off the loop thread, making `folder`
  // first when given; true only when every move succeeded. The moved files
  // are no longer the run's to delete. A later call leaves a result where
  // it went when asked for the same place, and copies it from there when
  // asked for another: every try saves all the results where it says.
  ui::Future<bool> moveResults(std::vector<ResultMove> moves, std::optional<std::filesystem::path> folder = {});
  // Where a try of this run saved the result made at `result`; none while
  // no try has.
  std::optional<std::filesystem::path> savedPlace(const std::filesystem::path& result) const;

  void initState() override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override { return buildContent(context); }

 protected:
  // The hooks.
  virtual ui::WidgetRef buildContent(ui::BuildContext& context) = 0;
  virtual HomeFileItemPtr createItem(std::string path) { return std::make_shared<HomeFileItem>(std::move(path)); }
  virtual ui::Future<bool> shouldStart() { return ui::Future<bool>::fromValue(true); }
  virtual void startImpl() {}
  virtual void cancelImpl() {}
  // Moves the results to `destination` (a file or a folder as the dialog
  // asked), or over the sources without one; true only when all was saved.
  virtual ui::Future<bool> saveImpl(std::optional<std::string> /*destination*/) {
    return ui::Future<bool>::fromValue(false);
  }
  virtual double progress() const { return 0; }
  // Which properties the page reads of its files.
  virtual bool readsSizes() const { return false; }
  virtual bool readsPageCounts() const { return false; }
  // What a page clears besides the list on reset.
  virtual void didReset() {}
  // After files were added, before their properties are read.
  virtual void didChangeItems() {}

  void setPhase(ModulePhase phase);
  // The page's thread for disk work, made on first use.
  BackgroundWorker& worker();

 private:
  void addItemInternal(HomeFileItemPtr item);
  void itemsDidChange();
  ui::Future<void> fetchProperties();
  ui::Future<void> onAddItems();
  void onClearItems();
  void deleteTemporaryResults();

  std::vector<HomeFileItemPtr> items_;
  ModulePhase phase_ = ModulePhase::none;
  ui::ScrollController scrollController_;
  std::vector<std::filesystem::path> temporaryResults_;
  // The results of this run that a try saved, by their temporary path:
  // where that try asked for them and where they went.
  struct SavedResult {
    std::filesystem::path askedFor;
    std::filesystem::path placed;
  };
  std::map<std::filesystem::path, SavedResult> savedResults_;
  // Goes with the state, after finishing its jobs; a save under way keeps
  // the state alive until it ends.
  std::unique_ptr<BackgroundWorker> worker_;
};

}  // namespace folivra
