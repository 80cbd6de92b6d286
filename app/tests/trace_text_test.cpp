/*
 * Checks how counts, durations and event names become the short texts of a trace: coarse bands,
 * and lower-case paths with an encoded query.
 */
#include "trace/trace_text.h"

#include <gtest/gtest.h>

namespace folivra {
namespace {

using namespace std::chrono_literals;

TEST(TraceText, CountBands) {
  struct Case {
    std::int64_t count;
    const char* band;
  };
  // Counts round down to a band: below 10 they stand for themselves, 49 gives "40+", but 99 gives
  // only "50+", as no band lies between 50 and 100.
  for (const Case& c : {Case{-1, "-1"}, Case{0, "0"}, Case{9, "9"}, Case{10, "10+"}, Case{19, "10+"}, Case{20, "20+"},
                        Case{49, "40+"}, Case{50, "50+"}, Case{99, "50+"}, Case{100, "100+"}, Case{450, "400+"},
                        Case{999, "500+"}, Case{1000, "1000+"}, Case{123456, "1000+"}}) {
    EXPECT_EQ(getCountBand(c.count), c.band) << c.count;
  }
}

TEST(TraceText, ShortDurationBandsIncludeTheirUpperEdge) {
  EXPECT_EQ(shortDurationBand(0s), "5m");
  EXPECT_EQ(shortDurationBand(5min), "5m");
  EXPECT_EQ(shortDurationBand(5min + 1s), "10m");
  EXPECT_EQ(shortDurationBand(30min), "30m");
  EXPECT_EQ(shortDurationBand(60min), "60m");
  EXPECT_EQ(shortDurationBand(60min + 1s), "1h+");
}

TEST(TraceText, NormalisationOnlyScopesRelativePaths) {
  EXPECT_EQ(normalizeEventPath("Zoom_In", "/settings"), "/settings/zoom_in");
  EXPECT_EQ(normalizeEventPath("session_start", ""), "/session_start");
  EXPECT_EQ(normalizeEventPath("x", "/home/"), "/home/x") << "the scope's own slash is not doubled";
  EXPECT_EQ(normalizeEventPath("/Saved_10+", "/workspace"), "/saved_10+");
  // Only the path is lowered. The query keeps its case, É becomes its two UTF-8 bytes, and a
  // parameter without a value leaves its bare name.
  EXPECT_EQ(normalizeEventPath("/Page", "", TraceParams{{"Q", "A b/É"}, {"flag", std::nullopt}}),
            "/page?Q=A+b%2F%C3%89&flag");
}

}  // namespace
}  // namespace folivra
