// English is the catalogue every other language falls back on; these are its
// texts whose exact form is easy to get wrong: three full stops against the
// single ellipsis, straight against typographic apostrophes, letter case.

#include <folivra/support_address.h>
#include <gtest/gtest.h>

#include "l10n/catalogue.h"

namespace folivra {
namespace {

using K = TextKey;

// Rows are compared byte for byte, so a text that looks right on screen can still fail.
// K::moreTools ends in three full stops and K::prefs in the single ellipsis character;
// K::feedbackSendFailed has a typographic apostrophe and K::notSave a straight one. Don't tidy
// rows to match one another.
TEST(EnglishCatalogue, KeepsTheExactForms) {
  struct Case {
    TextKey key;
    // A view is enough because the texts below are string literals, which live as long as the
    // program. K::feedbackSendFailed joins its pieces by literal concatenation, so
    // FOLIVRA_SUPPORT_ADDRESS has to be a macro that expands to a string literal.
    std::string_view text;
  };
  const Case cases[] = {
      {K::moreTools, "More Tools..."},
      {K::prefs, "Preferences…"},
      {K::rate, "Rate on the App Store…"},
      {K::saving, "Saving..."},
      {K::calculating, "Calculating..."},
      {K::encrypting, "Encrypting..."},
      {K::decrypting, "Decrypting..."},
      {K::searching, "searching..."},
      {K::documentOpen, "Open..."},
      {K::saveAs, "Save As..."},
      {K::toolOrganizer, "Edit Pages..."},
      {K::batchToolChangePassword, "Batch Change Password..."},
      {K::feedbackContentPlaceholder, "Please enter your complaints and suggestions here..."},
      {K::feedbackSendFailed,
       "We couldn’t send that. Please check your connection, or email " FOLIVRA_SUPPORT_ADDRESS "."},
      {K::cannotOpenThisFile, "Can't open this file"},
      {K::notSave, "Don't Save"},
      {K::savePromptDesc, "Your changes will be lost if you don't save them."},
      {K::allowOnlyNumbersSpaceCommaAndHyphen, "Allow only Numbers (0-9), Space, \",\" and \"-\""},
      {K::outlineGuildToCreateOutlineItem, "To create outline item:"},
      {K::outlineGuildSelectTextOnPage, "select text on page,"},
      {K::outlineGuildRightClickOnIt, "right click on it,"},
      {K::outlineGuildSelectAddOutlineItem, "select \"Add Outline Item\"."},
      {K::invalidPages, "Invalid pages"},
      {K::invalidPassword, "Invalid Password"},
      {K::reduced, "reduced"},
      {K::empty, "empty"},
      {K::forExample, "e.g."},
      {K::createOneFileForEachPage, "create a file for each page"},
      {K::passwordIsEmpty, "password is empty"},
      {K::passwordsDoNotMatch, "passwords do not match"},
      {K::passwordsMatch, "passwords match"},
      {K::eachPage, "Each"},
      {K::verifyPassword, "Verify"},
      {K::recents, "Recents"},
      {K::buttonSubmit, "Submit"},
      {K::buttonNext, "Next"},
      {K::notFound, "Not Found"},
      {K::lookUpDictionary, "Look Up"},
      {K::annotationStrikeout, "Strikeout"},
      {K::annotationPolyLine, "PolyLine"},
      {K::annotationFileAttachment, "FileAttachment"},
      {K::annotationPrinterMark, "PrinterMark"},
      {K::annotationTrapNet, "TrapNet"},
      {K::stampNotApproved, "NotApproved"},
      {K::selectAll, "Select All"},
      {K::merge, "Combine"},
      {K::createDate, "Created"},
      {K::modDate, "Modified"},
      {K::cancel, "Cancel"},
      {K::ok, "OK"},
      {K::thisDocumentIsPasswordProtected, "This document is password protected"},
      {K::saveWithoutPromptWhenClosing, "Saving document when closing without prompt"},
      {K::checkUpdates, "Check Updates"},
      {K::viewNoSidebar, "No Left Sidebar"},
      {K::showFileInFinder, "Show File in Finder"},
      {K::documentShowInFinder, "Show in Finder"},
      {K::documentShowInExplorer, "Show in Explorer"},
      {K::zoom100, "Zoom 100%"},
      {K::fitWidth, "Fit Width"},
      {K::zoomtoFitWidth, "Zoom to Fit Width"},
      {K::toggleTitlebar, "Toggle Toolbar"},
      {K::batch, "Batch"},
      {K::tabNew, "New Tab"},
      {K::newTab, "New Tab"},
      {K::app, "APP_NAME"},
      {K::aboutApp, "About APP_NAME"},
      {K::quitApp, "Quit APP_NAME"},
      {K::hideApp, "Hide APP_NAME"},
      {K::editPara, "Text"},
      {K::editRedact, "Redact"},
      {K::themeSystem, "System"},
      {K::followSystem, "Follow System"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong row. The key's
  // name is streamed because the failing source line is the same for the whole table.
  for (const auto& c : cases) EXPECT_EQ(catalogueText(catalogues::en, c.key), c.text) << textKeyName(c.key);
}

TEST(EnglishCatalogue, HoldsNoStrayBlanksAndNamesTheProductOnlyByMarker) {
  // Keys come from allTextKeys(), so one it returns is checked here even without a row in the
  // table above.
  for (TextKey key : allTextKeys()) {
    std::string_view text = catalogueText(catalogues::en, key);
    // This must be an ASSERT and must come first: front() and back() on an empty view are
    // undefined. It ends the test at the first empty text, so later keys are not looked at in that
    // run.
    ASSERT_FALSE(text.empty()) << textKeyName(key);
    EXPECT_NE(text.front(), ' ') << textKeyName(key);
    EXPECT_NE(text.back(), ' ') << textKeyName(key);
    // The search is case-sensitive and covers the whole text. Texts such as "About APP_NAME" pass
    // because they carry the marker in place of the name.
    EXPECT_EQ(text.find("Folivra"), std::string_view::npos) << textKeyName(key);
  }
}

}  // namespace
}  // namespace folivra
