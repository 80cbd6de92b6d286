// The tab model's trail in the crash reports: the selected tab's page, the
// document opened last and the "Tabs" context.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/src/crash_report_client.h"
#include "base/src/logger.h"
#include "home/home_tab.h"
#include "tabs/application_tab_tracer.h"
#include "tabs/tab_model.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fake_workspace.h"
#include "trace/file_redaction.h"
#include "trace/tracer.h"

namespace folivra {
namespace {

using nlohmann::json;

// Collects what the logger forwards. Breadcrumbs pile up in order, while contexts keep just the
// latest value under a name, so a later setContext replaces the earlier one.
struct RecordingReports : CrashReportClient {
  bool isEnabled() const override { return true; }
  void addBreadcrumb(std::string_view message) override { crumbs.emplace_back(message); }
  void setContext(std::string_view name, const json& value) override { contexts[std::string(name)] = value; }
  std::vector<std::string> crumbs;
  std::map<std::string, json> contexts;
};

class ApplicationTabTracerTest : public testing::AppFixture {};

TEST_F(ApplicationTabTracerTest, SelectingATabRecordsItsPageTheLastDocumentAndTheTabs) {
  auto reports = std::make_shared<RecordingReports>();
  // The client is set on Logger itself, not on an object of this test, so it stays in place until
  // it is replaced at the end.
  Logger::setCrashReportClient(reports);
  startWindow();
  {
    auto tracer = std::make_shared<Tracer>();
    tracer->start();
    loop.runUntilIdle();
    TabModelEnvironment environment;
    environment.workspaces.withURL = [](const std::string& url, const json& state) -> WorkspacePtr {
      return std::make_shared<testing::FakeWorkspace>(url, state);
    };
    environment.isWindowClosing = [] { return false; };
    // The tracer reaches the model through the environment, so it has to be set before the model
    // is built from it.
    environment.tracer = std::make_shared<ApplicationTabTracer>(tracer);
    TabModel model({}, json::parse(R"([{"type": "home", "selected": true}, {"type": "workspace", "url": "/d/a.pdf"}])"),
                   environment);

    struct Case {
      int index;
      std::string page, lastDocument;
    };
    // The expected titles go through the same redaction as the reported ones, so the check holds
    // whatever form redactFileNames gives them.
    json items = {"Home", "/d/a.pdf"};
    redactFileNames(items);
    // Home starts selected, so index 1 comes first to make both selections real changes. Going
    // back to Home must also empty the last document, not leave "/d/a.pdf" behind.
    for (const Case& c : {Case{1, "/workspace", "/d/a.pdf"}, Case{0, "/home/default", ""}}) {
      SCOPED_TRACE(c.page);
      // Without this, a crumb from the previous round could satisfy the prefix check below.
      reports->crumbs.clear();
      model.select(model.tabs()[c.index]);
      loop.runUntilIdle();
      EXPECT_EQ(tracer->pagePath(), c.page);
      EXPECT_EQ(tracer->lastPDFDocumentURL(), c.lastDocument);
      EXPECT_TRUE(std::ranges::any_of(reports->crumbs, [&](const std::string& crumb) { return crumb.starts_with(c.page); }));
      EXPECT_EQ(reports->contexts["_Custom"]["Tabs"], json({{"selected", c.index}, {"count", 2}, {"items", items}}));
    }
  }
  // Drops the recorder so that tests running later in the same process do not report into it.
  Logger::setCrashReportClient(nullptr);
}

}  // namespace
}  // namespace folivra
