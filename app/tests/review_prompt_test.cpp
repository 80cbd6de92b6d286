/*
 * Checks what the review prompter does when told of events, which address it opens for a product,
 * and how its state is written as JSON. The product comes from the shared `System` object, which a
 * test sets up before asking for the page. Addresses go to a lambda that records them, so no store
 * is opened.
 */
#include "review_prompt.h"

#include <gtest/gtest.h>

#include "tests/support/app_fixture.h"

namespace folivra {
namespace {

using nlohmann::json;

class ReviewPromptTest : public testing::AppFixture {
 protected:
  void setUpSystem(const std::string& productIdentifier) {
    System::instance().setup(json{{"productIdentifier", productIdentifier}}, channel);
  }
  // Resets the shared object while the channel it was given still exists.
  ~ReviewPromptTest() override { System::resetForTesting(); }

  WindowChannel channel{messengers.application()};
};

TEST_F(ReviewPromptTest, CountsNothingAndRemembersTheFirstFailureOnly) {
  // The shared instance, used without setting up `System`; the page tests build their own prompter
  // with a recording opener.
  ReviewPrompter& prompter = ReviewPrompter::instance();
  prompter.start();
  prompter.documentOpened();
  EXPECT_EQ(prompter.state().documentsOpened, 0);
  prompter.sessionFailed("load");
  prompter.sessionFailed("save");
  EXPECT_TRUE(prompter.failedThisRun());
  EXPECT_TRUE(log.lines().empty()) << "its one debug line is below the logger's level";
}

TEST_F(ReviewPromptTest, ThisProductHasNoStorePage) {
  setUpSystem("Folivra");
  std::vector<std::string> opened;
  // The table maps a product identifier to its store number. "Folivra" is not in it, so the call
  // opens nothing and leaves a log line.
  ReviewPrompter prompter({{{"io.folivra", "42"}}, "store", "apps.example", [&](const std::string& address) {
                             opened.push_back(address);
                           }});
  prompter.openWriteReviewPage();
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(logged("[review] no App Store id for Folivra"));
}

TEST_F(ReviewPromptTest, AKnownProductOpensItsWriteReviewPage) {
  setUpSystem("io.folivra");
  std::vector<std::string> opened;
  ReviewPrompter prompter({{{"io.folivra", "42"}}, "store", "apps.example", [&](const std::string& address) {
                             opened.push_back(address);
                           }});
  prompter.openWriteReviewPage();
  // Built from the parts given above: scheme "store", host "apps.example", and "42" after "id".
  EXPECT_EQ(opened, std::vector<std::string>{"store://apps.example/app/id42?action=write-review"});
}

TEST(ReviewPromptState, WritesEveryFieldWithTimesInUniversalTime) {
  ReviewPromptState state;
  state.sessions = 3;
  state.lastSeenVersion = "5.1.21";
  // The last three digits, 123, are milliseconds and must survive as ".123Z".
  state.installedAt = std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123));
  // Times and versions that were never set are written as null and counts as 0; no field is left
  // out.
  EXPECT_EQ(state.toJson(), (json{{"installedAt", "2023-11-14T22:13:20.123Z"},
                                  {"sessions", 3},
                                  {"documentsOpened", 0},
                                  {"lastSeenVersion", "5.1.21"},
                                  {"sessionsSinceUpgrade", 0},
                                  {"lastRequestedAt", nullptr},
                                  {"lastRequestedVersion", nullptr},
                                  {"lastFeedbackAt", nullptr}}));
}

}  // namespace
}  // namespace folivra
