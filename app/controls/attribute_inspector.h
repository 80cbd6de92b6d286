#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/src/logger.h"
#include "controls/inspector_scaffold.h"
#include "pdf/src/attribute.h"
#include "pdf/src/face.h"
#include "ui/foundation/future.h"
#include "ui/widgets/framework.h"

namespace folivra {

// The panel that edits the visual attributes of one attribute set: the
// defaults of a kind or the attributes of one element. One section per
// attribute the set lists as inspectable, in its order: colour, thickness,
// line ending, font. Every change goes into the set at once; the set
// stores it and tells its listeners.
class AttributeInspector : public ui::StatefulWidget {
 public:
  static constexpr double kDefaultWidth = 280;
  // The fifth colour swatch before a colour other than a quick one was shown.
  static constexpr std::uint32_t kInitialCustomColor = 0xFF9E9E9E;

  struct Args {
    ui::Key key;
    // The caller's; it outlives the panel.
    AttributeSet* attributes = nullptr;
    std::optional<double> width;
    // The chip at the top right; none without.
    std::optional<std::string> tag;
  };
  explicit AttributeInspector(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;

  // The sections the panel shows for the set, in order.
  static std::vector<Attribute> inspectable(const AttributeSet& attributes);
};

class AttributeInspectorState : public ui::State<AttributeInspector>, public Logging {
 public:
  bool paletteOpen() const { return paletteOpen_; }
  const FacePtr& currentFace() const { return currentFace_; }
  std::uint32_t customColor() const { return customColor_; }

  // The family's face for the traits becomes the text's face; a family
  // without one leaves everything as it is.
  void toggleFaceTraits(bool bold, bool italic);
  // A size the size button submits; only an acceptable font size (see
  // isAcceptableFontSize) is written.
  void onFontSizeSubmit(double size);
  // Looks the text's face up again; the answer is dropped when the panel
  // has closed meanwhile.
  ui::Future<void> onTextAttributeChanged();
  // The family chosen in the family button, or none for a dismissed menu.
  ui::Future<void> onFamilySelected(std::optional<std::string> name);

  void initState() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  friend ui::Future<void> applyFaceLookup(std::weak_ptr<ui::StateBase>, std::string);
  friend ui::Future<void> applyFamilyLookup(std::weak_ptr<ui::StateBase>, std::string);

  AttributeSet& attributes() const { return *widget().args.attributes; }
  // The set's text, or the defaults of a set that has none.
  TextAttributePtr text() const;
  void applyFamily(const FaceFamilyPtr& family);
  // A swatch or a palette pick: the colour goes into the set and the
  // drop-down that holds the panel closes.
  void pickColor(std::uint32_t color);

  InspectorSection colorSection(ui::BuildContext& context);
  InspectorSection thicknessSection(ui::BuildContext& context);
  InspectorSection endingSection(ui::BuildContext& context);
  InspectorSection textSection(ui::BuildContext& context);
  ui::WidgetRef swatch(ui::BuildContext& context, std::uint32_t color);
  ui::WidgetRef sampleText(ui::BuildContext& context);
  ui::WidgetRef traitButton(bool bold);
  ui::WidgetRef alignButton(ui::TextAlign align);

  bool paletteOpen_ = false;
  FacePtr currentFace_;
  std::uint32_t customColor_ = AttributeInspector::kInitialCustomColor;
};

}  // namespace folivra
