#pragma once

#include "pdf/src/annotation/signature_sample.h"
#include "ui/foundation/change_notifier.h"
#include "ui/widgets/framework.h"

namespace folivra {

class Editor;

// The user's signature samples, the one the signature tool places marked: a
// row per sample to choose it, recolour it, change its line width or remove
// it, and a button that opens the add-signature dialog.
class SignatureListPanel : public ui::StatefulWidget {
 public:
  static constexpr double kWidth = 280;

  explicit SignatureListPanel(Editor& editor, ui::Key key = {}) : StatefulWidget(std::move(key)), editor_(&editor) {}
  Editor& editor() const { return *editor_; }
  std::unique_ptr<ui::StateBase> createState() const override;

 private:
  Editor* editor_;
};

class SignatureListPanelState : public ui::State<SignatureListPanel> {
 public:
  // At most one of the two is set.
  const SignatureSamplePtr& thicknessEditing() const { return thicknessEditing_; }
  const SignatureSamplePtr& colorEditing() const { return colorEditing_; }

  // The row's tap: the sample becomes the one placed, and the popup closes.
  void choose(const SignatureSamplePtr& sample);
  // The row's buttons: each opens its editor for the sample, or closes it
  // when it is open for that sample, and closes the other editor.
  void toggleColorEditor(const SignatureSamplePtr& sample);
  void toggleThicknessEditor(const SignatureSamplePtr& sample);
  // Takes the sample out of the stored list; the sample placed stays the same
  // one unless it was this one, then the first becomes it.
  void remove(const SignatureSamplePtr& sample);
  // Closes the popup, then asks the arena to open the add-signature dialog
  // for this editor.
  void addSignature();

  void initState() override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  ui::WidgetRef item(ui::BuildContext& context, const SignatureSamplePtr& sample, bool active);
  ui::WidgetRef thicknessEditor(ui::BuildContext& context, const SignatureSamplePtr& sample);
  ui::WidgetRef colorEditor(const SignatureSamplePtr& sample);
  ui::WidgetRef editorFrame(ui::BuildContext& context, ui::WidgetRef child);

  SignatureSamplePtr thicknessEditing_;
  SignatureSamplePtr colorEditing_;
  ui::ListenerId samplesListener_{};
  ui::ListenerId modeListener_{};
};

}  // namespace folivra
