/*
 * Checks what telemetry sends, where to and when it keeps quiet, with a fake platform in place of
 * the network. The first tests call the functions that build a record and an installation id
 * directly. The others send events through a Telemetry object, run the loop until idle and then
 * read the posts the platform recorded, the fake host's store and the log. Sending alone proves
 * nothing before the loop has run, since the id is first fetched from the host.
 */
#include "trace/telemetry.h"

#include <deque>
#include <regex>

#include <gtest/gtest.h>

#include "tests/support/app_fixture.h"
#include "trace/install_id.h"

namespace folivra {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Stands in for the environment, the system facts and the network. A test fills `environment` and
// `answers` beforehand and reads `posts` afterwards.
struct FakeTelemetryPlatform : TelemetryPlatform {
  struct Post {
    std::string url;
    json record;
    std::chrono::milliseconds timeout;
  };
  std::optional<std::string> environmentVariable(const std::string& name) const override {
    auto it = environment.find(name);
    return it == environment.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  std::string osVersion() const override { return os; }
  std::string localeTag() const override { return "en-US"; }
  // The body is parsed on arrival, so text that isn't JSON throws here. Prepared answers are
  // handed out in order, one for each post, and 202 follows once they run out.
  ui::Future<int> postJSON(const std::string& url, const std::string& body, std::chrono::milliseconds timeout) override {
    posts.push_back({url, json::parse(body), timeout});
    if (answers.empty()) return ui::Future<int>::fromValue(202);
    ui::Future<int> answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::map<std::string, std::string> environment;
  std::string os = "Debian 12";
  std::vector<Post> posts;
  std::deque<ui::Future<int>> answers;  // then 202
};

TEST(TelemetryRecord, KeepsOnlyCleanSourcesAndCutsLongDetails) {
  TelemetryFacts facts{"app1", "id-1", "5.1.21", "50128", "", "de-DE"};
  // The three optional values are absent, and the exact comparison shows that their keys are left
  // out and not sent as null.
  json plain = telemetryRecord(TelemetryEvent::appLaunched, facts, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(plain, (json{{"app", "app1"}, {"install_id", "id-1"}, {"event", "app_launched"}, {"app_version", "5.1.21"},
                         {"build", "50128"}, {"os_version", "windows"}, {"locale", "de-DE"}}));

  // A number is sent as text, 75 as "75", and a detail of 500 characters is cut to its first 300.
  json full = telemetryRecord(TelemetryEvent::usageTime, facts, std::string(500, 'x'), "open_document", 75);
  EXPECT_EQ(full["source"], "open_document");
  EXPECT_EQ(full["value"], "75");
  EXPECT_EQ(full["detail"], std::string(300, 'x'));

  // A source with a capital, a space or a letter outside ASCII is dropped whole and not repaired,
  // while the rest of the record is still built.
  for (const char* source : {"Open_document", "open document", "", "ö"}) {
    json record = telemetryRecord(TelemetryEvent::featureUsed, facts, std::string(), source, std::nullopt);
    EXPECT_FALSE(record.contains("source")) << source;
    EXPECT_FALSE(record.contains("detail"));
    EXPECT_EQ(record["event"], "feature_used");
  }
  // A character outside the basic plane is never cut in half.
  json emoji = telemetryRecord(TelemetryEvent::featureUsed, facts, std::string(299, 'x') + "😀", std::nullopt,
                               std::nullopt);
  // In UTF-16 the emoji takes two units, so 299 + 2 = 301 is past the limit of 300. The whole
  // character goes and 299 remain.
  EXPECT_EQ(emoji["detail"], std::string(299, 'x'));
  EXPECT_EQ(toString(TelemetryEvent::usageTime), "TelemetryEvent.usageTime");
}

TEST(InstallId, IsARandomVersion4UUID) {
  std::array<std::uint8_t, 16> ones;
  ones.fill(0xFF);
  // With every bit set, the fixed bits stand out: the version turns the third group's first digit
  // from f into 4, and the variant turns the fourth group's into b.
  EXPECT_EQ(installIdFromBytes(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  std::string id = newInstallId();
  // The variant fixes the top two bits of that digit as 10, which leaves 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << id;
  EXPECT_NE(newInstallId(), id);
}

class TelemetryTest : public testing::AppFixture {
 protected:
  TelemetryTest() { startWindow(); }

  // The default package name has no code in the default settings, while "io.folivra" maps to
  // "code-io". A test picks the case by the name it passes.
  Telemetry make(std::string packageName = "Folivra", TelemetrySettings settings = {{{"io.folivra", "code-io"}},
                                                                                    "events.example"}) {
    // The package name is captured by value because the reader is kept in the returned object and
    // may be called after this function has ended.
    return Telemetry(Telemetry::Parts{std::move(settings), platform,
                                      [packageName] { return PackageIdentity{"Folivra", packageName, "5.1.21+50128"}; },
                                      [this]() -> Channel& { return window->channel(); }});
  }

  // The requests of `name` on the store "telemetry".
  std::size_t storeRequests(std::string_view name) const {
    auto requests = host.receivedNamed(name);
    // Requests for other stores share the same names, so only those for "telemetry" are counted.
    return std::count_if(requests.begin(), requests.end(), [](const json& r) { return r["name"] == "telemetry"; });
  }

  std::shared_ptr<FakeTelemetryPlatform> platform = std::make_shared<FakeTelemetryPlatform>();
};

TEST_F(TelemetryTest, APackageWithoutACodeSendsNothingUnlessAnEndpointIsSet) {
  for (const char* url : {"", "  \t"}) {
    // The variable is set for a non-empty `url`. A value of nothing but spaces and a tab counts as
    // no endpoint.
    if (*url) platform->environment["FOLIVRA_TELEMETRY_URL"] = url;
    Telemetry telemetry = make();
    telemetry.send(TelemetryEvent::appLaunched);
    loop.runUntilIdle();
    EXPECT_TRUE(platform->posts.empty());
    EXPECT_EQ(storeRequests("/Config.Load"), 0u) << "no installation id is made";
    EXPECT_FALSE(host.store("telemetry").contains("installId"));
  }

  platform->environment["FOLIVRA_TELEMETRY_URL"] = " http://127.0.0.1:9/e ";
  Telemetry telemetry = make();
  telemetry.send(TelemetryEvent::featureUsed, std::nullopt, "open_document");
  loop.runUntilIdle();
  ASSERT_EQ(platform->posts.size(), 1u);
  // The spaces around the configured address are trimmed before it is used.
  EXPECT_EQ(platform->posts[0].url, "http://127.0.0.1:9/e");
  EXPECT_EQ(platform->posts[0].timeout, 10s);
  json record = platform->posts[0].record;
  // With an endpoint set by hand, a package without a code still sends, under the name "dev".
  EXPECT_EQ(record["app"], "dev");
  EXPECT_EQ(record["install_id"], host.store("telemetry")["installId"]);
  // The version "5.1.21+50128" is split at the plus sign into the app version and the build.
  EXPECT_EQ(record["app_version"], "5.1.21");
  EXPECT_EQ(record["build"], "50128");
  EXPECT_EQ(record["os_version"], "Debian 12");
  EXPECT_EQ(record["locale"], "en-US");
  EXPECT_EQ(record["source"], "open_document");
}

TEST_F(TelemetryTest, APackageWithACodeGoesToTheEventsService) {
  Telemetry telemetry = make("io.folivra");
  telemetry.send(TelemetryEvent::usageTime, std::nullopt, std::nullopt, 61);
  loop.runUntilIdle();
  ASSERT_EQ(platform->posts.size(), 1u);
  // The settings give just the host name; the scheme and the path are added to it.
  EXPECT_EQ(platform->posts[0].url, "https://events.example/api/events");
  EXPECT_EQ(platform->posts[0].record["app"], "code-io");
  EXPECT_EQ(platform->posts[0].record["value"], "61");

  Telemetry unconfigured = make("io.folivra", {{{"io.folivra", "code-io"}}, ""});
  unconfigured.send(TelemetryEvent::appLaunched);
  loop.runUntilIdle();
  EXPECT_EQ(platform->posts.size(), 1u) << "a code without a service host has nowhere to go";
}

TEST_F(TelemetryTest, EventsRacingOnAFirstRunShareOneNewInstallationId) {
  // An empty store makes this a first run. Both events are sent before the loop runs, so neither
  // can find an id already saved.
  host.store("telemetry") = json::object();
  Telemetry telemetry = make("io.folivra");
  telemetry.send(TelemetryEvent::appLaunched);
  telemetry.send(TelemetryEvent::featureUsed);
  loop.runUntilIdle();
  ASSERT_EQ(platform->posts.size(), 2u);
  std::string id = host.store("telemetry")["installId"];
  EXPECT_EQ(platform->posts[0].record["install_id"], id);
  EXPECT_EQ(platform->posts[1].record["install_id"], id);
  // A single update shows that the second event waited for the first one's id instead of making
  // and saving its own.
  EXPECT_EQ(storeRequests("/Config.Update"), 1u);

  // A new Telemetry object stands for the next start of the program and must take the id it finds
  // in the store.
  host.store("telemetry")["installId"] = "kept-id";
  Telemetry nextRun = make("io.folivra");
  nextRun.send(TelemetryEvent::appLaunched);
  loop.runUntilIdle();
  EXPECT_EQ(platform->posts.back().record["install_id"], "kept-id");
}

TEST_F(TelemetryTest, OutcomesAreLoggedOnlyWhenDebugging) {
  // The completer holds the answer back, so the failure arrives after the post has been made.
  ui::Completer<int> failing;
  platform->answers.push_back(failing.future());
  Telemetry quiet = make("io.folivra");
  quiet.send(TelemetryEvent::appLaunched);
  loop.runUntilIdle();
  failing.completeError(std::make_exception_ptr(GenericError("connection refused")));
  loop.runUntilIdle();
  EXPECT_FALSE(logged("[telemetry]"));
  // A failed post is not reported as an error either, so a user without a connection notices
  // nothing.
  EXPECT_TRUE(log.reports().empty());

  // The variable is set before the second object is made, and the checks below look at that
  // object's events alone.
  platform->environment["FOLIVRA_TELEMETRY_DEBUG"] = "1";
  Telemetry debug = make("io.folivra");
  // The answers are used in the order of the posts: 202 goes to feature_used and the error to
  // usage_time.
  platform->answers.push_back(ui::Future<int>::fromValue(202));
  platform->answers.push_back(ui::Future<int>::fromError(std::make_exception_ptr(GenericError("timed out"))));
  debug.send(TelemetryEvent::featureUsed, "a detail", "open_document");
  debug.send(TelemetryEvent::usageTime);
  loop.runUntilIdle();
  EXPECT_TRUE(logged("[telemetry] → feature_used source=open_document detail=a detail"));
  EXPECT_TRUE(logged("[telemetry] ← feature_used http=202"));
  // A missing source or detail is logged as "-", which keeps the line's form the same.
  EXPECT_TRUE(logged("[telemetry] → usage_time source=- detail=-"));
  EXPECT_TRUE(logged("[telemetry] ✗ usage_time: timed out"));
}

TEST_F(TelemetryTest, AnUnreadablePackageTurnsTelemetryOffForTheRun) {
  platform->environment["FOLIVRA_TELEMETRY_URL"] = "http://127.0.0.1:9/e";
  int reads = 0;
  Telemetry telemetry(Telemetry::Parts{{}, platform,
                                       [&]() -> PackageIdentity {
                                         // The counter shows whether the second event tries the
                                         // package again after the first read has thrown.
                                         ++reads;
                                         throw std::runtime_error("no version resource");
                                       },
                                       [this]() -> Channel& { return window->channel(); }});
  telemetry.send(TelemetryEvent::appLaunched);
  telemetry.send(TelemetryEvent::appLaunched);
  loop.runUntilIdle();
  EXPECT_TRUE(platform->posts.empty());
  // One read for two events means that the failure is remembered for this object's lifetime, so
  // the error is reported once and not for every event.
  EXPECT_EQ(reads, 1);
  ASSERT_EQ(log.reports().size(), 1u);
  EXPECT_NE(log.reports()[0].text.find("no version resource"), std::string::npos);
}

}  // namespace
}  // namespace folivra
