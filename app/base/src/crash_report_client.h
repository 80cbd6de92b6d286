#pragma once

#include <string_view>

namespace folivra {

// Where error reports go. The default client drops them; start-up installs a
// real one only when crash reporting is configured.
class CrashReportClient {
 public:
  virtual ~CrashReportClient() = default;

  // Reports an error with the stack where it happened. With
  // `withoutAttachments`, the report leaves out the attachments of the
  // current scope.
  virtual void captureException(std::string_view /*text*/, std::string_view /*stackTrace*/,
                                bool /*withoutAttachments*/) {}

  // Drops the attachments of the current scope.
  virtual void clearAttachments() {}
};

}  // namespace folivra
