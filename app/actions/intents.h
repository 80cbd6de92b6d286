/*
 * Defines the commands as small immutable objects that key maps, menus and actions pass around;
 * nothing here carries a command out. A command without data is an alias of NamedIntent with its
 * name as the template argument, while one with data derives from NamedIntent and adds const
 * fields set by its constructor. The name feeds typeName, but actions are found by the C++ type,
 * and a different name makes a different type. Commands that share data, such as the annotate
 * ones, take it from a common base given as the second template argument.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ui/painting/geometry.h"
#include "ui/widgets/text_editing_intents.h"
#include "url_dragging.h"
#include "window_commands.h"

// The application's commands, one intent class per command. Each class is
// its own type, so that action maps find it by its exact class, and its
// type name is its class name, which menus and the host use to name it.

namespace folivra {

// Forward declarations are enough here, because the intents hold these types only through
// shared_ptr; code that reads the fields needs the full definitions.
class TabData;
struct TextSelectionDetails;  // a text selection in a document

// A class name given as a template argument.
template <std::size_t N>
struct IntentName {
  // N is deduced from the literal and counts its closing null character: "CutIntent" has 9
  // letters, so N is 10 and all 10 characters are copied. The conversion is implicit, which lets a
  // plain literal stand as the template argument.
  constexpr IntentName(const char (&text)[N]) { std::copy_n(text, N, chars); }
  // Leaves out the closing null character, so "CutIntent" gives a view of 9 characters. The view
  // points into this object and must not outlive it.
  constexpr std::string_view view() const { return {chars, N - 1}; }
  // Has to stay public: a class type can serve as a template argument only if its members are
  // public. The characters are part of the argument's value, so two intents with the same name and
  // base are one and the same type and would share one action map entry.
  char chars[N];
};

// An intent class named `Name`, below `Base`.
template <IntentName Name, class Base = Intent>
class NamedIntent : public Base {
 public:
  using Base::Base;
  // The view stays valid for the whole run, since the object behind a class-type template argument
  // has static storage. It can be read without an instance, while typeName gives the same text
  // through a base reference. A class derived from NamedIntent inherits both, so its template
  // argument has to match its own class name.
  static constexpr std::string_view kTypeName = Name.view();
  std::string typeName() const override { return std::string(kTypeName); }
};

// Where a command came from; it shows in logs and trace names only.
namespace intent_source {
// Declared inline so that all translation units share one object for each constant. The intents
// store a std::string, to which a string_view does not convert implicitly, so callers write
// std::string(intent_source::shortcuts).
inline constexpr std::string_view native = "Native";
inline constexpr std::string_view fileOpenPanel = "DocumentChooseFilesIntent/FileOpenPanel";
inline constexpr std::string_view homeRecents = "/home/default/recents";
inline constexpr std::string_view shortcuts = "Shortcuts";
inline constexpr std::string_view appMenu = "AppMenu";
inline constexpr std::string_view homeOpenButton = "btn: Home/Open";
}  // namespace intent_source

// --- Documents ---
class DocumentOpenIntent : public NamedIntent<"DocumentOpenIntent"> {
 public:
  // The parameters bear the names of the fields. Inside the parentheses the name means the
  // parameter, so each argument is moved into its field. In a constructor body the same name would
  // still mean the parameter, by then moved from.
  DocumentOpenIntent(std::vector<std::string> urls, std::string source)
      : urls(std::move(urls)), source(std::move(source)) {}
  // With the source "Native" this gives "DocumentOpenIntent ( Native )". The URLs are left out of
  // the text.
  std::string toString() const override { return typeName() + " ( " + source + " )"; }
  // Const, like the other fields here: one intent may be shared by several holders, so its data is
  // fixed at construction. This also means an intent cannot be assigned to.
  const std::vector<std::string> urls;
  const std::string source;
};

class DocumentChooseFilesIntent : public NamedIntent<"DocumentChooseFilesIntent"> {
 public:
  // The source is required, so a caller has to say where the command came from; the key map passes
  // intent_source::shortcuts.
  explicit DocumentChooseFilesIntent(std::string source) : source(std::move(source)) {}
  std::string toString() const override { return typeName() + " ( " + source + " )"; }
  const std::string source;
};

// `inputs`: the list of new-document inputs, each a JSON object.
class DocumentNewIntent : public NamedIntent<"DocumentNewIntent"> {
 public:
  // Held by pointer because only the forward declaration of the JSON type is included, which keeps
  // the full library out of this widely used header. Copies of the pointer share one list that
  // cannot be changed through them. A null pointer is accepted and stored as it is.
  explicit DocumentNewIntent(std::shared_ptr<const nlohmann::json> inputs) : inputs(std::move(inputs)) {}
  const std::shared_ptr<const nlohmann::json> inputs;
};

class DocumentShowInFinderIntent : public NamedIntent<"DocumentShowInFinderIntent"> {
 public:
  // Without an argument the field is nullopt, which a handler can tell apart from an empty string.
  explicit DocumentShowInFinderIntent(std::optional<std::string> url = std::nullopt) : url(std::move(url)) {}
  const std::optional<std::string> url;
};

using DocumentNewEmptyIntent = NamedIntent<"DocumentNewEmptyIntent">;
using DocumentNewFromImagesIntent = NamedIntent<"DocumentNewFromImagesIntent">;
using DocumentNewFromFileIntent = NamedIntent<"DocumentNewFromFileIntent">;
using DocumentNewFromClipboardIntent = NamedIntent<"DocumentNewFromClipboardIntent">;
using DocumentSaveIntent = NamedIntent<"DocumentSaveIntent">;
using DocumentSaveAsIntent = NamedIntent<"DocumentSaveAsIntent">;
using DocumentShowPropertiesIntent = NamedIntent<"DocumentShowPropertiesIntent">;
using PrintIntent = NamedIntent<"PrintIntent">;
using CompressIntent = NamedIntent<"CompressIntent">;
using ChangePasswordIntent = NamedIntent<"ChangePasswordIntent">;

// --- Tabs ---
// A command about one tab and its neighbours.
template <IntentName Name>
class TabIntent : public NamedIntent<Name> {
 public:
  // The shared pointer keeps the tab's data alive as long as the intent exists, so holding the
  // intent does not show that the tab is still open. The alias template fixes only the name; the
  // constructor is common to both tab commands.
  explicit TabIntent(std::shared_ptr<TabData> tab) : tab(std::move(tab)) {}
  const std::shared_ptr<TabData> tab;
};
using TabCloseOtherTabsIntent = TabIntent<"TabCloseOtherTabsIntent">;
using TabCloseRightTabsIntent = TabIntent<"TabCloseRightTabsIntent">;
using TabNewIntent = NamedIntent<"TabNewIntent">;
using TabCloseIntent = NamedIntent<"TabCloseIntent">;
using TabNextIntent = NamedIntent<"TabNextIntent">;
using TabPrevIntent = NamedIntent<"TabPrevIntent">;

// --- Window ---
using WindowCloseIntent = NamedIntent<"WindowCloseIntent">;
using WindowCloseAllIntent = NamedIntent<"WindowCloseAllIntent">;
using WindowMinimizeIntent = NamedIntent<"WindowMinimizeIntent">;
using WindowZoomIntent = NamedIntent<"WindowZoomIntent">;
using WindowSystemMenuIntent = NamedIntent<"WindowSystemMenuIntent">;

// --- View ---
using ViewSinglePageIntent = NamedIntent<"ViewSinglePageIntent">;
using ViewTwoPagesIntent = NamedIntent<"ViewTwoPagesIntent">;
using ViewZoomInIntent = NamedIntent<"ViewZoomInIntent">;
using ViewZoomOutIntent = NamedIntent<"ViewZoomOutIntent">;
using ViewZoom75Intent = NamedIntent<"ViewZoom75Intent">;
using ViewZoom100Intent = NamedIntent<"ViewZoom100Intent">;
using ViewZoom200Intent = NamedIntent<"ViewZoom200Intent">;
using ViewZoomFitWidthIntent = NamedIntent<"ViewZoomFitWidthIntent">;
using ViewZoomFitPageIntent = NamedIntent<"ViewZoomFitPageIntent">;
using ViewToggleTitlebarIntent = NamedIntent<"ViewToggleTitlebarIntent">;
using ViewToggleFullScreenIntent = NamedIntent<"ViewToggleFullScreenIntent">;
using ViewThemeModeLightIntent = NamedIntent<"ViewThemeModeLightIntent">;
using ViewThemeModeDarkIntent = NamedIntent<"ViewThemeModeDarkIntent">;
using ViewThemeModeSystemIntent = NamedIntent<"ViewThemeModeSystemIntent">;
using SidebarNoneIntent = NamedIntent<"SidebarNoneIntent">;
using SidebarOutlineIntent = NamedIntent<"SidebarOutlineIntent">;
using SidebarThumbsIntent = NamedIntent<"SidebarThumbsIntent">;
using SidebarAnnotationsIntent = NamedIntent<"SidebarAnnotationsIntent">;

// --- Navigation ---
using PageNextIntent = NamedIntent<"PageNextIntent">;
using PagePrevIntent = NamedIntent<"PagePrevIntent">;
using PageFirstIntent = NamedIntent<"PageFirstIntent">;
using PageLastIntent = NamedIntent<"PageLastIntent">;
using PageUpIntent = NamedIntent<"PageUpIntent">;
using PageDownIntent = NamedIntent<"PageDownIntent">;
using PageBackIntent = NamedIntent<"PageBackIntent">;
using PageForwardIntent = NamedIntent<"PageForwardIntent">;
using PageChooseToJumpIntent = NamedIntent<"PageChooseToJumpIntent">;

// --- Edit ---
using UndoIntent = NamedIntent<"UndoIntent">;
using RedoIntent = NamedIntent<"RedoIntent">;
using CutIntent = NamedIntent<"CutIntent">;
using CopyIntent = NamedIntent<"CopyIntent">;
using PasteIntent = NamedIntent<"PasteIntent">;
using SelectAllIntent = NamedIntent<"SelectAllIntent">;
using OutlineItemAddIntent = NamedIntent<"OutlineItemAddIntent">;
using FindIntent = NamedIntent<"FindIntent">;
using FindNextIntent = NamedIntent<"FindNextIntent">;
using FindPrevIntent = NamedIntent<"FindPrevIntent">;
using DeleteIntent = NamedIntent<"DeleteIntent">;
using EditIntent = NamedIntent<"EditIntent">;

// --- Annotate ---
// With a text selection the command applies to it instead of choosing a tool.
class AnnotateIntent : public Intent {
 public:
  // Null means no selection. The default lets the key map create these commands without arguments,
  // so a command from the keyboard carries no selection.
  explicit AnnotateIntent(std::shared_ptr<const TextSelectionDetails> selectionDetails = nullptr)
      : selectionDetails(std::move(selectionDetails)) {}
  // The field sits in the common base, so a handler can read it through an AnnotateIntent
  // reference whichever annotate command it was given.
  const std::shared_ptr<const TextSelectionDetails> selectionDetails;
};
using AnnotateHighlightIntent = NamedIntent<"AnnotateHighlightIntent", AnnotateIntent>;
using AnnotateUnderlineIntent = NamedIntent<"AnnotateUnderlineIntent", AnnotateIntent>;
using AnnotateStrikeoutIntent = NamedIntent<"AnnotateStrikeoutIntent", AnnotateIntent>;
using AnnotateTextIntent = NamedIntent<"AnnotateTextIntent", AnnotateIntent>;
using AnnotatePenIntent = NamedIntent<"AnnotatePenIntent", AnnotateIntent>;
using AnnotateEraserIntent = NamedIntent<"AnnotateEraserIntent", AnnotateIntent>;
using AnnotateNoteIntent = NamedIntent<"AnnotateNoteIntent", AnnotateIntent>;
using AnnotateStampIntent = NamedIntent<"AnnotateStampIntent", AnnotateIntent>;
using AnnotateSignatureIntent = NamedIntent<"AnnotateSignatureIntent", AnnotateIntent>;
using AnnotateRectangleIntent = NamedIntent<"AnnotateRectangleIntent", AnnotateIntent>;
using AnnotateOvalIntent = NamedIntent<"AnnotateOvalIntent", AnnotateIntent>;
using AnnotateLineIntent = NamedIntent<"AnnotateLineIntent", AnnotateIntent>;
using AnnotateArrowIntent = NamedIntent<"AnnotateArrowIntent", AnnotateIntent>;

// --- Edit content ---
class EditContentIntent : public Intent {};
using EditContentTextIntent = NamedIntent<"EditContentTextIntent", EditContentIntent>;
using EditContentImageIntent = NamedIntent<"EditContentImageIntent", EditContentIntent>;
using EditContentLinkIntent = NamedIntent<"EditContentLinkIntent", EditContentIntent>;
using EditContentRedactIntent = NamedIntent<"EditContentRedactIntent", EditContentIntent>;

// --- Tools ---
using ToolToggleOrganizerIntent = NamedIntent<"ToolToggleOrganizerIntent">;
using ToolMergeIntent = NamedIntent<"ToolMergeIntent">;
using ToolSplitIntent = NamedIntent<"ToolSplitIntent">;
using ToolBatchCompressIntent = NamedIntent<"ToolBatchCompressIntent">;
using ToolBatchChangePasswordIntent = NamedIntent<"ToolBatchChangePasswordIntent">;
using ToolBatchConvertIntent = NamedIntent<"ToolBatchConvertIntent">;
using ToolBatchSignIntent = NamedIntent<"ToolBatchSignIntent">;

// --- Help ---
using HelpCenterIntent = NamedIntent<"HelpCenterIntent">;
using HelpGetStartedIntent = NamedIntent<"HelpGetStartedIntent">;
using HelpPrivacyPolicyIntent = NamedIntent<"HelpPrivacyPolicyIntent">;
using HelpTermsOfServiceIntent = NamedIntent<"HelpTermsOfServiceIntent">;
using HelpFeedbackIntent = NamedIntent<"HelpFeedbackIntent">;
using HelpRateIntent = NamedIntent<"HelpRateIntent">;

// --- Application ---
using PrefsIntent = NamedIntent<"PrefsIntent">;
using AboutIntent = NamedIntent<"AboutIntent">;
using CheckUpdatesIntent = NamedIntent<"CheckUpdatesIntent">;

// --- Diagnostics ---
using DebugIntent = NamedIntent<"DebugIntent">;
using DebugCrashIntent = NamedIntent<"DebugCrashIntent">;
using DebugThrowExceptionIntent = NamedIntent<"DebugThrowExceptionIntent">;
using DebugPrintInternalStatesIntent = NamedIntent<"DebugPrintInternalStatesIntent">;

// --- Other ---
class SearchWithGoogleIntent : public NamedIntent<"SearchWithGoogleIntent"> {
 public:
  // The text is kept exactly as given, without trimming or URL encoding, so it is not yet fit to
  // be pasted into a query.
  explicit SearchWithGoogleIntent(std::string text) : text(std::move(text)) {}
  const std::string text;
};
using DictionaryLookUpIntent = NamedIntent<"DictionaryLookUpIntent">;

class ShowContextMenuIntent : public NamedIntent<"ShowContextMenuIntent"> {
 public:
  // Stored by value, which is why the geometry header is included in full instead of a forward
  // declaration.
  explicit ShowContextMenuIntent(ui::Offset position) : position(position) {}
  const ui::Offset position;
};

// --- Text editing ---
// What the standard editing commands become inside a text field: the
// toolkit's text-editing intents, which its text fields act on.
using ui::CopySelectionTextIntent;
using ui::PasteTextIntent;
using ui::RedoTextIntent;
using ui::SelectAllTextIntent;
using ui::UndoTextIntent;

}  // namespace folivra
