#include "trace/telemetry.h"

#include <nlohmann/json.hpp>

#include "base/src/json_util.h"
#include "base/src/stack_trace.h"
#include "base/src/storage.h"
#include "system.h"
#include "trace/install_id.h"

namespace folivra {

namespace {

std::unique_ptr<Telemetry>& theTelemetry() {
  static std::unique_ptr<Telemetry> telemetry;
  return telemetry;
}

constexpr const char* kURLVariable = "FOLIVRA_TELEMETRY_URL";
constexpr const char* kDebugVariable = "FOLIVRA_TELEMETRY_DEBUG";

std::string trimmed(const std::string& text) {
  auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

}  // namespace

Telemetry& Telemetry::instance() {
  auto& telemetry = theTelemetry();
  if (!telemetry) {
    telemetry = std::make_unique<Telemetry>(Parts{TelemetrySettings::fromBuild(), makeQtTelemetryPlatform(),
                                                  &PackageIdentity::current,
                                                  []() -> Channel& { return System::instance().channel(); }});
  }
  return *telemetry;
}

void Telemetry::resetForTesting() { theTelemetry().reset(); }

Telemetry::Telemetry(Parts parts) : parts_(std::move(parts)) {}

Telemetry::~Telemetry() = default;

void Telemetry::send(TelemetryEvent event, std::optional<std::string> detail, std::optional<std::string> source,
                     std::optional<std::int64_t> value) {
  // sendEvent catches its own errors; this only guards against the unforeseen.
  ui::unawaited(sendEvent(event, std::move(detail), std::move(source), value), "telemetry");
}

ui::Future<void> Telemetry::sendEvent(TelemetryEvent event, std::optional<std::string> detail,
                                      std::optional<std::string> source, std::optional<std::int64_t> value) {
  std::weak_ptr<int> alive = lifetime_;
  const bool debug = debugging();
  const std::string name(wireName(event));
  try {
    if (!resolve()) co_return;
    std::string id = co_await installId();
    if (alive.expired()) co_return;
    TelemetryFacts facts{*appCode_, id, package_.version(), package_.buildNumber(), parts_.platform->osVersion(),
                         parts_.platform->localeTag()};
    std::string body = jsonEncode(telemetryRecord(event, facts, detail, source, value));
    if (debug) {
      Logger::warn("[telemetry] → " + name + " source=" + source.value_or("-") + " detail=" + detail.value_or("-"));
    }
    ui::Future<int> posted = parts_.platform->postJSON(endpoint_, body, kTimeout);
    int status = co_await posted;
    if (debug) Logger::warn("[telemetry] ← " + name + " http=" + std::to_string(status));
  } catch (const std::exception& error) {
    if (debug) Logger::warn("[telemetry] ✗ " + name + ": " + error.what());
  }
}

bool Telemetry::resolve() {
  if (resolved_) return appCode_.has_value();
  resolved_ = true;
  try {
    package_ = parts_.packageIdentity();
    std::string customEndpoint = trimmed(environmentVariable(kURLVariable));
    auto row = parts_.settings.appCodes.find(package_.internalName);
    if (row != parts_.settings.appCodes.end() && !row->second.empty()) {
      appCode_ = row->second;
    } else if (!customEndpoint.empty()) {
      appCode_ = "dev";
    } else {
      Logger::debug("No telemetry code for the package " + package_.internalName);
      return false;
    }
    endpoint_ = !customEndpoint.empty() ? customEndpoint
                : !parts_.settings.serviceHost.empty() ? "https://" + parts_.settings.serviceHost + "/api/events"
                                                      : "";
    // A code without a configured service has nowhere to send to.
    if (endpoint_.empty()) appCode_.reset();
  } catch (...) {
    appCode_.reset();
    Logger::captureException(std::current_exception(), currentStackTrace());
  }
  return appCode_.has_value();
}

// Events that wait together share one load; a failed one is tried again by
// the next event.
ui::Future<std::string> Telemetry::installId() {
  if (!installId_.isValid() || installId_.hasError()) installId_ = loadOrCreateInstallId();
  return installId_;
}

// The store is dropped once the id is known, so that it never outlives the
// window channel it listens to.
ui::Future<std::string> Telemetry::loadOrCreateInstallId() {
  std::weak_ptr<int> alive = lifetime_;
  store_ = std::make_unique<Storage>(parts_.channel(), "telemetry");
  co_await store_->ensureLoaded();
  if (alive.expired()) throw GenericError("telemetry was disposed");
  std::unique_ptr<Storage> store = std::move(store_);
  std::string stored = store->get<std::string>("installId", "");
  if (!stored.empty()) co_return stored;
  // A new id now would replace the stored one for good.
  if (store->loadFailed()) throw GenericError("the store \"telemetry\" could not be read");
  std::string id = newInstallId();
  store->set("installId", id);
  co_return id;
}

std::string Telemetry::environmentVariable(const std::string& name) const {
  return parts_.platform->environmentVariable(name).value_or("");
}

bool Telemetry::debugging() const { return environmentVariable(kDebugVariable) == "1"; }

}  // namespace folivra
