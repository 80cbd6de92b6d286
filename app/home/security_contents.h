#pragma once

#include <memory>
#include <string>

#include "home/batch_results.h"

namespace folivra {

class SetPasswordController;

// One listed file of the protect tool.
struct ProtectItem : BatchResultItem {
  using BatchResultItem::BatchResultItem;
  // The file needs a password to open: the one it was chosen with, or the
  // one the last run gave it.
  bool encrypted = false;
};

// The protect tool: gives the listed files one new password, or removes
// their passwords, one file after the other into temporary files, which
// then replace the sources or go into a folder.
class SecurityContents : public HomeModeWidget {
 public:
  using HomeModeWidget::HomeModeWidget;
  std::unique_ptr<ui::StateBase> createState() const override;
};

class SecurityContentsState : public BatchResultState {
 public:
  SecurityContentsState();
  ~SecurityContentsState() override;

  SetPasswordController& passwordController() { return *setPasswordController_; }
  // The Remove Password button: empties the fields and runs with no password.
  void removePasswords();

 protected:
  ui::WidgetRef buildContent(ui::BuildContext& context) override;
  HomeFileItemPtr createItem(std::string path) override { return std::make_shared<ProtectItem>(std::move(path)); }
  ui::Future<bool> shouldStart() override;
  void startImpl() override;
  // Nothing: the file under way finishes, the run stops before the next.
  void cancelImpl() override {}
  void didReset() override { onReset(); }
  ui::Future<bool> saveImpl(std::optional<std::string> folder) override;
  void didChangeItems() override;

 private:
  void onReset();
  ui::Future<void> run(std::uint64_t run);
  // Writes one file anew under the run's password: the engine rewrites it,
  // or a copy does when it has that password already.
  ui::Future<void> encryptItem(std::shared_ptr<ProtectItem> item, std::uint64_t run);
  ui::Future<bool> copyToResult(std::string source, std::string output);
  ui::WidgetRef row(std::optional<int> index, const HomeFileItemPtr& item);
  ui::WidgetRef statusField(const ProtectItem& item);

  std::shared_ptr<SetPasswordController> setPasswordController_;
  // The password the current run applies; "" removes protection.
  std::string newPassword_;
  // Only while Remove Password starts its run.
  bool removing_ = false;
};

}  // namespace folivra
