/*
 * Covers writing and reading PDF date texts, the short date forms and the fractions of a second in
 * a time's text. Local times depend on the process's time zone, so a test whose result hangs on it
 * holds a TimeZone guard while it runs. Texts that give no date are also checked through the
 * warning they log.
 */
#include "base/src/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tests/support/log_capture.h"

namespace folivra {
namespace {

using testing::LogCapture;

// Runs a test in a fixed time zone and restores the previous one.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    // Makes the C library take up the changed TZ; the destructor does the same after restoring it.
    tzset();
  }
  ~TimeZone() {
    // Empty stands for a TZ that was not set.
    if (old_.empty()) unsetenv("TZ");
    else setenv("TZ", old_.c_str(), 1);
    tzset();
  }

 private:
  std::string old_;
};

std::chrono::system_clock::time_point utc(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  return sys_days(std::chrono::year(year) / month / day) + hours(hour) + minutes(minute) + seconds(second);
}

// POSIX zone texts count westward, so CST-8 is 8 hours ahead: 06:07 UTC becomes 14:07 with +08'00.
// NST+3:30 is behind, and 17:37 becomes the same 14:07 with -03'30.
TEST(PDFDate, WritesLocalTimeWithTheZoneOffset) {
  struct Case { const char* zone; int utcHour; int utcMinute; const char* text; };
  for (auto c : {Case{"CST-8", 6, 7, "D:20240305140709+08'00"}, Case{"UTC0", 14, 7, "D:20240305140709+00'00"},
                 Case{"NST+3:30", 17, 37, "D:20240305140709-03'30"}}) {
    TimeZone zone(c.zone);
    auto local = LocalDateTime::fromTimePoint(utc(2024, 3, 5, c.utcHour, c.utcMinute, 9));
    EXPECT_EQ(toPDFDate(local), c.text) << c.zone;
  }
}

TEST(PDFDate, ReadsToTheMinuteAnywhereInTheText) {
  TimeZone zone("CST-8");
  struct Case { const char* text; LocalDateTime expected; };
  // Seconds and the zone suffix are left out, so even the text ending in Z is read as local time,
  // 480 minutes ahead. A "D:" with too few digits is passed over for a later one, and month 13 of
  // 2024 rolls over to January 2025.
  for (auto c : {
           Case{"D:20240305140709+08'00", {2024, 3, 5, 14, 7, 0, 480}},
           Case{"D:202403051407", {2024, 3, 5, 14, 7, 0, 480}},
           Case{"created D:20240305140709Z", {2024, 3, 5, 14, 7, 0, 480}},
           Case{"D:2024 then D:202403051407", {2024, 3, 5, 14, 7, 0, 480}},
           Case{"D:202413051407", {2025, 1, 5, 14, 7, 0, 480}},
       }) {
    EXPECT_EQ(tryParsePDFDate(c.text), c.expected) << c.text;
  }
}

TEST(PDFDate, GivesNoneWithAWarningForTextsWithoutADate) {
  LogCapture log;
  for (const char* text : {"D:20240305", "20240305140709", "", "d:202403051407"}) {
    EXPECT_EQ(tryParsePDFDate(text), std::nullopt) << text;
  }
  ASSERT_EQ(log.lines().size(), 4u);
  EXPECT_EQ(log.lines()[0], "[WARN] \x1b[37;45mInvalid PDF Date: D:20240305\x1b[0m");
}

// Zero months and days carry back before year 0; the four-digit field
// holds no other year.
TEST(PDFDate, YearsOutsideTheTextsRangeAreNone) {
  // Month 0 and day 0 of year 0 lead to 30 November of year -1, and month 13 of 9999 to year
  // 10000, so both read as none. Writing limits just the year: -1 gives 0000 and 10000 gives 9999.
  TimeZone zone("UTC0");
  LogCapture log;
  EXPECT_EQ(tryParsePDFDate("D:000000000000"), std::nullopt);
  EXPECT_EQ(tryParsePDFDate("D:000001010000"), (LocalDateTime{0, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(tryParsePDFDate("D:999912312359"), (LocalDateTime{9999, 12, 31, 23, 59, 0, 0}));
  EXPECT_EQ(tryParsePDFDate("D:999913010000"), std::nullopt);
  EXPECT_EQ(toPDFDate({-1, 11, 30, 0, 0, 0, 0}), "D:00001130000000+00'00");
  EXPECT_EQ(toPDFDate({10000, 1, 1, 0, 0, 0, 0}), "D:99990101000000+00'00");
}

// The text comes from a file: it must write no line breaks or terminal codes.
TEST(PDFDate, TheWarningEscapesControlCharacters) {
  LogCapture log;
  EXPECT_EQ(tryParsePDFDate("D:2024\n[ERROR] fake\x1b[2J"), std::nullopt);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "[WARN] \x1b[37;45mInvalid PDF Date: D:2024\\n[ERROR] fake\\x1b[2J\x1b[0m");
}

TEST(PDFDate, WrittenDatesReadBack) {
  TimeZone zone("NST+3:30");
  auto local = LocalDateTime::local(2023, 12, 31, 23, 59, 30);
  auto read = tryParsePDFDate(toPDFDate(local));
  ASSERT_TRUE(read);
  // The text holds seconds, but reading stops at the minute, so 23:59:30 returns as 23:59. The
  // offset is -(3 * 60 + 30) = -210.
  EXPECT_EQ(toShortString(*read), "2023-12-31 23:59");
  EXPECT_EQ(read->utcOffsetMinutes, -210);
}

TEST(ShortDates, PadEveryField) {
  LocalDateTime time{2024, 3, 5, 4, 7, 9, 0};
  EXPECT_EQ(toShortString(time), "2024-03-05 04:07");
  EXPECT_EQ(dateString(time), "2024-03-05");
}

TEST(DateTimeText, AddsMicrosecondsOnlyWhenThereAreAny) {
  using namespace std::chrono;
  auto second = system_clock::time_point(seconds(1700000000));
  // Only the end of the text is compared, so no fixed time zone is needed.
  EXPECT_TRUE(dateTimeText(second + milliseconds(7)).ends_with(".007"));
  EXPECT_TRUE(dateTimeText(second + microseconds(7042)).ends_with(".007042"));
}

}  // namespace
}  // namespace folivra
