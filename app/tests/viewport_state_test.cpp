/*
 * Pins down how a ViewportState becomes JSON and is read back when the stored JSON may be damaged
 * or foreign. Values out of range fall back to the defaults silently, while an unknown fitting or
 * a position with unusable contents leaves one report in the log. Each input whose reports are
 * counted gets its own LogCapture, so counts never mix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "pdf/src/viewport_state.h"
#include "tests/support/log_capture.h"

namespace folivra {
namespace {

using nlohmann::json;
using testing::LogCapture;

TEST(ViewportState, WrittenAndReadBackGivesTheSameValues) {
  const ViewportState state{2.5, {-40, 123456}, FittingType::fitHeight, true, 17};
  const json written = state.toJSON();
  // The text is compared exactly: nlohmann::json sorts object keys by name, and the whole-numbered
  // offsets keep ".0" because they are stored as doubles.
  EXPECT_EQ(written.dump(),
            R"({"fit":"fitHeight","mostVisiblePage":17,"position":[-40.0,123456.0],"twoUpView":true,"zoom":2.5})");
  EXPECT_EQ(ViewportState::fromJSON(json::parse(written.dump())), state);
}

TEST(ViewportState, StoredValuesAreHeldToTheirBounds) {
  struct Case {
    const char* text;
    double zoom;
    ui::Offset position;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"zoom": 12})", 1.0, {}},
           {R"({"zoom": 0.1})", 0.1, {}},
           {R"({"zoom": 0.05})", 1.0, {}},
           {R"({"zoom": 3})", 3.0, {}},
           {R"({"zoom": "2"})", 1.0, {}},
           {R"({"position": [2000000, 10]})", 1.0, {}},
           {R"({"position": [1607.5, 31710.5]})", 1.0, {1607.5, 31710.5}},
           {R"({"position": [0, 900000]})", 1.0, {0, 900000}},
           {R"({"position": [-1000, -1000]})", 1.0, {-1000, -1000}},
           {R"({"position": [1, 2, 3]})", 1.0, {}},
           {R"({"position": {"x": 1}})", 1.0, {}},
       }) {
    LogCapture log;
    const ViewportState state = ViewportState::fromJSON(json::parse(c.text));
    EXPECT_EQ(state.zoom, c.zoom) << c.text;
    EXPECT_EQ(state.position, c.position) << c.text;
    EXPECT_TRUE(log.reports().empty()) << c.text;
  }
}

// JSON text has no NaN or infinity, so these values are built directly instead of parsed.
TEST(ViewportState, NonFiniteValuesBuiltInMemoryReadAsDefaults) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  for (const json& stored : {json{{"zoom", nan}, {"position", {nan, 5.0}}},
                             json{{"zoom", infinity}, {"position", {0.0, infinity}}}}) {
    const ViewportState state = ViewportState::fromJSON(stored);
    EXPECT_EQ(state.zoom, 1.0);
    EXPECT_EQ(state.position, ui::Offset{});
  }
}

TEST(ViewportState, UnknownFittingIsReportedAndTheRestStillRead) {
  LogCapture log;
  const ViewportState state =
      ViewportState::fromJSON(json::parse(R"({"zoom": 2, "fit": "fitAll", "twoUpView": true, "mostVisiblePage": -3})"));
  // Only the fitting falls back; the negative page number is kept as stored.
  EXPECT_EQ(state, (ViewportState{2, {}, FittingType::none, true, -3}));
  EXPECT_EQ(log.reports().size(), 1u);
}

TEST(ViewportState, MalformedPositionKeepsOnlyTheZoom) {
  for (const char* text : {R"({"zoom": 2, "position": ["a", "b"], "twoUpView": true, "fit": "fitWidth"})",
                           R"({"zoom": 2, "position": 7, "twoUpView": true, "fit": "fitWidth"})"}) {
    LogCapture log;
    // The two-page flag and the fitting are valid here, yet both come back as defaults along with
    // the position.
    EXPECT_EQ(ViewportState::fromJSON(json::parse(text)), (ViewportState{2, {}, FittingType::none, false, 0})) << text;
    EXPECT_EQ(log.reports().size(), 1u) << text;
  }
}

TEST(ViewportState, EmptyOrForeignValuesGiveTheDefaults) {
  EXPECT_EQ(ViewportState::fromJSON(json::object()), ViewportState{});
  EXPECT_EQ(ViewportState::fromJSON(json::array()), ViewportState{});
}

}  // namespace
}  // namespace folivra
