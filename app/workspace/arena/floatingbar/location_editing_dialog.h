#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "pdf/src/annotation/annotation_link.h"
#include "pdf/src/uri.h"
#include "ui/foundation/future.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/text_editing_controller.h"

namespace folivra {

class Editor;

// The popup contents that edit where a link leads: a page of the document,
// typed or picked with the page locator and previewed, or a web address.
// What it shows is written into the link when it goes away; a page number
// outside the document is never written.
class LocationEditingDialog : public ui::StatefulWidget {
 public:
  static constexpr double kWidth = 320;
  static constexpr double kContentsHeight = 176;
  static constexpr double kToggleHeight = 30;
  static constexpr double kPreviewWidth = 260;
  static constexpr double kPreviewHeight = 96;
  static constexpr double kAddressHeight = 100;

  // Lets the user pick a place in the link's document; none when cancelled.
  using PlacePicker = std::function<ui::Future<std::optional<Destination>>(
      const ui::BuildContext& context, Editor& editor, std::optional<Destination> start)>;
  // Replaces the page locator; an empty function restores it.
  static void setPlacePickerForTesting(PlacePicker picker);

  explicit LocationEditingDialog(std::shared_ptr<AnnotationLink> link, ui::Key key = {})
      : StatefulWidget(std::move(key)), link(std::move(link)) {}
  std::unique_ptr<ui::StateBase> createState() const override;

  std::shared_ptr<AnnotationLink> link;
};

class LocationEditingDialogState : public ui::State<LocationEditingDialog> {
 public:
  bool web() const { return web_; }
  ui::TextEditingController& pageField() const { return *pageField_; }
  ui::TextEditingController& addressField() const { return *addressField_; }
  const std::optional<ui::Offset>& locatedPoint() const { return located_; }
  // The page number the page field names, when the document has that page.
  std::optional<int> typedPage() const;

  void switchKind(bool web);
  ui::Future<void> locate();

  void initState() override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  int pageCount() const;
  // The link takes what the dialog shows.
  void writeBack();
  ui::WidgetRef toggleBar(ui::BuildContext& context);
  ui::WidgetRef toggleOption(ui::BuildContext& context, const char* label, bool chosen, bool web);
  ui::WidgetRef pageContents(ui::BuildContext& context);
  ui::WidgetRef preview(ui::BuildContext& context);
  ui::WidgetRef webContents(ui::BuildContext& context);
  void close();

  bool web_ = false;
  std::shared_ptr<ui::TextEditingController> pageField_ = std::make_shared<ui::TextEditingController>();
  std::shared_ptr<ui::TextEditingController> addressField_ = std::make_shared<ui::TextEditingController>();
  ui::FocusNode pageFocus_;
  ui::FocusNode addressFocus_;
  std::optional<ui::Offset> located_;
  // Whether the user has typed in the page field.
  bool pageTyped_ = false;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
