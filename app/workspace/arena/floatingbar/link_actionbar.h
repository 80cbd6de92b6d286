#pragma once

#include <memory>

#include "pdf/src/annotation/annotation_link.h"
#include "workspace/arena/floatingbar/floatingbar.h"

namespace folivra {

// The bar of a selected link: the button whose popup edits where the link
// leads (opening by itself once when the link was selected for editing,
// as right after it was drawn), copy and delete.
class LinkActionbar : public Floatingbar {
 public:
  static constexpr const char* kPopupName = "edit_floatingbar_hyperlink";

  explicit LinkActionbar(std::shared_ptr<AnnotationLink> link);
  std::unique_ptr<ui::StateBase> createState() const override;

  std::shared_ptr<AnnotationLink> link;
};

class LinkActionbarState : public ui::State<LinkActionbar> {
 public:
  bool measuring() const { return measuring_; }

  void didChangeDependencies() override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  bool dependenciesSeen_ = false;
  bool measuring_ = false;
  // Set when the bar came for a link being edited; cleared by the build
  // that uses it, so the popup opens by itself at most once.
  bool openAtOnce_ = false;
  bool listening_ = false;
  ui::ListenerId selectionListener_{};
};

}  // namespace folivra
