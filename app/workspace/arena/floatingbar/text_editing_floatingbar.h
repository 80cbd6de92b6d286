#pragma once

#include <functional>
#include <memory>
#include <string>

#include "pdf/src/face.h"
#include "pdf/src/para/text_storage.h"
#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"
#include "ui/painting/text_style.h"
#include "workspace/arena/floatingbar/floatingbar.h"

namespace folivra {

// The bar of a selected free text or text block of the page: the face
// family, size, bold and italic, colour and alignment of its text, and
// delete. It works on the text target alone, which applies each change to
// its text or current selection; until the face list has loaded and the
// target is ready it is empty, so it measures 0 wide and does not show.
class TextEditingFloatingbar : public Floatingbar {
 public:
  static constexpr double kFamilyButtonWidth = 120;
  // The background of a bold, italic or alignment button that is on.
  static constexpr ui::Color kPressedColor{0x33000000};

  // `target` keeps the element that owns it alive; `onDelete` deletes the element.
  TextEditingFloatingbar(std::shared_ptr<TextStorage> target, std::function<void()> onDelete);
  std::unique_ptr<ui::StateBase> createState() const override;

  // The text form of an alignment in the recorded button names and keys:
  // "start", "center" or "end".
  static std::string alignmentName(ui::TextAlign align);

  std::shared_ptr<TextStorage> target;
  std::function<void()> onDelete;
};

class TextEditingFloatingbarState : public ui::State<TextEditingFloatingbar> {
 public:
  // The face of the target's face name: one of the system's, else a
  // document face made for it.
  FacePtr face() const;
  // Switches the target to the face of its family with these traits; when
  // the family has no such face nothing changes.
  void toggleFaceTraits(bool bold, bool italic);
  // The family the user chose: its first face, when it is a system family.
  ui::Future<void> chooseFamily(std::string family);
  void onFontSizeSubmit(double size);
  bool measuring() const { return measuring_; }

  void initState() override;
  void didChangeDependencies() override;
  void didUpdateWidget(const TextEditingFloatingbar& old) override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  void listenToTarget();
  void unlistenTarget();
  void rebuild();
  ui::WidgetRef familyButton(const FacePtr& current);
  ui::WidgetRef traitButton(const char* icon, const char* tooltip, const char* traced, bool enabled, bool on,
                            std::function<void()> press);
  ui::WidgetRef colorButton(ui::BuildContext& context);
  ui::WidgetRef alignButton(ui::TextAlign align, const char* icon, const char* tooltip);

  bool measuring_ = false;
  bool dependenciesSeen_ = false;
  std::shared_ptr<TextStorage> listened_;
  ui::ListenerId targetListener_{}, facesListener_{};
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
