#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "pdf/src/uri.h"
#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"
#include "ui/widgets/framework.h"

namespace folivra {

class BackgroundWorker;
class EditorWorkspace;
class Task;

// Makes a smaller copy of the open document's file at one of three image
// qualities, shows the sizes before and after, and then replaces the file
// with it (the tab reloads) or moves it elsewhere. The copy is made from the
// file on disk, so replacing is refused while the tab has unsaved changes.
class CompressDialog : public ui::StatefulWidget {
 public:
  static constexpr double kWidth = 420;
  static constexpr double kHeight = 340;
  enum class Quality { low, medium, high };
  // What the engine is asked for at each quality.
  static double qualityValue(Quality quality);

  explicit CompressDialog(std::shared_ptr<EditorWorkspace> workspace, ui::Key key = {})
      : StatefulWidget(std::move(key)), workspace(std::move(workspace)) {}
  std::unique_ptr<ui::StateBase> createState() const override;

  std::shared_ptr<EditorWorkspace> workspace;
};

// The reduction in whole percent, rounded up and never below 0; "*" while
// either size is unknown.
std::string compressReductionText(std::optional<std::int64_t> fileSize, std::optional<std::int64_t> compressedSize);

class CompressDialogState : public ui::State<CompressDialog> {
 public:
  using Quality = CompressDialog::Quality;

  CompressDialogState();
  ~CompressDialogState() override;

  Quality quality() const { return quality_; }
  // Starts a compression at `quality`; the one running is cancelled.
  void setQuality(Quality quality);
  std::optional<std::int64_t> fileSize() const { return fileSize_; }
  // Known once the latest compression wrote a file.
  std::optional<std::int64_t> compressedSize() const { return compressedSize_; }
  // Replacing the document's file: only with a result, and without unsaved
  // changes, which the reload would drop.
  bool canSave() const;
  bool canSaveAs() const;

  void initState() override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  // One compression: its task, its temporary file and its place in the order.
  struct Run {
    int generation = 0;
    std::string output;
    std::shared_ptr<Task> task;
    URI source;  // the file compressed, with its password
  };

  ui::Future<void> startCompress();
  void onTaskEnded(int generation, const nlohmann::json* finished);
  ui::Future<void> takeResult(int generation, std::string output, URI source);
  ui::Future<void> reportFailure();
  void dropRun(int generation, bool deleteOutput);
  void cancelCompress();
  ui::Future<void> saveAs();
  // Moves the result onto `target`; a move onto the document's own file
  // reloads the tab. Closes the dialog once moved.
  ui::Future<void> saveCompress(std::string target);
  void deleteFile(std::string path);

  Quality quality_ = Quality::medium;
  std::optional<std::int64_t> fileSize_;
  std::optional<std::int64_t> compressedSize_;
  // The temporary file of the latest finished compression.
  std::string outputPath_;
  int generation_ = 0;
  std::vector<Run> runs_;
  bool moving_ = false;
  std::shared_ptr<BackgroundWorker> worker_;
  std::optional<ui::ListenerId> dirtyListener_;
};

// Opens the dialog over `context`'s navigator as "dialog/compress";
// completes when it closes.
ui::Future<void> showCompressDialog(const ui::BuildContext& context, std::shared_ptr<EditorWorkspace> workspace);

}  // namespace folivra
