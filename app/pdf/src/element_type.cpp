#include "pdf/src/element_type.h"

#include "l10n/app_localizations.h"
#include "pdf/src/app_texts.h"

namespace folivra {
namespace {

// The tool command of a kind, named after its command class; the window's
// commands resolve it by that name.
class ToolIntent : public Intent {
 public:
  explicit ToolIntent(std::string name) : name_(std::move(name)) {}
  std::string typeName() const override { return name_; }

 private:
  std::string name_;
};

// The command of kinds that have no tool.
constexpr const char* kNoToolIntent = "DoNothingIntent";

using LabelGetter = std::string_view (AppLocalizations::*)() const;

ElementTypePtr makeKind(std::string type, LabelGetter label, std::string icon, std::string intent,
                        std::string_view domain, std::optional<std::string> activeIcon = std::nullopt) {
  auto texts = currentAppLocalizations();
  return std::make_shared<const ElementType>(ElementType{std::move(type), std::string(((*texts).*label)()),
                                                         std::move(icon), std::move(activeIcon),
                                                         std::make_shared<ToolIntent>(std::move(intent)),
                                                         std::string(domain)});
}

ElementTypePtr annotationKind(std::string type, LabelGetter label, std::string icon, std::string intent) {
  return makeKind(std::move(type), label, std::move(icon), std::move(intent), kAnnotationDomain);
}

ElementTypePtr contentKind(std::string type, LabelGetter label, std::string icon, std::string intent) {
  return makeKind(std::move(type), label, std::move(icon), std::move(intent), kContentDomain);
}

}  // namespace

// Each kind is made on first use, so its label is in the language of that moment.
#define FOLIVRA_KIND(space, member, ...)        \
  const ElementTypePtr& space::member() {       \
    static const ElementTypePtr kind = __VA_ARGS__; \
    return kind;                                \
  }

FOLIVRA_KIND(AnnotationTypes, highlight,
             annotationKind("Highlight", &AppLocalizations::annotationHighlight, "highlight", "AnnotateHighlightIntent"))
FOLIVRA_KIND(AnnotationTypes, underline,
             annotationKind("Underline", &AppLocalizations::annotationUnderline, "underline", "AnnotateUnderlineIntent"))
FOLIVRA_KIND(AnnotationTypes, strikeout,
             annotationKind("StrikeOut", &AppLocalizations::annotationStrikeout, "strikeout", "AnnotateStrikeoutIntent"))
FOLIVRA_KIND(AnnotationTypes, square,
             annotationKind("Square", &AppLocalizations::annotationRectangle, "sign-badge-rectangular-alternate",
                            "AnnotateRectangleIntent"))
FOLIVRA_KIND(AnnotationTypes, circle,
             annotationKind("Circle", &AppLocalizations::annotationOval, "sign-badge-circle-alternate",
                            "AnnotateOvalIntent"))
FOLIVRA_KIND(AnnotationTypes, line,
             annotationKind("Line", &AppLocalizations::annotationLine, "line", "AnnotateLineIntent"))
FOLIVRA_KIND(AnnotationTypes, ink,
             annotationKind("Ink", &AppLocalizations::annotationPen, "content-ink-pen", "AnnotatePenIntent"))
FOLIVRA_KIND(AnnotationTypes, text,
             annotationKind("FreeText", &AppLocalizations::annotationText, "text-format-1", "AnnotateTextIntent"))
FOLIVRA_KIND(AnnotationTypes, note,
             makeKind("Text", &AppLocalizations::annotationNote, "messages-bubble-square-text", "AnnotateNoteIntent",
                      kAnnotationDomain, "messages-bubble-square-text"))
FOLIVRA_KIND(AnnotationTypes, link,
             annotationKind("Link", &AppLocalizations::annotationLink, "hyperlink-3", "EditContentLinkIntent"))
FOLIVRA_KIND(AnnotationTypes, signature,
             annotationKind("FVSignature", &AppLocalizations::annotationSignature, "design-tool-quill-2",
                            "AnnotateSignatureIntent"))
FOLIVRA_KIND(AnnotationTypes, stamp,
             annotationKind("Stamp", &AppLocalizations::annotationStamp, "design-tool-stamp", "AnnotateStampIntent"))
FOLIVRA_KIND(AnnotationTypes, popup, annotationKind("Popup", &AppLocalizations::annotationPopup, "", kNoToolIntent))
FOLIVRA_KIND(ContentTypes, text, contentKind("Text", &AppLocalizations::editPara, "text-1", "EditContentTextIntent"))
FOLIVRA_KIND(ContentTypes, image, contentKind("Image", &AppLocalizations::editImage, "image", "EditContentImageIntent"))
FOLIVRA_KIND(ContentTypes, redact,
             contentKind("Redact", &AppLocalizations::editRedact, "hyperlink-3", "EditContentRedactIntent"))

#undef FOLIVRA_KIND

std::vector<ElementTypePtr> AnnotationTypes::supported() {
  return {highlight(), underline(), strikeout(), square(), circle(), line(),
          ink(),       text(),      note(),      link(),   signature(), stamp()};
}

std::vector<ElementTypePtr> ContentTypes::all() { return {text(), image(), redact()}; }

ElementTypePtr AnnotationType::from(std::string_view type) {
  for (const ElementTypePtr& kind : AnnotationTypes::supported())
    if (kind->type == type) return kind;
  return std::make_shared<const ElementType>(ElementType{std::string(type), "UN-SUPPORTED", "", std::nullopt,
                                                         std::make_shared<ToolIntent>(kNoToolIntent),
                                                         std::string(kAnnotationDomain)});
}

bool AnnotationType::supported(const ElementType& kind) {
  for (const ElementTypePtr& member : AnnotationTypes::supported())
    if (member.get() == &kind) return true;
  return false;
}

bool AnnotationType::isTextMarkup(const ElementType& kind) {
  return &kind == AnnotationTypes::highlight().get() || &kind == AnnotationTypes::underline().get() ||
         &kind == AnnotationTypes::strikeout().get();
}

ElementTypePtr ContentType::from(std::string_view type) {
  for (const ElementTypePtr& kind : ContentTypes::all())
    if (kind->type == type) return kind;
  return nullptr;
}

}  // namespace folivra
