/*
 * Drives a tracer on a virtual clock and compares the breadcrumbs, contexts and messages that
 * reach a recording crash-report client. The fixture puts that client into the logger, opens a
 * window whose store holds the first-run stamp, and runs the loop so that asynchronous steps
 * settle before the checks. Closing is a sequence: onShouldCloseWindow comes first and may take a
 * snapshot, onWillCloseWindow sends the report, and onCancelCloseWindow between them drops the
 * snapshot. The last test has no fixture and sets up the process-wide tracer itself.
 */
#include "trace/tracer.h"

#include <gtest/gtest.h>

#include "base/src/crash_report_client.h"
#include "base/src/datetime.h"
#include "tests/support/app_fixture.h"
#include "trace/tracer_route_observer.h"

namespace folivra {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Keeps what the tracer hands to crash reports.
struct RecordingReports : CrashReportClient {
  struct Message {
    std::string text;
    std::map<std::string, std::string> tags;
    std::vector<CrashReportAttachment> attachments;
  };
  bool isEnabled() const override { return enabled; }
  // The message is a view, so it is copied to outlive the call.
  void addBreadcrumb(std::string_view message) override { crumbs.emplace_back(message); }
  void setContext(std::string_view name, const json& value) override { contexts[std::string(name)] = value; }
  void captureMessage(std::string_view message, const std::map<std::string, std::string>& tags,
                      const std::vector<CrashReportAttachment>& attachments) override {
    messages.push_back({std::string(message), tags, attachments});
  }

  bool enabled = true;
  std::vector<std::string> crumbs;
  std::map<std::string, json> contexts;
  std::vector<Message> messages;
};

class TracerTest : public testing::AppFixture {
 protected:
  // Members are initialised before this body runs, so the logger gets a finished recorder.
  TracerTest() { Logger::setCrashReportClient(reports); }

  // A tracer on the virtual clock whose snapshots are `snapshotBytes`.
  std::unique_ptr<Tracer> makeTracer() {
    // Reads `snapshotBytes` when the tracer asks, not when it is made, so a test can still change
    // the result for a running tracer.
    auto takeSnapshot = [this] {
      ++snapshotsTaken;
      return ui::Future<Tracer::SnapshotBytes>::fromValue(snapshotBytes);
    };
    // The wall clock is tied to the loop's time: advancing the loop moves both the timers and the
    // session's duration.
    return std::make_unique<Tracer>(takeSnapshot, [this] { return kStart + loop.now(); });
  }

  // A window whose store "traces" holds `stored`, and a started tracer.
  std::unique_ptr<Tracer> startTracer(json stored = json::object()) {
    // The store is filled before the tracer starts, because the stamp in it decides whether the
    // user is new.
    host.store("traces") = std::move(stored);
    startWindow();
    auto tracer = makeTracer();
    tracer->start();
    loop.runUntilIdle();
    // Drops the crumbs of the start itself, so that a test's expected list holds only what it
    // caused.
    reports->crumbs.clear();
    return tracer;
  }

  // The window closes `after` the tracer's start.
  void closeAfter(Tracer& tracer, ui::Duration after) {
    loop.advance(after);
    ui::unawaited(tracer.onShouldCloseWindow());
    // Lets the snapshot finish before the window goes on to close.
    loop.runUntilIdle();
    ui::unawaited(tracer.onWillCloseWindow());
    loop.runUntilIdle();
  }

  // This is 14 November 2023, 22:13:20 UTC, which is already the 15th in time zones further east.
  static constexpr auto kStart = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
  std::shared_ptr<RecordingReports> reports = std::make_shared<RecordingReports>();
  Tracer::SnapshotBytes snapshotBytes = std::vector<std::uint8_t>{0xFF, 0xD8};
  int snapshotsTaken = 0;
};

TEST_F(TracerTest, EventsArePlacedOnTheCurrentRouteOrPage) {
  auto tracer = startTracer();
  tracer->setPage("/workspace");
  tracer->fireEvent("btn_save");
  tracer->didPushRoute("settings");
  tracer->fireEvent("Zoom_In");
  tracer->didPopRoute();
  tracer->fireEvent("/Absolute/Path");
  // A route without a name is reported as "/untitled_route".
  tracer->didPushRoute(std::nullopt);
  // The root route leaves no crumb.
  tracer->didPushRoute("/");
  tracer->didReplaceRoute("about");
  // This event leaves no crumb either: the expected list goes from "/about" straight to
  // "/about/pop".
  tracer->fireEvent("while_dragging_a_note");
  tracer->didPopRoute();
  // The pop before cleared the route instead of returning to the one beneath. With no route left,
  // the relative "null/pop" falls under the page, "/workspace".
  tracer->didPopRoute();
  EXPECT_EQ(reports->crumbs,
            (std::vector<std::string>{"/workspace", "/workspace/btn_save", "/settings", "/settings/zoom_in",
                                      "/settings/pop", "/absolute/path", "/untitled_route", "/about",
                                      "/about/pop", "/workspace/null/pop"}));
}

TEST_F(TracerTest, TheNavigatorsRouteChangesArriveByName) {
  auto tracer = startTracer();
  TracerRouteObserver observer(*tracer);
  auto root = std::make_shared<ui::Route>(ui::RouteSettings{"/", {}});
  auto settings = std::make_shared<ui::Route>(ui::RouteSettings{"settings", {}});
  auto unnamed = std::make_shared<ui::Route>();
  observer.didPush(*root, nullptr);
  observer.didPush(*settings, root.get());
  // The new route comes first and the old one second; the crumb names the new one.
  observer.didReplace(unnamed.get(), settings.get());
  observer.didPop(*unnamed, root.get());
  // A replacement without a new route is traced as a pop. The previous pop cleared the route and
  // no page is set, hence "/null/pop".
  observer.didReplace(nullptr, root.get());
  EXPECT_EQ(reports->crumbs,
            (std::vector<std::string>{"/settings", "/untitled_route", "/untitled_route/pop", "/null/pop"}));
}

TEST_F(TracerTest, PageParametersAreQueryEncodedWithFileNamesShortened) {
  auto tracer = startTracer();
  tracer->setPage("/workspace", TraceParams{{"doc", "/home/ann/Tax Return.pdf"}, {"mode", "Read & Write"}});
  // Empty parameters differ from none: the crumb still gets its "?", while pagePath() leaves the
  // query out.
  tracer->setPage("/home/recent", TraceParams{});
  EXPECT_EQ(reports->crumbs,
            (std::vector<std::string>{"/workspace?doc=%2Fhome%2F%E2%80%A6%2F%2A.pdf&mode=Read+%26+Write",
                                      "/home/recent?"}));
  EXPECT_EQ(tracer->pagePath(), "/home/recent");
}

TEST_F(TracerTest, EventsBeforeStartFollowTheSessionStartInOrder) {
  startWindow();
  auto tracer = makeTracer();
  tracer->fireEvent("/first");
  tracer->setPage("/home");
  tracer->fireEvent("second");
  // A raw breadcrumb does not wait for start and keeps its case.
  tracer->addBreadcrumb("raw Text");
  EXPECT_EQ(reports->crumbs, std::vector<std::string>{"raw Text"});
  // start sends the session start ahead of the waiting events. It is placed on the page known by
  // now, "/home", although "/first" was fired before that page was set.
  tracer->start();
  EXPECT_EQ(reports->crumbs,
            (std::vector<std::string>{"raw Text", "/home/session_start", "/first", "/home", "/home/second"}));
  loop.runUntilIdle();
}

TEST_F(TracerTest, TheFirstRunIsRecordedOnce) {
  auto tracer = startTracer();
  EXPECT_TRUE(tracer->isNewUser());
  EXPECT_TRUE(host.store("traces")["appOpenedFirstTime"].is_string());
  std::string firstRun = host.store("traces")["appOpenedFirstTime"];
  // The stamp is in local time, so the prefix leaves room for both the 14th and the 15th.
  EXPECT_TRUE(firstRun.starts_with("2023-11-1")) << firstRun;

  // A second tracer on the same store stands for the next run of the program: it finds the stamp
  // and must not overwrite it.
  auto later = makeTracer();
  later->start();
  loop.runUntilIdle();
  EXPECT_FALSE(later->isNewUser());
  EXPECT_EQ(host.store("traces")["appOpenedFirstTime"], firstRun);
}

TEST_F(TracerTest, ANewUserWhoLeavesIsReportedWithADurationBand) {
  struct Case {
    ui::Duration after;
    std::string band;
    bool screenshot;
  };
  // Three minutes fall into the "5m" band and carry the screenshot; twenty fall into "30m" and go
  // without it.
  for (const Case& c : {Case{3min, "5m", true}, Case{20min, "30m", false}}) {
    SCOPED_TRACE(c.band);
    host.store("traces") = json::object();
    auto tracer = makeTracer();
    // The window is opened in the first pass only; the second reuses it with an emptied store and
    // a new tracer.
    if (!window) startWindow();
    tracer->start();
    loop.runUntilIdle();
    ASSERT_TRUE(tracer->isNewUser());
    reports->messages.clear();
    reports->crumbs.clear();

    closeAfter(*tracer, c.after);
    ASSERT_EQ(reports->messages.size(), 1u);
    const auto& message = reports->messages[0];
    // Taken from the same clock as the tracer's, so the expected date holds in any time zone.
    // Month and day are not padded.
    auto day = LocalDateTime::fromTimePoint(kStart + loop.now());
    EXPECT_EQ(message.text,
              "[New] " + c.band + " " + std::to_string(day.month) + "-" + std::to_string(day.day));
    EXPECT_EQ(message.tags, (std::map<std::string, std::string>{{"tag", "new"}}));
    EXPECT_EQ(message.attachments.size(), c.screenshot ? 1u : 0u);
    if (c.screenshot) {
      EXPECT_EQ(message.attachments[0].bytes, *snapshotBytes);
    }
    EXPECT_EQ(reports->crumbs.at(0), "onShouldCloseWindow");
    EXPECT_EQ(reports->crumbs.at(1), "duration: " + std::to_string(c.after / 1min) + " minutes");
  }
}

TEST_F(TracerTest, AReturningUserIsNotReportedAndACancelledCloseDropsTheSnapshot) {
  auto returning = startTracer(json{{"appOpenedFirstTime", "2023-01-01 10:00:00.000"}});
  closeAfter(*returning, 1min);
  EXPECT_TRUE(reports->messages.empty());
  EXPECT_EQ(snapshotsTaken, 0);

  host.store("traces") = json::object();
  auto fresh = makeTracer();
  fresh->start();
  loop.runUntilIdle();
  ui::unawaited(fresh->onShouldCloseWindow());
  loop.runUntilIdle();
  // The cancelled attempt sends no message, and its snapshot is not reused: the close that follows
  // takes a second one, which makes two snapshots for one report.
  ui::unawaited(fresh->onCancelCloseWindow());
  closeAfter(*fresh, 0s);
  ASSERT_EQ(reports->messages.size(), 1u);
  EXPECT_EQ(snapshotsTaken, 2);
  snapshotBytes.reset();  // a failed snapshot: the report goes without one
  ui::unawaited(fresh->onShouldCloseWindow());
  loop.runUntilIdle();
  // The loop is not run after this call, so the check relies on the report going out within it.
  ui::unawaited(fresh->onWillCloseWindow());
  EXPECT_TRUE(reports->messages.back().attachments.empty());
}

TEST_F(TracerTest, ContextsCarryShortenedFileNames) {
  auto tracer = startTracer();
  // Both files shorten to the same text, and both entries are kept: the list is not reduced to
  // distinct values.
  tracer->addSuccessfulFile("/home/ann/a.pdf");
  tracer->addSuccessfulFile("file:///home/ann/b.pdf");
  tracer->addFailedFile("relative.pdf");
  tracer->setContexts("Tabs", json{{"selected", 1}, {"count", 2}, {"items", {"Home", "/home/ann/a.pdf"}}});
  json expected = {{"Successful Files", {"/home/…/*.pdf", "/home/…/*.pdf"}},
                   {"Failed Files", {"/*.pdf"}},
                   {"Tabs", {{"selected", 1}, {"count", 2}, {"items", {"Home", "/home/…/*.pdf"}}}}};
  // File lists and named values share the one context "_Custom", each under its own key, so a
  // later call must keep what earlier ones put there.
  EXPECT_EQ(reports->contexts.at("_Custom"), expected);
}

// Any path or URL is shortened, not only absolute paths and file URLs;
// other texts stay as they are.
TEST_F(TracerTest, EveryPathOrURLInAContextIsShortened) {
  auto tracer = startTracer();
  tracer->setContexts("Values", json::array({"https://host/share/report.pdf?token=SECRET", "docs/Tax Return.pdf",
                                             "~/notes.txt", "C:\\Users\\ann\\a.pdf", "mailto:ann@example.com",
                                             "Home", "Read & Write", "12:30", "1.5"}));
  json expected = json::array({"/https:/…/*.pdf", "/docs/…/*.pdf", "/~/…/*.txt", "/*.pdf", "/*.com", "Home",
                               "Read & Write", "12:30", "1.5"});
  EXPECT_EQ(reports->contexts.at("_Custom").at("Values"), expected);
}

TEST_F(TracerTest, TheHostHearsOfEachNewLastDocument) {
  auto tracer = startTracer();
  tracer->setLastPDFDocumentURL("/home/ann/a.pdf");
  tracer->setLastPDFDocumentURL("/home/ann/a.pdf");
  // Clearing the document is a change too and is sent, while the repeated URL above is not: three
  // calls give two messages.
  tracer->setLastPDFDocumentURL("");
  loop.runUntilIdle();
  auto sent = host.receivedNamed("/Sentry.SetLastPDFDocumentURL");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["url"], "/home/ann/a.pdf");
  EXPECT_EQ(sent[1]["url"], "");
}

TEST_F(TracerTest, WithReportsOffOnlyTheBookkeepingIsKept) {
  // Switched off before the tracer exists, so that nothing of its start is reported either.
  reports->enabled = false;
  auto tracer = startTracer();
  tracer->setPage("/workspace");
  tracer->didPushRoute("settings");
  tracer->addSuccessfulFile("/a.pdf");
  tracer->setLastPDFDocumentURL("/a.pdf");
  closeAfter(*tracer, 1min);
  loop.runUntilIdle();
  EXPECT_TRUE(reports->crumbs.empty());
  EXPECT_TRUE(reports->contexts.empty());
  EXPECT_TRUE(reports->messages.empty());
  EXPECT_TRUE(host.receivedNamed("/Sentry.SetLastPDFDocumentURL").empty());
  EXPECT_EQ(tracer->pagePath(), "/workspace");
  // The name is kept in its normalised form, with the leading slash that "settings" lacked.
  EXPECT_EQ(tracer->routeName(), "/settings");
  EXPECT_EQ(tracer->lastPDFDocumentURL(), "/a.pdf");
  EXPECT_TRUE(tracer->isNewUser());
}

TEST(TraceMacros, GoToTheProcessTracer) {
  ui::VirtualEventLoop loop;
  auto reports = std::make_shared<RecordingReports>();
  Logger::setCrashReportClient(reports);
  // An earlier test may have left a process-wide tracer behind; this one has to start with no page
  // and no waiting events.
  Tracer::resetForTesting();
  Tracer::instance().start();
  TRACE_PAGE("/workspace", TraceParams{{"doc", std::nullopt}});
  TRACE_BUTTON("Save");
  // 12 lies in the band "10+", and the leading slash keeps the event from being placed under
  // "/workspace".
  TRACE_EVENT("/saved_" + getCountBand(12));
  TRACE_CRUMB("As It Is");
  EXPECT_EQ(reports->crumbs, (std::vector<std::string>{"/session_start", "/workspace?doc",
                                                       "/workspace/btn_save", "/saved_10+", "As It Is"}));
  // Tracer and client are process-wide, so both are reset while the local loop still exists and
  // nothing carries over into later tests.
  Tracer::resetForTesting();
  Logger::setCrashReportClient(nullptr);
}

}  // namespace
}  // namespace folivra
