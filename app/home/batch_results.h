#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "home/home_mode_widget.h"

namespace folivra {

// A listed file whose run writes one result in the temporary folder.
struct BatchResultItem : HomeFileItem {
  using HomeFileItem::HomeFileItem;
  // The temporary result of the file's last run; "" before its first.
  std::string tempOutputURL;
  // The last run could not make this file's result.
  bool failed = false;
  // The source as the last run was about to read it: its result replaces
  // it only while it is still that file.
  std::optional<NamedFile> source;
};

// Where saving puts the results of the done items: onto their own sources
// without a folder; in the folder under their sources' names otherwise,
// where a name an earlier item took, or a listed source in that folder
// has, gets " (2)", " (3)", ... before its extension. An item that is not
// done is left out: only a checked result may replace anything, and only
// while its source is still the file the run read.
std::vector<ResultMove> batchResultMoves(const std::vector<HomeFileItemPtr>& items,
                                         const std::optional<std::string>& folder);

// The common state of the tools that process the listed files one after the
// other into temporary results (compress, protect): progress, the reserved
// result paths, the check of a result, saving, and how a run ends.
class BatchResultState : public HomeModeState {
 protected:
  double progress() const override;
  ui::Future<bool> saveImpl(std::optional<std::string> folder) override;

  // Every listed file is done.
  bool finished() const;
  // At every start: a new run, the marks of the last run's failures
  // cleared. A run started before it, which may still wait for the engine or
  // the disk, is over from now on (see runGoesOn).
  std::uint64_t beginRun();
  // The run `run` is the page's latest and the page still shows it.
  bool isCurrentRun(std::uint64_t run) const { return mounted() && run == runNumber_; }
  // That run goes on with its next file: it is current and not cancelled.
  bool runGoesOn(std::uint64_t run) const { return isCurrentRun(run) && running(); }
  // Notes the item's source as it is now, before the run reads it.
  ui::Future<void> noteSource(std::shared_ptr<BatchResultItem> item);
  // The length of a result; -1 when it is missing or empty, so that only a
  // written file counts.
  ui::Future<std::int64_t> resultLength(std::string path);
  // Whether the result at `output` opens with `password` and holds the
  // item's pages: a result is offered only then.
  ui::Future<bool> resultHoldsPagesOf(const HomeFileItem& item, std::string output, std::string password);
  // Deletes a result written after the page went, when its run's results
  // were already deleted.
  void discardLateResult(std::string path);
  // Marks the item failed and deletes the result its run reserved or wrote.
  void failItem(BatchResultItem& item);
  // After the last file of a run still under way: the finished dialog with
  // `message` when every file is done, else the end of the run with the
  // alert that names the failed files.
  ui::Future<void> endRun(std::string message);

 private:
  std::uint64_t runNumber_ = 0;
};

// The mark of a file's last run, 14 pixels: a green check when done, a red
// warning when it failed, else nothing in the same space.
ui::WidgetRef batchResultMark(const BatchResultItem& item);

// The alert "Error" that names the files a run could not process, with one
// button that closes it.
ui::Future<void> showFailedFilesAlert(const ui::BuildContext& context, const std::vector<std::string>& paths);

}  // namespace folivra
