// The compress dialog over a document tab, its file on disk, with the
// compression task on the processor's fake engine.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/src/file_util.h"
#include "base/src/svg_icon.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "tests/support/dialog_stage.h"
#include "tests/support/document_dialog_fixture.h"
#include "tests/support/picture_difference.h"
#include "workspace/arena/compress_dialog.h"

namespace folivra {
namespace {

using nlohmann::json;
using Quality = CompressDialog::Quality;
namespace fs = std::filesystem;

// Ties the two ends of a compression together: the requests the dialog sent, read back from
// processorEngine, and the replies and events a test sends in the engine's place. Ids are handed
// out in order, so an id also gives the place of its task among the /Task.Start requests.
class CompressDialogTest : public testing::DocumentDialogFixture {
 protected:
  // A tab on a file of `size` bytes with the dialog open over it; task ids
  // count from 5.
  void open(std::size_t size = 2'000'000) {
    document = makeFile("report.pdf", size);
    openTab(document);
    // Tests that loop call open() several times. Dropping the requests of the round before makes
    // starts() begin with this dialog's first task, which outputOf relies on.
    processorEngine.clearReceived();
    processorEngine.replyLater("/Task.Start", [this](const json&) { return json{{"taskId", nextTaskId++}}; });
    // Every file holds three pages, but a result that lost pages: one.
    processorEngine.replyLater("/GetProperties", [](const json& request) {
      // The count depends on the content of the file asked about, so the document and an output
      // filled with 'c' both report three pages.
      const int pages = testing::readTextFile(request["url"].get<std::string>()) == kLostPages ? 1 : 3;
      return json{{"data", {{"pages", pages}}}};
    });
    showOver([this](ui::BuildContext& context) { ui::unawaited(showCompressDialog(context, tab().shared_from_this())); });
    // The file size arrives some time after the dialog does. Tests dereference it and look for its
    // text, so open() returns once it is known.
    settleUntil([this] { return state().fileSize().has_value(); });
  }
  bool dialogShown() const { return tester->any(ui::find::byType<CompressDialog>()); }
  CompressDialogState& state() const { return tester->state<CompressDialogState>(ui::find::byType<CompressDialog>()); }
  // Runs the loop first, so that a request still on its way is counted too.
  std::vector<json> starts() {
    loop.runUntilIdle();
    return processorEngine.receivedNamed("/Task.Start");
  }
  // Id 5 is index 0 and id 6 is index 1; at() throws for a task that was not started. A start that
  // was held back or refused takes no id, so from there on ids fall behind the index by one.
  std::string outputOf(std::int64_t id) { return starts().at(id - 5)["output"]; }

  // The engine ends task `id` having written `size` bytes to its output.
  void finish(std::int64_t id, std::size_t size, bool success = true) {
    const std::string output = outputOf(id);
    // With a size of zero the output is left as it is: empty as reserved, or holding what the test
    // wrote there before. Any other size replaces the content.
    if (size) std::ofstream(output, std::ios::binary) << std::string(size, 'c');
    processorEngine.send(json{{"_name", "/Task.OnFinished"}, {"taskId", id}, {"_success", success}, {"output", output}});
    loop.runUntilIdle();
  }
  void choose(Quality quality) {
    // The count is taken before the change. The wait then ends when a further start has been sent,
    // whether or not it was answered, so this also works while replies are held.
    const std::size_t before = starts().size();
    state().setQuality(quality);
    settleUntil([&] { return starts().size() > before; });
  }
  // The failure alert waits for the dialog's entrance.
  void waitForAlert() {
    tester->pump(std::chrono::milliseconds(300));
    settle();
  }

  // Must be the whole content of an output to count as one page, since the reply compares the full
  // text.
  static constexpr const char* kLostPages = "lost pages";
  std::string document;
  // open() does not set this back. A test that opens the dialog again puts it to 5 itself, or the
  // ids would no longer match the cleared list of starts.
  std::int64_t nextTaskId = 5;
};

TEST_F(CompressDialogTest, SizeAndReductionTexts) {
  // The unit is chosen before rounding: 999,999 bytes are below a million, so they stay in KB, and
  // 999.999 becomes 1000.0 at one decimal.
  EXPECT_EQ(bytesToString(999'999), "1000.0 KB");
  EXPECT_EQ(bytesToString(1'500'000), "1.5 MB");
  struct Case {
    std::optional<std::int64_t> file, compressed;
    const char* reduction;
  };
  // Saving 1,500,000 of 2,000,000 bytes is 75 percent. Saving 1 of 1,000 is 0.1 percent yet reads
  // 1, so a small gain does not look like none. A result that grew reads 0 rather than a negative
  // number, an unknown size on either side reads "*", and an empty file, which has no ratio, reads
  // 0.
  for (const Case& c : {Case{2'000'000, 500'000, "75"}, Case{1'000, 999, "1"}, Case{1'000, 1'200, "0"},
                        Case{std::nullopt, 500, "*"}, Case{500, std::nullopt, "*"}, Case{0, 0, "0"}}) {
    EXPECT_EQ(compressReductionText(c.file, c.compressed), c.reduction)
        << c.file.value_or(-1) << " -> " << c.compressed.value_or(-1);
  }
}

// The sizes read "before -> after" in the reading direction: in Arabic the
// file's size stands at the right and the arrow points left, at the size
// it would have, not back at it.
TEST_F(CompressDialogTest, TheArrowPointsFromTheFileSizeToTheCompressedOneInBothDirections) {
  open();
  // The same finder is used again after the switch to Arabic, so the icon keeps its name there and
  // differs in how it is drawn.
  const ui::Finder arrow = ui::find::byWidgetPredicate([](const ui::Widget& w) {
    auto* icon = dynamic_cast<const SVGIcon*>(&w);
    return icon && icon->args.name == "keyboard-arrow-right";
  });
  const ui::Finder fileSize = ui::find::text(bytesToString(*state().fileSize()));
  // Taken before the locale changes, as the next pump redraws the same tester.
  const ui::Image english = tester->renderImage();
  const ui::Rect englishArrow = tester->getRect(arrow);
  EXPECT_LE(tester->getRect(fileSize).right, englishArrow.left);

  tester->pumpWidget(testing::withAppTexts(
      testing::dialogStage({.theme = MyThemeManager::light(), .home = &home}), ui::Locale("ar")));
  settle();
  ASSERT_TRUE(dialogShown());
  const ui::Rect arabicArrow = tester->getRect(arrow);
  EXPECT_GE(tester->getRect(fileSize).left, arabicArrow.right);
  // The positions alone would also fit an arrow that still points right, so the pixels inside the
  // two rectangles are compared as mirror images.
  EXPECT_TRUE(testing::showsTurnedOver(english, englishArrow, tester->renderImage(), arabicArrow));
}

TEST_F(CompressDialogTest, OpensAtMediumAndShowsTheSizesOnceTheLatestTaskWroteItsFile) {
  open();
  // One task has started without any choice by the user.
  ASSERT_EQ(starts().size(), 1u);
  const json start = starts()[0];
  EXPECT_EQ(start["taskType"], "Compress");
  EXPECT_EQ(start["url"], document);
  EXPECT_EQ(start["password"], "");
  // The qualities go out as numbers: 0.6 for medium here, 0.8 for high and 0.2 for low further
  // down.
  EXPECT_EQ(start["quality"], 0.6);
  EXPECT_TRUE(fs::exists(start["output"].get<std::string>())) << "reserved in the temporary folder";
  EXPECT_EQ(state().quality(), Quality::medium);
  EXPECT_TRUE(shows("2.0 MB"));
  EXPECT_TRUE(shows("Calculating..."));
  EXPECT_TRUE(shows("( reduced *% )"));
  // There is nothing to move until a result has been accepted, so both buttons wait for the
  // finished task.
  EXPECT_FALSE(enabled("SAVE"));
  EXPECT_FALSE(enabled("SAVE AS..."));

  finish(5, 500'000);
  settleUntil([&] { return state().compressedSize().has_value(); });
  EXPECT_TRUE(shows("500.0 KB"));
  EXPECT_TRUE(shows("( reduced 75% )"));
  EXPECT_TRUE(enabled("SAVE"));
  EXPECT_TRUE(enabled("SAVE AS..."));

  // Choosing High while a compression runs starts over: the running one is
  // cancelled and its late finish changes nothing.
  choose(Quality::high);
  // Files are deleted on the dialog's worker.
  settleUntil([&] { return !fs::exists(outputOf(5)); });
  EXPECT_FALSE(fs::exists(outputOf(5))) << "the earlier result is dropped";
  // Task 6, for High, is still unfinished here, so this choice has to cancel it and start task 7.
  choose(Quality::low);
  EXPECT_EQ(starts()[1]["quality"], 0.8);
  EXPECT_EQ(starts()[2]["quality"], 0.2);
  auto cancels = processorEngine.receivedNamed("/Task.Cancel");
  ASSERT_FALSE(cancels.empty());
  // The last cancel is the one that counts, as the list may hold earlier ones.
  EXPECT_EQ(cancels.back()["taskId"], 6);
  EXPECT_FALSE(enabled("SAVE"));
  // The outdated task reports success and a real file of 300,000 bytes, so its id is the one thing
  // that tells the dialog to drop it. The file has to go as well.
  finish(6, 300'000);
  settleUntil([&] { return !fs::exists(outputOf(6)); });
  EXPECT_FALSE(state().compressedSize()) << "superseded";
  EXPECT_TRUE(shows("Calculating..."));
  finish(7, 200'000);
  settleUntil([&] { return state().compressedSize().has_value(); });
  EXPECT_EQ(state().compressedSize(), 200'000);
}

TEST_F(CompressDialogTest, AFailedOrEmptyResultKeepsTheSaveButtonsOff) {
  struct Case {
    const char* what;
    std::size_t size;
    bool success;
    const char* written = nullptr;  // instead of `size` bytes
  };
  // The last row passes a size of 0 so that finish() leaves the text written before it alone. That
  // output is not empty and the task succeeded; its page count, one against the document's three,
  // is what rules it out.
  for (const Case& c : {Case{"failed", 100, false}, Case{"empty output", 0, true},
                        Case{"a result that lost pages", 0, true, kLostPages}}) {
    SCOPED_TRACE(c.what);
    nextTaskId = 5;
    open();
    // Has to be in place before the finish event, which makes the dialog look at the output.
    if (c.written) std::ofstream(outputOf(5)) << c.written;
    finish(5, c.size, c.success);
    settleUntil([&] { return !fs::exists(outputOf(5)); });
    waitForAlert();
    EXPECT_EQ(alert(), "dialog/compress_error: Error / Failed to compress " + document);
    EXPECT_FALSE(state().compressedSize());
    EXPECT_FALSE(enabled("SAVE"));
    EXPECT_FALSE(enabled("SAVE AS..."));
  }
}

// The engine ignores a cancel without an id: a compression it accepts only
// after a newer quality or the dialog's end is cancelled once its id is
// known, so that it does not go on writing a file nobody deletes.
TEST_F(CompressDialogTest, ATaskAcceptedAfterItWasDroppedIsCancelledByItsId) {
  for (const bool closeDialog : {false, true}) {
    SCOPED_TRACE(closeDialog ? "dialog closed" : "superseded");
    nextTaskId = 5;
    open();
    // From here a start is sent but gets no id, so the dialog has nothing to cancel it by yet.
    processorEngine.holdLateReplies("/Task.Start");
    choose(Quality::low);
    if (closeDialog) {
      press("CANCEL");
    } else {
      // Brings the numbering back for the third start. The held one took no number, so the third
      // gets id 6.
      processorEngine.replyLater("/Task.Start", [this](const json&) { return json{{"taskId", nextTaskId++}}; });
      choose(Quality::high);
    }
    const std::string dropped = starts().at(1)["output"];
    // The reply is matched by the request's own "_id". Task id 66 lies outside the sequence, so a
    // cancel naming it cannot be meant for task 5 or 6.
    processorEngine.sendLateReply("/Task.Start", starts().at(1)["_id"].get<std::int64_t>(), json{{"taskId", 66}});
    settle();
    bool cancelled = false;
    for (const json& cancel : processorEngine.receivedNamed("/Task.Cancel")) cancelled |= cancel["taskId"] == 66;
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(dialogShown(), !closeDialog);
    if (!closeDialog) {
      processorEngine.send(json{{"_name", "/Task.OnCancled"}, {"taskId", 66}});
      settleUntil([&] { return !fs::exists(dropped); });
      const std::string latest = starts().at(2)["output"];
      // The third start has index 2 but id 6, for which outputOf and finish() would pick the
      // dropped output at index 1. The file and the event are therefore made by hand.
      std::ofstream(latest, std::ios::binary) << std::string(100'000, 'c');
      processorEngine.send(json{{"_name", "/Task.OnFinished"}, {"taskId", 6}, {"_success", true}, {"output", latest}});
      settleUntil([&] { return state().compressedSize().has_value(); });
      EXPECT_EQ(state().compressedSize(), 100'000) << "the latest one counts";
    }
  }
}

TEST_F(CompressDialogTest, ARefusedTaskShowsTheAlert) {
  open();
  // The first task has already started in open(), so the refusal meets the second one. outputOf(6)
  // finds its output by place, although no id 6 was given out.
  processorEngine.replyLater("/Task.Start", json{{"_success", false}, {"_error", "cannot open"}});
  choose(Quality::low);
  settleUntil([&] { return !fs::exists(outputOf(6)); });
  waitForAlert();
  EXPECT_EQ(alert(), "dialog/compress_error: Error / Failed to compress " + document);
}

TEST_F(CompressDialogTest, SaveIsOffWhileTheTabHasUnsavedChanges) {
  open();
  finish(5, 500'000);
  settleUntil([&] { return state().compressedSize().has_value(); });
  deliver(json{{"_name", "/Document.OnDirtyChanged"}, {"dirty", true}});
  settle();
  EXPECT_FALSE(enabled("SAVE")) << "the reload would drop the changes";
  // Saving elsewhere does not reload the tab, so unsaved changes are no obstacle to it.
  EXPECT_TRUE(enabled("SAVE AS..."));
  deliver(json{{"_name", "/Document.OnDirtyChanged"}, {"dirty", false}});
  settle();
  EXPECT_TRUE(enabled("SAVE"));
}

// Replacing the document's own file reloads the tab, whichever button did
// it, unless the tab has unsaved changes; a copy elsewhere leaves the tab; a
// failed move is shown and keeps both.
TEST_F(CompressDialogTest, SaveAndSaveAsMoveTheResult) {
  struct Case {
    const char* what;
    const char* button;
    std::optional<std::string> chosen;  // by the save panel; none: cancelled
    bool closes, reloads;
    const char* alert;
    bool dirty = false;
  };
  const std::string elsewhere = (scratch.path() / "small.pdf").string();
  // The folder "gone" is not created, which makes the move fail.
  const std::string noFolder = (scratch.path() / "gone" / "small.pdf").string();
  // The document under another spelling: through a link to its folder.
  fs::create_directory_symlink(scratch.path(), scratch.path() / "linked");
  // The link leads back to the scratch folder, so this path and the document's differ as text but
  // name one file.
  const std::string linked = (scratch.path() / "linked" / "report.pdf").string();
  const Case cases[] = {
      {"save", "SAVE", std::nullopt, true, true, ""},
      {"save as elsewhere", "SAVE AS...", elsewhere, true, false, ""},
      {"save as onto the document", "SAVE AS...", "", true, true, ""},
      {"panel cancelled", "SAVE AS...", std::nullopt, false, false, ""},
      {"move fails", "SAVE AS...", noFolder, false, false, "dialog/compress_error: Error / "},
      {"save as onto the changed document", "SAVE AS...", "", false, false, "dialog/compress_error: Error / ", true},
      {"save as onto the document through a link", "SAVE AS...", linked, true, true, ""},
      {"save as onto the changed document through a link", "SAVE AS...", linked, false, false,
       "dialog/compress_error: Error / ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nextTaskId = 5;
    open();
    finish(5, 500'000);
    settleUntil([&] { return state().compressedSize().has_value(); });
    if (c.dirty) deliver(json{{"_name", "/Document.OnDirtyChanged"}, {"dirty", true}});
    const std::string result = outputOf(5);
    // Read before the save, because the moved result takes the place of the document's file and
    // must end up with the same permissions.
    const fs::perms documentMode = fs::status(document).permissions();
    // An empty choice stands for the document's own path, which the table cannot hold because
    // open() sets it.
    std::string target = c.chosen ? (c.chosen->empty() ? document : *c.chosen) : document;
    // Compares the files and not their names, which catches the link. It is worked out before the
    // save, while both files are as the dialog will find them, and exists() comes first because
    // equivalent() can throw for a missing file.
    const bool ontoDocument = fs::exists(target) && fs::equivalent(target, document);
    host.reply("/SavePanel.Open", c.chosen ? json{{"items", {target}}} : json{{"items", json::array()}});
    // Kept for its address alone: a reload puts another workspace in the tab, and this one may be
    // gone by then, so it must not be dereferenced.
    EditorWorkspace* before = &tab();
    press(c.button);
    // Waits for what the row expects: the dialog's end, or an alert. A cancelled panel gives
    // neither, so there the condition holds at once.
    settleUntil([&] { return c.closes ? !dialogShown() : c.alert[0] == 0 || !alert().empty(); });
    if (std::string(c.button) == "SAVE AS...") {
      auto asked = host.receivedNamed("/SavePanel.Open");
      ASSERT_FALSE(asked.empty());
      EXPECT_EQ(asked.back()["allowedFileTypes"], json::array({"pdf"}));
      EXPECT_EQ(asked.back()["dir"], scratch.path().string());
      EXPECT_EQ(asked.back()["nameField"], "report.pdf");
    }
    EXPECT_EQ(!dialogShown(), c.closes);
    EXPECT_EQ(&tab() != before, c.reloads);
    // A search limited to position 0 tests how the text starts; what follows "Error / " is not
    // compared.
    EXPECT_EQ(alert().rfind(c.alert, 0), 0u) << alert();
    // In this table the dialog closes exactly when the result was moved, so one flag serves both.
    const bool moved = c.closes;
    settleUntil([&] { return fs::exists(result) == !moved; });
    EXPECT_EQ(fs::exists(result), !moved);
    if (moved) EXPECT_EQ(fs::file_size(target), 500'000u);
    if (moved && ontoDocument) EXPECT_EQ(fs::status(document).permissions(), documentMode);
    if (!moved || !ontoDocument) EXPECT_EQ(fs::file_size(document), 2'000'000u) << "the document's file stays";
    if (!c.closes && c.alert[0] == 0) EXPECT_TRUE(enabled("SAVE AS...")) << "the result is kept";
  }
}

}  // namespace
}  // namespace folivra
