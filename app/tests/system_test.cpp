/*
 * Checks how System takes its start-up facts and how it reads and writes an extended attribute of
 * a file over the window channel. The fixture sets the shared instance up before each test and
 * resets it afterwards. A test scripts the fake host's reply, makes its calls, runs the loop until
 * requests and replies have travelled, and then looks at the futures and at the requests the host
 * received.
 */
#include "system.h"

#include <gtest/gtest.h>

#include "tests/support/app_fixture.h"

namespace folivra {
namespace {

using nlohmann::json;

class SystemTest : public testing::AppFixture {
 protected:
  SystemTest() { System::instance().setup(json{{"productIdentifier", "Folivra"}, {"appVersion", "5.1.21"}}, channel); }
  ~SystemTest() override { System::resetForTesting(); }

  // Built before the constructor's body hands it to setup, and destroyed after the destructor's
  // body has reset System.
  WindowChannel channel{messengers.application()};
};

TEST_F(SystemTest, TakesTheFactsOnceAndReadsOtherTypesAsEmpty) {
  EXPECT_EQ(System::instance().productIdentifier(), "Folivra");
  EXPECT_EQ(System::instance().appVersion(), "5.1.21");
  EXPECT_THROW(System::instance().setup(json::object(), channel), std::logic_error);

  // A separate object, because the shared instance refuses a second setup.
  System other;
  other.setup(json{{"productIdentifier", nullptr}, {"appVersion", 5}}, channel);
  EXPECT_EQ(other.productIdentifier(), "");
  EXPECT_EQ(other.appVersion(), "");
}

TEST_F(SystemTest, GetXAttrAsksOnlyForARealURLAndReadsTheValue) {
  host.reply("/File.GetXAttr", [](const json& request) {
    if (request["key"] == "missing") return json::object();
    if (request["key"] == "broken") return json{{"_success", false}, {"error", "no such file"}};
    if (request["key"] == "number") return json{{"value", 3}};
    return json{{"value", "{\"zoom\":2}"}};
  });
  // A URL of blanks completes with nothing and sends no request, so the five calls leave four
  // requests and the first of them is for /a.pdf.
  auto blank = System::instance().getXAttr("   ", "folivra.mac.viewport");
  auto found = System::instance().getXAttr("/a.pdf", "folivra.mac.viewport");
  auto missing = System::instance().getXAttr("/a.pdf", "missing");
  auto broken = System::instance().getXAttr("/a.pdf", "broken");
  auto number = System::instance().getXAttr("/a.pdf", "number");
  loop.runUntilIdle();

  EXPECT_EQ(blank.value(), std::nullopt);
  EXPECT_EQ(found.value(), "{\"zoom\":2}");
  EXPECT_EQ(missing.value(), std::nullopt);
  EXPECT_EQ(broken.value(), std::nullopt);
  // A value of the wrong type is an error, unlike a missing value or a refused request, which both
  // read as nothing.
  EXPECT_THROW(number.value(), TypeError);
  auto requests = host.receivedNamed("/File.GetXAttr");
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0]["url"], "/a.pdf");
  EXPECT_EQ(requests[0]["key"], "folivra.mac.viewport");
}

TEST_F(SystemTest, SetXAttrAlwaysWritesTheViewportAttribute) {
  // The host refuses the write, yet the future must complete without an error.
  host.reply("/File.SetXAttr", json{{"_success", false}, {"error", "read-only"}});
  auto written = System::instance().setXAttr("/a.pdf", "{}");
  loop.runUntilIdle();
  EXPECT_TRUE(written.isCompleted());
  EXPECT_FALSE(written.hasError());
  auto requests = host.receivedNamed("/File.SetXAttr");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["key"], "folivra.mac.viewport");
  EXPECT_EQ(requests[0]["value"], "{}");
}

}  // namespace
}  // namespace folivra
