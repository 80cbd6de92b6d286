/*
 * Builds the application menu as a tree of plain data: each command pairs a label from the current
 * localizations with an intent, and no intent is run here. Groups are filled as local item lists,
 * innermost first, then moved into the submenus of the returned root. The one input, whether a
 * document tab is selected, only switches commands between enabled and disabled; none is left out,
 * so the layout stays the same. The result is a snapshot, so a change of tab or language shows
 * only in a newly built menu.
 */
#include "menu/app_menu.h"

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "actions/intents.h"
#include "l10n/app_localizations.h"
#include "pdf/src/app_texts.h"

namespace folivra {

namespace {

using Items = std::vector<NativeMenuItemData>;

// The label is copied into the item, so the view passed in need only last for the call. Commands
// that work without a document rely on the default; the others pass the flag.
NativeMenuItemData command(std::string_view label, IntentPtr intent, bool enabled = true) {
  return {.label = std::string(label), .intent = std::move(intent), .enabled = enabled};
}

// The intent type has to be named at each call, as it cannot be deduced from the arguments. The
// object is created const, so items that share it cannot change it.
template <class I, class... Args>
IntentPtr make(Args&&... args) {
  return std::make_shared<const I>(std::forward<Args>(args)...);
}

// Submenus are labelled by their own id and stay enabled.
NativeMenuItemData submenu(std::string id, Items items) {
  // The items move into a shared const node, so copying the returned entry shares the subtree
  // instead of cloning it. That matters because a braced vector initialiser copies its elements.
  return {.submenu = std::make_shared<const NativeMenuData>(std::move(id), std::move(items))};
}

// Hands out a reference to the one shared separator; each list that names it stores its own copy.
const NativeMenuItemData& separator() { return NativeMenuItemData::separator; }

}  // namespace

// With false, File still offers the new-document submenu, new tab, open, merge and the two
// window-closing commands, while every command in Edit, Annotate, the PDF editing group and Go is
// disabled.
NativeMenuData buildAppMenu(bool documentTabSelected) {
  const auto texts = currentAppLocalizations();
  // Every label is read through this reference, so the pointer above has to stay in scope until
  // the root is built.
  const AppLocalizations& t = *texts;
  const bool d = documentTabSelected;

  // A nested list must be complete before the list that holds it, since it is moved there and not
  // read again.
  Items newDocument{
      command(t.documentNewEmpty(), make<DocumentNewEmptyIntent>()),
      command(t.documentNewFromImages(), make<DocumentNewFromImagesIntent>()),
      command(t.documentNewFromFile(), make<DocumentNewFromFileIntent>()),
      command(t.documentNewFromClipboard(), make<DocumentNewFromClipboardIntent>()),
  };
  // Merge, compress and change password use the same intents as their entries in Tools, so a
  // change to one of these intents affects both menus.
  Items file{
      submenu("newDoc", std::move(newDocument)),
      command(t.tabNew(), make<TabNewIntent>()),
      command(t.documentOpen(), make<DocumentChooseFilesIntent>(std::string(intent_source::appMenu))),
      command(t.mergeFiles(), make<ToolMergeIntent>()),
      separator(),
      command(t.save(), make<DocumentSaveIntent>(), d),
      command(t.saveAs(), make<DocumentSaveAsIntent>(), d),
      separator(),
      command(t.fileMenuCompress(), make<CompressIntent>(), d),
      command(t.security(), make<ChangePasswordIntent>(), d),
      separator(),
      command(t.documentShowInExplorer(), make<DocumentShowInFinderIntent>(), d),
      command(t.documentShowProperties(), make<DocumentShowPropertiesIntent>(), d),
      separator(),
      command(t.print(), make<PrintIntent>(), d),
      separator(),
      // The key closes the Home tab all the same: its action is always enabled.
      command(t.tabClose(), make<TabCloseIntent>(), d),
      command(t.windowClose(), make<WindowCloseIntent>()),
      command(t.windowCloseAll(), make<WindowCloseAllIntent>()),
  };
  // The flag tells only that a document tab is selected. Undo, for example, is enabled there even
  // when there is nothing to undo.
  Items edit{
      command(t.undo(), make<UndoIntent>(), d),
      command(t.redo(), make<RedoIntent>(), d),
      separator(),
      command(t.cut(), make<CutIntent>(), d),
      command(t.copy(), make<CopyIntent>(), d),
      command(t.paste(), make<PasteIntent>(), d),
      command(t.selectAll(), make<SelectAllIntent>(), d),
      separator(),
      command(t.addOutlineItem(), make<OutlineItemAddIntent>(), d),
      command(t.find(), make<FindIntent>(), d),
  };
  Items theme{
      command(t.themeLight(), make<ViewThemeModeLightIntent>()),
      command(t.themeDark(), make<ViewThemeModeDarkIntent>()),
      command(t.themeSystem(), make<ViewThemeModeSystemIntent>()),
  };
  // Without a document tab, the theme submenu and the title bar toggle are what remains usable
  // here.
  Items view{
      command(t.singlePage(), make<ViewSinglePageIntent>(), d),
      command(t.twoPages(), make<ViewTwoPagesIntent>(), d),
      separator(),
      command(t.viewSidebarOutline(), make<SidebarOutlineIntent>(), d),
      command(t.viewSidebarThumbs(), make<SidebarThumbsIntent>(), d),
      command(t.viewSidebarAnnotationSummary(), make<SidebarAnnotationsIntent>(), d),
      command(t.viewNoSidebar(), make<SidebarNoneIntent>(), d),
      separator(),
      command(t.zoomIn(), make<ViewZoomInIntent>(), d),
      command(t.zoomOut(), make<ViewZoomOutIntent>(), d),
      command(t.zoom100(), make<ViewZoom100Intent>(), d),
      command(t.zoomtoFitWidth(), make<ViewZoomFitWidthIntent>(), d),
      command(t.zoomtoFitPage(), make<ViewZoomFitPageIntent>(), d),
      separator(),
      submenu("theme", std::move(theme)),
      command(t.toggleTitlebar(), make<ViewToggleTitlebarIntent>()),
  };
  Items annotate{
      command(t.annotationHighlight(), make<AnnotateHighlightIntent>(), d),
      command(t.annotationUnderline(), make<AnnotateUnderlineIntent>(), d),
      command(t.annotationStrikeout(), make<AnnotateStrikeoutIntent>(), d),
      separator(),
      command(t.annotationText(), make<AnnotateTextIntent>(), d),
      command(t.annotationNote(), make<AnnotateNoteIntent>(), d),
      separator(),
      command(t.annotationPen(), make<AnnotatePenIntent>(), d),
      command(t.annotationEraser(), make<AnnotateEraserIntent>(), d),
      separator(),
      command(t.annotationStamp(), make<AnnotateStampIntent>(), d),
      command(t.annotationSignature(), make<AnnotateSignatureIntent>(), d),
      separator(),
      command(t.annotationRectangle(), make<AnnotateRectangleIntent>(), d),
      command(t.annotationOval(), make<AnnotateOvalIntent>(), d),
      command(t.annotationLine(), make<AnnotateLineIntent>(), d),
      command(t.annotationArrow(), make<AnnotateArrowIntent>(), d),
  };
  Items editPDF{
      command(t.editPara(), make<EditContentTextIntent>(), d),
      command(t.editImage(), make<EditContentImageIntent>(), d),
      command(t.editLink(), make<EditContentLinkIntent>(), d),
  };
  Items batchTools{
      command(t.batchToolCompress(), make<ToolBatchCompressIntent>()),
      command(t.batchToolChangePassword(), make<ToolBatchChangePasswordIntent>()),
  };
  // Merge, split and the batch tools take no flag and so work from any tab; the organizer,
  // compress and change password act only with a document tab selected.
  Items tools{
      command(t.toolOrganizer(), make<ToolToggleOrganizerIntent>(), d),
      command(t.toolCompress(), make<CompressIntent>(), d),
      command(t.toolChangePassword(), make<ChangePasswordIntent>(), d),
      separator(),
      command(t.toolMerge(), make<ToolMergeIntent>()),
      command(t.toolSplit(), make<ToolSplitIntent>()),
      separator(),
      submenu("batchToolLabel", std::move(batchTools)),
  };
  // The page position is not consulted: on the first page, the previous-page command is still
  // enabled.
  Items go{
      command(t.pagePrev(), make<PagePrevIntent>(), d),
      command(t.pageNext(), make<PageNextIntent>(), d),
      separator(),
      command(t.pageFirst(), make<PageFirstIntent>(), d),
      command(t.pageLast(), make<PageLastIntent>(), d),
      separator(),
      command(t.pageBackTo(), make<PageBackIntent>(), d),
      command(t.pageForwardTo(), make<PageForwardIntent>(), d),
      separator(),
      command(t.pageGoto(), make<PageChooseToJumpIntent>(), d),
  };
  Items help{
      command(t.getStarted(), make<HelpGetStartedIntent>()),
      command(t.helpCenter(), make<HelpCenterIntent>()),
      command(t.sendFeedback(), make<HelpFeedbackIntent>()),
      separator(),
      command(t.privacyPolicy(), make<HelpPrivacyPolicyIntent>()),
      command(t.termsOfService(), make<HelpTermsOfServiceIntent>()),
  };
  // The order of this list is the order of the top level. Each group list is moved from, so none
  // may be used after this point.
  return NativeMenuData("", {
                                submenu("file", std::move(file)),
                                submenu("edit", std::move(edit)),
                                submenu("view", std::move(view)),
                                submenu("annotate", std::move(annotate)),
                                submenu("editPDF", std::move(editPDF)),
                                submenu("tools", std::move(tools)),
                                submenu("go", std::move(go)),
                                separator(),
                                command(t.prefs(), make<PrefsIntent>()),
                                command(t.checkUpdates(), make<CheckUpdatesIntent>()),
                                separator(),
                                command(withAppName(t.aboutApp()), make<AboutIntent>()),
                                separator(),
                                submenu("help", std::move(help)),
                            });
}

}  // namespace folivra
