#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/src/element_type.h"
#include "ui/foundation/change_notifier.h"

namespace folivra {

class AttributeSet;
class Editor;
class SignatureSample;

// A mode's name in the title band; the text is read anew each time, so it
// follows the language in force.
class ModeLabel {
 public:
  explicit ModeLabel(std::function<std::string()> text) : text_(std::move(text)) {}
  std::string name() const { return text_(); }

 private:
  std::function<std::string()> text_;
};

namespace ModeLabels {
const ModeLabel& none();        // "None" in every language
const ModeLabel& content();     // "Edit"
const ModeLabel& annotation();  // "Annotate"
}  // namespace ModeLabels

inline constexpr std::string_view kNoneDomain = "NONE";

// One of an editor's three modes: viewing, annotating or editing page
// content. It names its domain (the engine handler of its elements) and
// holds the kind the next insertion creates.
class Mode : public ui::ChangeNotifier {
 public:
  Mode(Editor& editor, std::string_view domain) : editor_(editor), domain_(domain) {}
  ~Mode() override = default;

  Editor& editor() const { return editor_; }
  const std::string& domain() const { return domain_; }
  bool isAnnotation() const { return domain_ == kAnnotationDomain; }
  bool isContent() const { return domain_ == kContentDomain; }
  bool isNone() const { return domain_ == kNoneDomain; }
  const ModeLabel& label() const;

  const ElementTypePtr& activeType() const { return activeType_; }
  // Also when it is the same kind: listeners hear it and the editor selects nothing.
  void setActiveType(ElementTypePtr type);

  // The editor calls these when the mode becomes current and stops being it.
  virtual void onActive() {}
  virtual void onInactive() {}

  std::string toString() const { return domain_; }

 private:
  Editor& editor_;
  std::string domain_;
  ElementTypePtr activeType_;
};

class NoneMode : public Mode {
 public:
  explicit NoneMode(Editor& editor) : Mode(editor, kNoneDomain) {}
  void onActive() override;
};

// Adding and editing annotations. It also keeps the tool choices that are
// not per kind: the chosen signature sample (per document, in memory) and
// the stamp of new stamps (for every document, stored).
class AnnotationMode : public Mode {
 public:
  explicit AnnotationMode(Editor& editor) : Mode(editor, kAnnotationDomain) {}
  ~AnnotationMode() override;

  // Once the annotation defaults and the signature samples have loaded, deselects.
  void onActive() override;
  // An attribute set over the kind's stored defaults: what the tool bar edits
  // before anything is drawn.
  std::unique_ptr<AttributeSet> getAttributes(const ElementTypePtr& kind);

  // None without samples; the chosen one, or the first when the choice is
  // out of range.
  std::shared_ptr<SignatureSample> activeSignature() const;
  // A sample that is not among the samples chooses the first.
  void setActiveSignature(const std::shared_ptr<SignatureSample>& sample);

  // The stamp kind's "Name" default.
  std::string activeStampIconName() const;
  void setActiveStampIconName(const std::string& name);

 private:
  int activeSignatureIndex_ = 0;
  // Expires with the mode: the loads onActive waits for may outlive it.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

// Page text and images are edited; the page's links are shown tinted, as
// they stay reachable above the content.
class ContentMode : public Mode {
 public:
  // The engine paints the links overlaid with this translucent blue; 0 turns it off.
  static constexpr std::uint32_t kLinkOverlayColor = 0x441E88E5;

  explicit ContentMode(Editor& editor) : Mode(editor, kContentDomain) {}

  // Deselects, starts loading the content preferences and the font faces,
  // and turns the link overlay on.
  void onActive() override;
  // The content edits go into their pages, and the overlay goes.
  void onInactive() override;
  // Over the kind's stored defaults: the tool bar's inspector edits these.
  std::unique_ptr<AttributeSet> getAttributes(const ElementTypePtr& kind) const;

 private:
  void sendLinkOverlay(std::uint32_t color) const;
};

}  // namespace folivra
