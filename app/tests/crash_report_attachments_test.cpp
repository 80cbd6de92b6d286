/*
 * Runs made-up error reports through the beforeSend hook that CrashReportAttachments puts into the
 * options, and looks at what it attached. The fixture installs the hook for every test; send()
 * calls it and runs the virtual loop so that its future can complete. The snapshot and the last
 * document come from callbacks that read fixture fields, so a test changes those fields to steer
 * the next report.
 */
#include "trace/crash_report_attachments.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/log_capture.h"
#include "ui/foundation/virtual_event_loop.h"

namespace folivra {
namespace {

class CrashReportAttachmentsTest : public ::testing::Test {
 protected:
  CrashReportAttachmentsTest() { attachments.install(options); }

  // What the installed hook makes of an error report; none when dropped.
  std::optional<CrashReportEvent> send(CrashReportEvent event) {
    std::optional<CrashReportEvent> result;
    ui::Future<std::optional<CrashReportEvent>> done = options.beforeSend(std::move(event));
    loop.runUntilIdle();
    EXPECT_TRUE(done.isCompleted());
    // A hook that does not complete fails the expectation above and then gives none, the same
    // value as a dropped report.
    if (done.isCompleted()) result = done.value();
    return result;
  }

  static CrashReportEvent report(std::string text, bool hasException = true, bool ioError = false) {
    CrashReportEvent event;
    event.text = std::move(text);
    event.hasException = hasException;
    event.ioError = ioError;
    return event;
  }
  static CrashReportEvent error(bool ioError = false) { return report("boom", true, ioError); }

  static std::vector<std::string> names(const CrashReportEvent& event) {
    std::vector<std::string> result;
    for (const auto& attachment : event.attachments) result.push_back(attachment.filename);
    return result;
  }

  ui::VirtualEventLoop loop;
  testing::LogCapture log;
  bool snapshotFails = false;
  // The tests expect the path without these outer spaces, so they check the trimming as well.
  std::string lastDocument = " /docs/report.pdf ";
  CrashReportOptions options;
  CrashReportAttachments attachments{
      [this] {
        if (snapshotFails) throw std::runtime_error("no window");
        return ui::Future<CrashReportAttachments::Snapshot>::fromValue(std::vector<std::uint8_t>{0xff, 0xd8});
      },
      [this] { return lastDocument; }};
};

// An error carries the last document unless it has gone out already: report.pdf goes with the
// first error and not the second, and a new path starts again. A path of spaces counts as no
// document.
TEST_F(CrashReportAttachmentsTest, EachDocumentGoesOutWithTheFirstErrorOnly) {
  EXPECT_EQ(options.integrations, std::vector<std::string>{"myAttachmentIntegration"});
  std::optional<CrashReportEvent> first = send(error());
  ASSERT_TRUE(first);
  EXPECT_EQ(names(*first), (std::vector<std::string>{"screenshot.jpg", "report.pdf"}));
  EXPECT_EQ(first->attachments[0].contentType, "image/jpeg");
  EXPECT_EQ(first->attachments[1].path, "/docs/report.pdf") << "read as the report is sent";
  EXPECT_EQ(names(*send(error())), std::vector<std::string>{"screenshot.jpg"});

  lastDocument = "/docs/other.pdf";
  EXPECT_EQ(names(*send(error())), (std::vector<std::string>{"screenshot.jpg", "other.pdf"}));
  lastDocument = "  ";
  EXPECT_EQ(names(*send(error())), std::vector<std::string>{"screenshot.jpg"});
}

TEST_F(CrashReportAttachmentsTest, InputOutputErrorsAndMessagesGoOutBare) {
  EXPECT_TRUE(send(error(/*ioError=*/true))->attachments.empty());
  EXPECT_TRUE(send(report("a message", false))->attachments.empty());
  // The document was not counted by the bare reports.
  EXPECT_EQ(names(*send(error())), (std::vector<std::string>{"screenshot.jpg", "report.pdf"}));
}

// The snapshot callback throws while a document is available, and still neither is attached: one
// failure leaves the report bare but does not stop it.
TEST_F(CrashReportAttachmentsTest, AFailureToAttachIsLoggedAndTheReportGoesOut) {
  snapshotFails = true;
  std::optional<CrashReportEvent> event = send(error());
  ASSERT_TRUE(event);
  EXPECT_TRUE(event->attachments.empty());
  ASSERT_FALSE(log.lines().empty());
  EXPECT_NE(log.lines().back().find("_MyAttachmentIntegration failed. no window"), std::string::npos);
}

TEST_F(CrashReportAttachmentsTest, RunsAfterTheEarlierHookWhichMayDropTheReport) {
  // Takes out the hook the fixture installed. The earlier hook must be in the options before
  // install(), which wraps what it finds there and lets close() put it back.
  attachments.close();
  EXPECT_FALSE(options.beforeSend);
  options.beforeSend = [](CrashReportEvent event) {
    std::optional<CrashReportEvent> kept;
    if (event.text != "drop") kept = std::move(event);
    return ui::Future<std::optional<CrashReportEvent>>::fromValue(std::move(kept));
  };
  attachments.install(options);

  EXPECT_FALSE(send(report("drop")));
  // Two attachments show that the dropped report did not count the document as sent.
  EXPECT_EQ(send(error())->attachments.size(), 2u);
  attachments.close();
  EXPECT_FALSE(send(report("drop", false))) << "the earlier hook is back";
}

}  // namespace
}  // namespace folivra
