/*
 * Builds the descriptors of annotation and content kinds and finds them again. Each accessor holds
 * its descriptor in a function-local static, so every caller gets the same object and kinds can be
 * told apart by address. The lists gather those shared pointers, and the lookups by engine type
 * walk the lists. Code that makes its own descriptor with equal fields gets something the identity
 * checks do not recognise.
 */
#include "pdf/src/element_type.h"

#include "actions/intents.h"
#include "l10n/app_localizations.h"
#include "pdf/src/app_texts.h"

namespace folivra {
namespace {

// The command of kinds that have no tool; it names no action.
class NoToolIntent : public Intent {
 public:
  std::string typeName() const override { return "DoNothingIntent"; }
};

using LabelGetter = std::string_view (AppLocalizations::*)() const;

// `intent` is the same command the shortcuts and the menus give: the
// window's actions are found by the command's class, so a tool button that
// dispatches it reaches the action they reach.
ElementTypePtr makeKind(std::string type, LabelGetter label, std::string icon, IntentPtr intent,
                        std::string_view domain, std::optional<std::string> activeIcon = std::nullopt) {
  // The getter yields a view, which is copied into a string here, so the descriptor does not
  // depend on the storage of the localizations.
  auto texts = currentAppLocalizations();
  return std::make_shared<const ElementType>(ElementType{std::move(type), std::string(((*texts).*label)()),
                                                         std::move(icon), std::move(activeIcon),
                                                         std::move(intent), std::string(domain)});
}

// Leaves the active icon unset; the note kind has one and therefore calls makeKind directly.
ElementTypePtr annotationKind(std::string type, LabelGetter label, std::string icon, IntentPtr intent) {
  return makeKind(std::move(type), label, std::move(icon), std::move(intent), kAnnotationDomain);
}

// The content counterpart, also without an active icon. The domain matters because the type text
// alone is not unique: "Text" is the note in the annotation domain and the text block in the
// content domain.
ElementTypePtr contentKind(std::string type, LabelGetter label, std::string icon, IntentPtr intent) {
  return makeKind(std::move(type), label, std::move(icon), std::move(intent), kContentDomain);
}

}  // namespace

// Each kind is made on first use, so its label is in the language of that moment.
#define FOLIVRA_KIND(space, member, ...)            \
  const ElementTypePtr& space::member() {           \
    static const ElementTypePtr kind = __VA_ARGS__; \
    return kind;                                    \
  }

// The static is initialised once, even when threads race to the first call, and is then returned
// by reference. A later change of language leaves the label as it was. The type string need not
// resemble the accessor's name: text() is "FreeText" and square() carries the rectangle label.
FOLIVRA_KIND(AnnotationTypes, highlight,
             annotationKind("Highlight", &AppLocalizations::annotationHighlight, "highlight",
                            std::make_shared<AnnotateHighlightIntent>()))
FOLIVRA_KIND(AnnotationTypes, underline,
             annotationKind("Underline", &AppLocalizations::annotationUnderline, "underline",
                            std::make_shared<AnnotateUnderlineIntent>()))
FOLIVRA_KIND(AnnotationTypes, strikeout,
             annotationKind("StrikeOut", &AppLocalizations::annotationStrikeout, "strikeout",
                            std::make_shared<AnnotateStrikeoutIntent>()))
FOLIVRA_KIND(AnnotationTypes, square,
             annotationKind("Square", &AppLocalizations::annotationRectangle,
                            "sign-badge-rectangular-alternate", std::make_shared<AnnotateRectangleIntent>()))
FOLIVRA_KIND(AnnotationTypes, circle,
             annotationKind("Circle", &AppLocalizations::annotationOval, "sign-badge-circle-alternate",
                            std::make_shared<AnnotateOvalIntent>()))
FOLIVRA_KIND(AnnotationTypes, line,
             annotationKind("Line", &AppLocalizations::annotationLine, "line",
                            std::make_shared<AnnotateLineIntent>()))
FOLIVRA_KIND(AnnotationTypes, ink,
             annotationKind("Ink", &AppLocalizations::annotationPen, "content-ink-pen",
                            std::make_shared<AnnotatePenIntent>()))
FOLIVRA_KIND(AnnotationTypes, text,
             annotationKind("FreeText", &AppLocalizations::annotationText, "text-format-1",
                            std::make_shared<AnnotateTextIntent>()))
FOLIVRA_KIND(AnnotationTypes, note,
             makeKind("Text", &AppLocalizations::annotationNote, "messages-bubble-square-text",
                      std::make_shared<AnnotateNoteIntent>(), kAnnotationDomain,
                      "messages-bubble-square-text"))
FOLIVRA_KIND(AnnotationTypes, link,
             annotationKind("Link", &AppLocalizations::annotationLink, "hyperlink-3",
                            std::make_shared<EditContentLinkIntent>()))
FOLIVRA_KIND(AnnotationTypes, signature,
             annotationKind("FVSignature", &AppLocalizations::annotationSignature, "design-tool-quill-2",
                            std::make_shared<AnnotateSignatureIntent>()))
FOLIVRA_KIND(AnnotationTypes, stamp,
             annotationKind("Stamp", &AppLocalizations::annotationStamp, "design-tool-stamp",
                            std::make_shared<AnnotateStampIntent>()))
FOLIVRA_KIND(AnnotationTypes, popup,
             annotationKind("Popup", &AppLocalizations::annotationPopup, "",
                            std::make_shared<NoToolIntent>()))
FOLIVRA_KIND(AnnotationTypes, eraser,
             annotationKind("Eraser", &AppLocalizations::annotationEraser, "",
                            std::make_shared<AnnotateEraserIntent>()))
FOLIVRA_KIND(ContentTypes, text,
             contentKind("Text", &AppLocalizations::editPara, "text-1",
                         std::make_shared<EditContentTextIntent>()))
FOLIVRA_KIND(ContentTypes, image,
             contentKind("Image", &AppLocalizations::editImage, "image",
                         std::make_shared<EditContentImageIntent>()))
FOLIVRA_KIND(ContentTypes, redact,
             contentKind("Redact", &AppLocalizations::editRedact, "hyperlink-3",
                         std::make_shared<EditContentRedactIntent>()))

#undef FOLIVRA_KIND

std::vector<ElementTypePtr> AnnotationTypes::supported() {
  // Calling this makes all the listed kinds that do not exist yet, which fixes their labels at
  // that moment. The eraser is left out as well as the popup, so neither is found by
  // AnnotationType::from nor accepted by AnnotationType::supported. The vector is new, but its
  // pointers are the shared ones.
  return {highlight(), underline(), strikeout(), square(), circle(),    line(),
          ink(),       text(),      note(),      link(),   signature(), stamp()};
}

// As with the annotation list, the first call creates whichever of these kinds have not been used
// yet.
std::vector<ElementTypePtr> ContentTypes::all() { return {text(), image(), redact()}; }

// Never returns null. The match is exact and case-sensitive: "Highlight" gives the shared
// highlight kind, "highlight" a placeholder, and so do "Popup" and "Eraser", which are not in the
// searched list.
ElementTypePtr AnnotationType::from(std::string_view type) {
  for (const ElementTypePtr& kind : AnnotationTypes::supported())
    if (kind->type == type) return kind;
  // The placeholder keeps the type text it was asked for, so an unfamiliar element still carries
  // its engine name. It is made anew on each call, so two placeholders for the same text differ by
  // address.
  return std::make_shared<const ElementType>(ElementType{std::string(type), "UN-SUPPORTED", "", std::nullopt,
                                                         std::make_shared<NoToolIntent>(),
                                                         std::string(kAnnotationDomain)});
}

// Compares addresses, not type text, so a placeholder or a copied descriptor gives false even when
// its type equals a supported one.
bool AnnotationType::supported(const ElementType& kind) {
  for (const ElementTypePtr& member : AnnotationTypes::supported())
    if (member.get() == &kind) return true;
  return false;
}

// Also by address: only the shared highlight, underline and strikeout descriptors count, not a
// copy of one.
bool AnnotationType::isTextMarkup(const ElementType& kind) {
  return &kind == AnnotationTypes::highlight().get() || &kind == AnnotationTypes::underline().get() ||
         &kind == AnnotationTypes::strikeout().get();
}

// Unlike the annotation lookup this has no placeholder, so the caller must check for null before
// using the result. "Text" here means the text block, not the note.
ElementTypePtr ContentType::from(std::string_view type) {
  for (const ElementTypePtr& kind : ContentTypes::all())
    if (kind->type == type) return kind;
  return nullptr;
}

}  // namespace folivra
