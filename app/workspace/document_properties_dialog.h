#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/src/datetime.h"
#include "ui/foundation/future.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/text_editing_controller.h"

namespace folivra {

class BackgroundWorker;
class Editor;

// "2024-03-05 14:07:00.000": a document date as the dialog shows it, read to
// the minute and without conversion for its zone; "" for none.
std::string documentDateText(const std::optional<LocalDateTime>& date);

// Shows an open document's file name, size, dates, creator and producer,
// and lets the user edit its title, author, subject and keywords; the
// edited entries are written back to the document as the dialog closes.
class DocumentPropertiesDialog : public ui::StatefulWidget {
 public:
  static constexpr double kWidth = 480;
  static constexpr double kHeight = 480;
  // The entries the user may edit, as the engine names them.
  static const std::vector<std::string>& editableKeys();

  explicit DocumentPropertiesDialog(std::shared_ptr<Editor> editor, ui::Key key = {})
      : StatefulWidget(std::move(key)), editor(std::move(editor)) {}
  std::unique_ptr<ui::StateBase> createState() const override;

  // Borrowed for the two requests; shared so that the write-back still
  // reaches a tab that closed meanwhile.
  std::shared_ptr<Editor> editor;
};

class DocumentPropertiesDialogState : public ui::State<DocumentPropertiesDialog> {
 public:
  DocumentPropertiesDialogState();
  ~DocumentPropertiesDialogState() override;

  bool loaded() const { return loaded_; }
  const std::string& name() const { return name_; }
  const std::string& fileSize() const { return fileSize_; }
  const std::optional<LocalDateTime>& created() const { return created_; }
  const std::optional<LocalDateTime>& modified() const { return modified_; }
  // The entries as read or last written, by key; "" for a missing one.
  const std::map<std::string, std::string>& entries() const { return entries_; }
  // The field of an editable key.
  ui::TextEditingController& field(const std::string& key) const { return *fields_.at(key); }

  void initState() override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  ui::Future<void> load();
  ui::Future<void> writeBack();

  std::shared_ptr<BackgroundWorker> worker_;
  bool loaded_ = false;
  std::string name_;
  std::string fileSize_;
  std::optional<LocalDateTime> created_;
  std::optional<LocalDateTime> modified_;
  std::map<std::string, std::string> entries_;
  std::map<std::string, std::shared_ptr<ui::TextEditingController>> fields_;
};

// Opens the dialog over `context`'s navigator as "dialog/documentproperties";
// completes when it closes.
ui::Future<void> showDocumentPropertiesDialogDialog(const ui::BuildContext& context, std::shared_ptr<Editor> editor);

}  // namespace folivra
