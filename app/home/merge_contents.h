#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "home/home_mode_widget.h"

namespace folivra {

class Task;

// The combine tool: the user lists PDF files, puts them in order, and the
// engine combines them, in that order, into one new file that the finished
// dialog saves where the user chooses.
class MergeContents : public HomeModeWidget {
 public:
  using HomeModeWidget::HomeModeWidget;
  std::unique_ptr<ui::StateBase> createState() const override;
};

class MergeContentsState : public HomeModeState {
 public:
  // A dropped row, as the reorderable list reports it; a drop while running
  // changes nothing.
  void onReorder(int from, int to);
  // The last progress a run reported; kept between runs.
  double progress() const override { return progress_; }

  // "*" for a negative count, else the count.
  static std::string wrapPages(std::int64_t count);
  // Fixed English in every language.
  static std::string successMessage(std::size_t fileCount);

 protected:
  ui::WidgetRef buildContent(ui::BuildContext& context) override;
  void startImpl() override;
  void cancelImpl() override;
  // Moves the combined file to `destination`, the one file the user chose.
  ui::Future<bool> saveImpl(std::optional<std::string> destination) override;
  bool readsPageCounts() const override { return true; }

 private:
  ui::WidgetRef row(std::optional<int> index, const HomeFileItemPtr& item);
  ui::Future<void> run(int run);
  ui::Future<void> onFinished(int run, nlohmann::json result, std::string output);
  // Whether `run` is the latest one and still under way on a page that is
  // still shown: a closed page keeps its phase.
  bool current(int run) const { return run == runs_ && running() && mounted(); }
  void fail(std::string text);

  std::shared_ptr<Task> task_;
  std::optional<std::string> output_;
  double progress_ = 0;
  // Counts the starts, so that a late answer of an earlier run is ignored.
  int runs_ = 0;
};

}  // namespace folivra
