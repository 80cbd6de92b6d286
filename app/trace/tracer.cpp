#include "trace/tracer.h"

#include <nlohmann/json.hpp>

#include "base/src/crash_report_client.h"
#include "base/src/datetime.h"
#include "base/src/file_util.h"
#include "base/src/storage.h"
#include "base/src/text_util.h"
#include "trace/file_redaction.h"
#include "window.h"

namespace folivra {

using nlohmann::json;

namespace {

std::shared_ptr<Tracer>& theTracer() {
  static std::shared_ptr<Tracer> tracer;
  return tracer;
}

// A new user who leaves this early was most likely disappointed.
constexpr std::chrono::seconds kDisappointedWithin = std::chrono::minutes(5);

ui::Future<Tracer::SnapshotBytes> windowSnapshot() {
  if (ApplicationWindow* window = ApplicationWindow::instanceOrNull()) return window->takeSnapshot();
  return ui::Future<Tracer::SnapshotBytes>::fromValue(std::nullopt);
}

}  // namespace

Tracer& Tracer::instance() { return *shared(); }

std::shared_ptr<Tracer> Tracer::shared() {
  auto& tracer = theTracer();
  if (!tracer) tracer = std::make_shared<Tracer>();
  return tracer;
}

void Tracer::resetForTesting() { theTracer().reset(); }

Tracer::Tracer(TakeSnapshot takeSnapshot, WallClock clock)
    : takeSnapshot_(takeSnapshot ? std::move(takeSnapshot) : TakeSnapshot(windowSnapshot)),
      clock_(std::move(clock)),
      startTime_(clock_()),
      contexts_(std::make_unique<json>(json::object())) {}

Tracer::~Tracer() = default;

bool Tracer::reportsEnabled() const { return Logger::crashReportClient()->isEnabled(); }

void Tracer::fireEvent(std::string_view path, const std::optional<TraceParams>& params) {
  if (!reportsEnabled()) return;
  std::optional<TraceParams> shortened = params;
  if (shortened) redactFileNames(*shortened);
  std::string normalized = normalizeEventPath(path, routeName_ ? *routeName_ : pagePath_, shortened);
  // Drags fire for every pointer move and would push everything else out.
  if (normalized.find("dragging") != std::string::npos) return;
  if (started_) {
    addBreadcrumb(normalized);
  } else {
    pendingEvents_.push_back(std::move(normalized));
  }
}

void Tracer::setPage(std::string_view path, const std::optional<TraceParams>& params) {
  pagePath_ = path;
  fireEvent(path, params);
}

void Tracer::addBreadcrumb(std::string_view text) {
  auto client = Logger::crashReportClient();
  if (client->isEnabled()) client->addBreadcrumb(text);
}

void Tracer::setContexts(const std::string& name, const json& value) {
  json& stored = (*contexts_)[name] = value;
  redactFileNames(stored);
  auto client = Logger::crashReportClient();
  if (client->isEnabled()) client->setContext("_Custom", *contexts_);
}

void Tracer::setFileContext(const std::string& name, const std::vector<std::string>& urls) {
  json list = json::array();
  for (const std::string& url : urls) list.push_back(redactPath(url));
  setContexts(name, list);
}

void Tracer::addSuccessfulFile(const std::string& url) {
  successfulFiles_.push_back(url);
  setFileContext("Successful Files", successfulFiles_);
}

void Tracer::addFailedFile(const std::string& url) {
  failedFiles_.push_back(url);
  setFileContext("Failed Files", failedFiles_);
}

void Tracer::setLastPDFDocumentURL(const std::string& url) {
  if (url == lastPDFDocumentURL_) return;
  lastPDFDocumentURL_ = url;
  if (!reportsEnabled()) return;
  if (ApplicationWindow* window = ApplicationWindow::instanceOrNull()) {
    ui::unawaited(window->send("/Sentry.SetLastPDFDocumentURL", json{{"url", url}}), "/Sentry.SetLastPDFDocumentURL");
  }
}

void Tracer::didPushRoute(const std::optional<std::string>& routeName) { enterRoute(routeName); }

void Tracer::didReplaceRoute(const std::optional<std::string>& newRouteName) { enterRoute(newRouteName); }

void Tracer::enterRoute(const std::optional<std::string>& routeName) {
  if (routeName == "/") {
    logDebug("Ignore root route: /");
    return;
  }
  routeName_ = "/" + routeName.value_or("untitled_route");
  fireEvent(*routeName_);
}

void Tracer::didPopRoute() {
  fireEvent(routeName_.value_or("null") + "/pop");
  routeName_.reset();
}

void Tracer::start() {
  if (started_) return;
  started_ = true;
  ui::unawaited(checkFirstOpen(), "Tracer.checkFirstOpen");
  fireEvent("session_start");
  for (const std::string& path : pendingEvents_) addBreadcrumb(path);
  pendingEvents_.clear();
}

// Decides once per run whether this is the first run: the store "traces"
// keeps the start time of the first one. The store is kept only for the
// check, so that it never outlives the window channel it listens to.
ui::Future<void> Tracer::checkFirstOpen() {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  if (!window || firstOpenChecked_) co_return;
  firstOpenChecked_ = true;
  std::weak_ptr<int> alive = lifetime_;
  store_ = std::make_unique<Storage>(window->channel(), "traces");
  co_await store_->ensureLoaded();
  if (alive.expired()) co_return;
  std::unique_ptr<Storage> store = std::move(store_);
  // Without the stored date this run cannot tell; writing one now would
  // lose the real first run's date.
  if (store->loadFailed() || !(*store)["appOpenedFirstTime"].is_null()) co_return;
  store->set("appOpenedFirstTime", dateTimeText(startTime_));
  fireEvent("/account/open_first_time");
  newUser_ = true;
}

std::chrono::seconds Tracer::sinceStart() const {
  auto elapsed = std::chrono::floor<std::chrono::seconds>(clock_() - startTime_);
  return std::max(elapsed, std::chrono::seconds(0));
}

bool Tracer::isDisappointedNewUser() const { return newUser_ && sinceStart() < kDisappointedWithin; }

ui::Future<void> Tracer::onShouldCloseWindow() {
  addBreadcrumb("onShouldCloseWindow");
  if (!isDisappointedNewUser()) co_return;
  std::weak_ptr<int> alive = lifetime_;
  SnapshotBytes snapshot;
  try {
    snapshot = co_await takeSnapshot_();
  } catch (...) {
    // The report then goes without a picture.
  }
  if (alive.expired()) co_return;
  snapshot_ = std::move(snapshot);
}

ui::Future<void> Tracer::onCancelCloseWindow() {
  snapshot_.reset();
  return ui::Future<void>::fromValue();
}

ui::Future<void> Tracer::onWillCloseWindow() {
  if (newUser_) {
    std::chrono::seconds duration = sinceStart();
    logDebug("A new user closes the window");
    addBreadcrumb("duration: " + std::to_string(duration.count() / 60) + " minutes");
    reportUserActivity("new", shortDurationBand(duration), snapshot_);
  }
  snapshot_.reset();
  return ui::Future<void>::fromValue();
}

void Tracer::reportUserActivity(const std::string& kind, const std::string& band, const SnapshotBytes& screenshot) {
  auto client = Logger::crashReportClient();
  if (!client->isEnabled()) return;
  LocalDateTime now = LocalDateTime::fromTimePoint(clock_());
  std::string message =
      "[" + capitalize(kind) + "] " + band + " " + std::to_string(now.month) + "-" + std::to_string(now.day);
  std::string tag = kind;
  for (char& c : tag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::vector<CrashReportAttachment> attachments;
  // The host takes the picture as JPEG, so it is labelled as one.
  if (screenshot) attachments.push_back({"screenshot.jpg", "image/jpeg", *screenshot});
  client->captureMessage(message, {{"tag", tag}}, attachments);
}

void TRACE_EVENT(std::string_view path) { Tracer::instance().fireEvent(path); }

void TRACE_PAGE(std::string_view path, const std::optional<TraceParams>& params) {
  Tracer::instance().setPage(path, params);
}

void TRACE_BUTTON(std::string_view name) { Tracer::instance().fireEvent("btn_" + std::string(name)); }

void TRACE_CRUMB(std::string_view text) { Tracer::instance().addBreadcrumb(text); }

}  // namespace folivra
