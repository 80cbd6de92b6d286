#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/src/logger.h"
#include "base/src/package_identity.h"
#include "trace/telemetry_event.h"
#include "trace/telemetry_platform.h"
#include "ui/foundation/future.h"

namespace folivra {

class Channel;
class Storage;

// Where telemetry may go, supplied with the build: the application code of
// each package name that has one, and the web host of the events service.
struct TelemetrySettings {
  std::map<std::string, std::string, std::less<>> appCodes;
  std::string serviceHost;

  static TelemetrySettings fromBuild();
};

// Sends anonymous usage events to the events service, one HTTP POST of a
// small JSON record per event, fire and forget. It is on only for a package
// name with an application code, or when "FOLIVRA_TELEMETRY_URL" names
// another endpoint; otherwise no request is made and no installation id is
// created. One for the process; loop thread only.
class Telemetry {
 public:
  static constexpr std::chrono::seconds kTimeout{10};

  struct Parts {
    TelemetrySettings settings;
    std::shared_ptr<TelemetryPlatform> platform;
    // May throw; telemetry is then off for the run.
    std::function<PackageIdentity()> packageIdentity;
    // The channel of the store "telemetry"; asked for on first use.
    std::function<Channel&()> channel;
  };

  static Telemetry& instance();
  static void resetForTesting();

  explicit Telemetry(Parts parts);
  ~Telemetry();

  // Starts sending one event and returns at once; never throws, and the
  // outcome is only logged, with "FOLIVRA_TELEMETRY_DEBUG" set to "1".
  void send(TelemetryEvent event, std::optional<std::string> detail = std::nullopt,
            std::optional<std::string> source = std::nullopt, std::optional<std::int64_t> value = std::nullopt);

 private:
  ui::Future<void> sendEvent(TelemetryEvent event, std::optional<std::string> detail,
                             std::optional<std::string> source, std::optional<std::int64_t> value);
  bool resolve();
  ui::Future<std::string> installId();
  ui::Future<std::string> loadOrCreateInstallId();
  std::string environmentVariable(const std::string& name) const;
  bool debugging() const;

  Parts parts_;
  bool resolved_ = false;
  std::optional<std::string> appCode_;
  std::string endpoint_;
  PackageIdentity package_;
  std::unique_ptr<Storage> store_;
  // Shared by every event, so that events racing on a first run agree on
  // one id.
  ui::Future<std::string> installId_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
