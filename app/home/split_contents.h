#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "home/home_mode_widget.h"
#include "home/range_splitter.h"
#include "ui/widgets/text_editing_controller.h"

namespace folivra {

class Task;
class ThumbData;

// Split into one file per page, or into the typed ranges.
enum class SplitOption { each, custom };

// The split tool: the user picks one PDF file and splits it into one file
// per page or into typed page ranges; the engine writes the parts into a
// temporary folder, and the finished dialog moves them into a folder the
// user chooses.
class SplitContents : public HomeModeWidget {
 public:
  using HomeModeWidget::HomeModeWidget;
  std::unique_ptr<ui::StateBase> createState() const override;
};

class SplitContentsState : public HomeModeState {
 public:
  void initState() override;
  void dispose() override;

  SplitOption option() const { return option_; }
  void setOption(SplitOption option);
  ui::TextEditingController& customText() { return *customText_; }
  // The reason shown under the custom option; "" when there is none.
  const std::string& customTextError() const { return customTextError_; }

 protected:
  ui::WidgetRef buildContent(ui::BuildContext& context) override;
  ui::Future<bool> shouldStart() override;
  void startImpl() override;
  void cancelImpl() override;
  // Moves every part into `destination`, a folder, made when missing.
  ui::Future<bool> saveImpl(std::optional<std::string> destination) override;
  bool readsSizes() const override { return true; }
  bool readsPageCounts() const override { return true; }
  void didReset() override;

 private:
  ui::Future<void> open();
  void updateCover();
  void checkCustomTextFieldChanged();
  void split();
  ui::WidgetRef fileSection(ui::BuildContext& context);
  ui::WidgetRef buildFilePropertyList(ui::BuildContext& context, const HomeFileItem& item);
  ui::WidgetRef buildOptionsSection(ui::BuildContext& context);
  ui::Future<void> run(int run, std::vector<PageRange> ranges);
  ui::Future<void> onFinished(int run, nlohmann::json result, std::filesystem::path output, std::size_t count);
  // As in the combine tool: the latest run, under way, on a shown page.
  bool current(int run) const { return run == runs_ && running() && mounted(); }
  void fail(std::string text);

  std::shared_ptr<Task> task_;
  // The folder the engine writes the last run's parts into, and the parts.
  std::optional<std::filesystem::path> output_;
  std::vector<std::filesystem::path> parts_;
  SplitOption option_ = SplitOption::custom;
  std::shared_ptr<ThumbData> cover_;
  std::shared_ptr<ui::TextEditingController> customText_ = std::make_shared<ui::TextEditingController>();
  std::optional<ui::ListenerId> customTextListener_;
  // The text last checked: moving the caret is no change.
  std::string checkedText_;
  std::string customTextError_;
  // Filled by split, from the start check to the start.
  std::vector<PageRange> ranges_;
  int runs_ = 0;
};

}  // namespace folivra
