/*
 * Checks the lines, colours and error reports that come out of the logger. The tests that log
 * normally put a LogCapture in place before the first call, then read back what it gathered:
 * printed lines, reports and attachment clears. Text enters through the static Logger calls or
 * through a small class derived from Logging, whose warnings are tagged with its own name. The
 * colour and type name tests compare return values directly, and the failing sink test installs
 * its own sink instead of a capture.
 */
#include "base/src/logger.h"

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"

namespace folivra {
namespace {

using testing::LogCapture;

// Its name is test data: the expected tag "[Uploader]" and the readableTypeName check both spell
// it out, so a rename has to reach them too.
class Uploader : public Logging {
 public:
  void warn(std::string_view text) const { logWarn(text); }
  void debug(std::string_view text) const { logDebug(text); }
  void error(std::string_view text) const { logError(text); }
};

TEST(Logger, PrintsTaggedLevelledColouredLines) {
  LogCapture log;
  Logger::warn("Falling back", "FileUtil");
  Logger::warn("Bare warning");
  Logger::error("Broken");
  Logger::warn("Kein Speicher für „Datei“", "Storage");
  Logger::error("文件不存在");
  // Tag and level stay outside the colour codes. Background 45 goes with warnings and 41 with
  // errors, and non-ASCII text must arrive byte for byte.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "[FileUtil][WARN] \x1b[37;45mFalling back\x1b[0m",
                             "[WARN] \x1b[37;45mBare warning\x1b[0m",
                             "[ERROR] \x1b[37;41mBroken\x1b[0m",
                             "[Storage][WARN] \x1b[37;45mKein Speicher für „Datei“\x1b[0m",
                             "[ERROR] \x1b[37;41m文件不存在\x1b[0m",
                         }));
}

TEST(Logger, DropsDebugLines) {
  LogCapture log;
  Logger::debug("quiet", "Tag");
  Logger::debug("quiet");
  Uploader().debug("quiet");
  EXPECT_TRUE(log.lines().empty());
}

TEST(Logger, ColorsWhiteOnTheGivenBackground) {
  EXPECT_EQ(Logger::color("x"), "\x1b[37;40mx\x1b[0m");
  EXPECT_EQ(Logger::color("x", ANSIColor::red), "\x1b[37;41mx\x1b[0m");
  EXPECT_EQ(Logger::color("x", ANSIColor::white), "\x1b[37;47mx\x1b[0m");
}

TEST(Logger, CaptureExceptionPrintsAndReports) {
  LogCapture log;
  Logger::captureException(std::runtime_error("bad state"), "#0 main\n");
  ASSERT_EQ(log.lines().size(), 1u);
  // Still one captured line despite its inner breaks. The trace ends in its own newline, so the
  // reset code follows on a fresh row.
  EXPECT_EQ(log.lines()[0], "[ERROR] \x1b[37;41m***************************\nbad state\n#0 main\n\x1b[0m");
  ASSERT_EQ(log.reports().size(), 1u);
  EXPECT_EQ(log.reports()[0].text, "bad state");
  EXPECT_EQ(log.reports()[0].stackTrace, "#0 main\n");
  EXPECT_FALSE(log.reports()[0].withoutAttachments);
}

TEST(Logger, CaptureErrorMessageReportsWithoutAttachmentsThenClearsThem) {
  LogCapture log;
  Logger::captureErrorMessage("element data carries an error");
  ASSERT_EQ(log.reports().size(), 1u);
  EXPECT_EQ(log.reports()[0].text, "element data carries an error");
  EXPECT_TRUE(log.reports()[0].withoutAttachments);
  // No trace was passed in, so its content can't be predicted: the report is checked for having
  // one, and the printed line by its beginning.
  EXPECT_FALSE(log.reports()[0].stackTrace.empty());
  EXPECT_EQ(log.attachmentClears(), 1);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].starts_with("[ERROR] \x1b[37;41m***************************\nelement data carries an error\n"));
}

TEST(Logging, TagsWithTheClassNameButErrorsCarryNoTag) {
  LogCapture log;
  Uploader uploader;
  uploader.warn("slow");
  uploader.error("lost");
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0], "[Uploader][WARN] \x1b[37;45mslow\x1b[0m");
  EXPECT_TRUE(log.lines()[1].starts_with("[ERROR] \x1b[37;41m***************************\nlost\n"));
  ASSERT_EQ(log.reports().size(), 1u);
  EXPECT_EQ(log.reports()[0].text, "lost");
}

TEST(Logger, SurvivesAFailingSink) {
  Logger::setSink([](std::string_view) { throw std::runtime_error("disk full"); });
  EXPECT_NO_THROW(Logger::warn("anything"));
  EXPECT_NO_THROW(Logger::captureException(std::runtime_error("x"), ""));
  // The sink is set through a static call and outlives this test; left in place, it would throw in
  // later ones.
  Logger::setSink(nullptr);
}

TEST(ReadableTypeName, DropsNamespacesOfTheClassOnly) {
  EXPECT_EQ(readableTypeName(typeid(Uploader).name()), "Uploader");
  // Seven characters are just "vector<"; how the element type is spelled depends on the standard
  // library.
  EXPECT_EQ(readableTypeName(typeid(std::vector<std::string>).name()).substr(0, 7), "vector<");
}

}  // namespace
}  // namespace folivra
