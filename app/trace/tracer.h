#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/src/logger.h"
#include "trace/trace_text.h"
#include "trace/wall_clock.h"
#include "ui/foundation/future.h"
#include "window_environment.h"

namespace folivra {

class CrashReportClient;
class Storage;

// Gives crash reports their context: events, page changes, button presses
// and route changes become breadcrumbs; named contexts (open tabs, files that
// opened or failed) go into the report scope; the host learns the document
// opened last; and a first-time user who leaves early is reported when the
// window closes. Everything but the bookkeeping is skipped while the
// crash-report client is off. One for the process; loop thread only.
class Tracer : public WindowTracer, public Logging {
 public:
  using SnapshotBytes = std::optional<std::vector<std::uint8_t>>;
  using TakeSnapshot = std::function<ui::Future<SnapshotBytes>()>;

  static Tracer& instance();
  static std::shared_ptr<Tracer> shared();
  static void resetForTesting();

  // By default the snapshot is the window's and the clock the system's.
  explicit Tracer(TakeSnapshot takeSnapshot = {}, WallClock clock = systemWallClock());
  ~Tracer() override;

  // --- Recording (see TRACE_EVENT and friends) ---
  void fireEvent(std::string_view path, const std::optional<TraceParams>& params = std::nullopt);
  void setPage(std::string_view path, const std::optional<TraceParams>& params = std::nullopt);
  void addBreadcrumb(std::string_view text);

  // --- Contexts and the last document ---
  // Strings in `value` that name files are shortened (redactPath).
  void setContexts(const std::string& name, const nlohmann::json& value);
  void addSuccessfulFile(const std::string& url);
  void addFailedFile(const std::string& url);
  // The host keeps the URL to attach the file to crash reports.
  void setLastPDFDocumentURL(const std::string& url);
  const std::string& lastPDFDocumentURL() const { return lastPDFDocumentURL_; }

  // --- Page routes of the navigator; the navigator observer calls these ---
  // A route without a name has none.
  void didPushRoute(const std::optional<std::string>& routeName);
  void didPopRoute();
  void didReplaceRoute(const std::optional<std::string>& newRouteName);

  // --- The window's hooks ---
  void start() override;
  ui::Future<void> onShouldCloseWindow() override;
  ui::Future<void> onCancelCloseWindow() override;
  ui::Future<void> onWillCloseWindow() override;
  void event(const std::string& path) override { fireEvent(path); }

  bool isNewUser() const { return newUser_; }
  const std::optional<std::string>& routeName() const { return routeName_; }
  const std::string& pagePath() const { return pagePath_; }

 private:
  bool reportsEnabled() const;
  ui::Future<void> checkFirstOpen();
  void enterRoute(const std::optional<std::string>& routeName);
  void setFileContext(const std::string& name, const std::vector<std::string>& urls);
  bool isDisappointedNewUser() const;
  std::chrono::seconds sinceStart() const;
  void reportUserActivity(const std::string& kind, const std::string& band, const SnapshotBytes& screenshot);

  TakeSnapshot takeSnapshot_;
  WallClock clock_;
  std::chrono::system_clock::time_point startTime_;
  bool newUser_ = false;
  bool started_ = false;
  bool firstOpenChecked_ = false;
  std::unique_ptr<Storage> store_;
  std::vector<std::string> pendingEvents_;
  SnapshotBytes snapshot_;
  std::string pagePath_;
  std::optional<std::string> routeName_;
  std::unique_ptr<nlohmann::json> contexts_;
  std::vector<std::string> successfulFiles_;
  std::vector<std::string> failedFiles_;
  std::string lastPDFDocumentURL_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

// Records an event of the current page or route; a path that begins with
// "/" stands alone.
void TRACE_EVENT(std::string_view path);
// The user moved to a page: it becomes the current page and is recorded.
void TRACE_PAGE(std::string_view path, const std::optional<TraceParams>& params = std::nullopt);
// A button press on the current page: "btn_" and the name.
void TRACE_BUTTON(std::string_view name);
// A breadcrumb of the text as it stands.
void TRACE_CRUMB(std::string_view text);

}  // namespace folivra
