#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "home/batch_results.h"

namespace folivra {

class Task;

// The image quality the engine compresses to.
enum class CompressQuality { low, medium, high };
// What the engine is sent: 0.2, 0.6, 0.9.
double compressQualityValue(CompressQuality quality);

// One listed file of the compress tool.
struct CompressItem : BatchResultItem {
  using BatchResultItem::BatchResultItem;
  // The length of the last compressed result; -1 until known.
  std::int64_t compressedSize = -1;
  // The engine task of the last compression.
  std::shared_ptr<Task> task;
};

// The compress tool: compresses the listed files one after the other into
// temporary files, which then replace the sources or go into a folder.
class CompressContents : public HomeModeWidget {
 public:
  using HomeModeWidget::HomeModeWidget;
  std::unique_ptr<ui::StateBase> createState() const override;
};

class CompressContentsState : public BatchResultState {
 public:
  CompressQuality quality() const { return quality_; }
  // Ignored while running.
  void setQuality(CompressQuality quality);

  void dispose() override;

 protected:
  ui::WidgetRef buildContent(ui::BuildContext& context) override;
  HomeFileItemPtr createItem(std::string path) override { return std::make_shared<CompressItem>(std::move(path)); }
  void startImpl() override;
  void cancelImpl() override;
  bool readsSizes() const override { return true; }

 private:
  ui::Future<void> run(std::uint64_t run);
  // Compresses one file and waits for the engine's end of it.
  ui::Future<void> compressItem(std::shared_ptr<CompressItem> item, std::uint64_t run);
  ui::WidgetRef qualityOptions();
  ui::WidgetRef optionButton(CompressQuality value, std::string label);
  ui::WidgetRef row(std::optional<int> index, const HomeFileItemPtr& item);
  ui::WidgetRef compressedField(const CompressItem& item);

  CompressQuality quality_ = CompressQuality::medium;
  // The item whose task is under way.
  std::shared_ptr<CompressItem> current_;
  // The end of that task: its finished event, or none when cancelled. The
  // page completes it itself when it goes, since the engine may never answer.
  std::optional<ui::Completer<std::optional<nlohmann::json>>> ending_;
};

}  // namespace folivra
