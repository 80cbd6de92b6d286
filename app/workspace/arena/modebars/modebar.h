#pragma once

#include <memory>
#include <vector>

#include "pdf/src/element_type.h"
#include "ui/foundation/change_notifier.h"
#include "ui/widgets/framework.h"

namespace folivra {

class AttributeSet;
class Editor;
class Mode;

// What a tool of a mode bar offers in its popup beside the attribute inspector.
struct ModebarToolOptions {
  // Shown first in the popup.
  ui::WidgetRef auxiliaryView;
  bool disableInspector = false;
  bool disableInspectorTitle = false;
};

// A tool bar of one of the editor's modes: one button per kind, pressing one
// makes it the kind the mode inserts, or switches it off again; the close
// button at the right end leaves the mode.
class Modebar : public ui::StatefulWidget {
 public:
  static constexpr double kCloseButtonWidth = 36;

  Editor& editor() const { return *editor_; }

 protected:
  Modebar(Editor& editor, ui::Key key) : StatefulWidget(std::move(key)), editor_(&editor) {}

 private:
  Editor* editor_;
};

class ModebarState : public ui::State<Modebar> {
 public:
  Editor& editor() const { return widget().editor(); }
  // The bar's own mode.
  virtual Mode& mode() const = 0;
  // The kind the editor's current mode inserts; none without one.
  ElementTypePtr current() const;

  // Runs the kind's intent from the bar, then rebuilds; nothing once the bar
  // has gone.
  void toggleMode(const ElementTypePtr& type);
  // The tool of a kind, over the mode's stored defaults of that kind.
  ui::WidgetRef buildDropdownButton(const ElementTypePtr& type, ModebarToolOptions options = {});

  void initState() override;
  void didUpdateWidget(const Modebar& oldWidget) override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 protected:
  // The row of tools.
  virtual ui::WidgetRef onBuild(ui::BuildContext& context) = 0;
  // A new attribute set over the stored defaults of the kind.
  virtual std::unique_ptr<AttributeSet> attributesOf(const ElementTypePtr& type) const = 0;

 private:
  void listen();
  void unlisten();
  ui::WidgetRef offButton();

  Mode* listened_ = nullptr;
  ui::ListenerId listener_{};
};

// The bar of the annotation mode. Each group of kinds (the text markups, the
// shapes) shows its last chosen member, also after the tool went off.
class AnnotationModebar : public Modebar {
 public:
  explicit AnnotationModebar(Editor& editor, ui::Key key = {}) : Modebar(editor, std::move(key)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
};

class AnnotationModebarState : public ModebarState {
 public:
  static constexpr double kSectionGap = 24;
  static const std::vector<ElementTypePtr>& textMarkupTypes();
  static const std::vector<ElementTypePtr>& shapeTypes();

  const ElementTypePtr& markupMember() const { return markupMember_; }
  const ElementTypePtr& shapeMember() const { return shapeMember_; }
  Mode& mode() const override;

 protected:
  ui::WidgetRef onBuild(ui::BuildContext& context) override;
  std::unique_ptr<AttributeSet> attributesOf(const ElementTypePtr& type) const override;

 private:
  ElementTypePtr markupMember_ = AnnotationTypes::highlight();
  ElementTypePtr shapeMember_ = AnnotationTypes::circle();
};

// The bar of the content mode: text, image and link.
class ContentModebar : public Modebar {
 public:
  explicit ContentModebar(Editor& editor, ui::Key key = {}) : Modebar(editor, std::move(key)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
};

class ContentModebarState : public ModebarState {
 public:
  static constexpr double kToolGap = 12;
  Mode& mode() const override;

 protected:
  ui::WidgetRef onBuild(ui::BuildContext& context) override;
  std::unique_ptr<AttributeSet> attributesOf(const ElementTypePtr& type) const override;
};

// Empty space of the given size between the items of a bar or a panel.
ui::WidgetRef gap(double width, double height = 0);

}  // namespace folivra
