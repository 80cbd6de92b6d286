#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace folivra {

// A file that goes out with one report.
struct CrashReportAttachment {
  std::string filename;
  std::string contentType;
  std::vector<std::uint8_t> bytes;
  // When set, the bytes are read from this file as the report is sent.
  std::string path;
};

// Where error reports go. This client drops them, and it is the only one on
// Linux: crash reports are not sent there.
class CrashReportClient {
 public:
  virtual ~CrashReportClient() = default;

  // Whether reports are sent at all; callers skip the work of building
  // breadcrumbs and contexts when not.
  virtual bool isEnabled() const { return false; }

  // Reports an error with the stack where it happened. With
  // `withoutAttachments`, the report leaves out the attachments of the
  // current scope.
  virtual void captureException(std::string_view /*text*/, std::string_view /*stackTrace*/,
                                bool /*withoutAttachments*/) {}

  // Reports a message that is no error, with its own tags and attachments.
  virtual void captureMessage(std::string_view /*message*/,
                              const std::map<std::string, std::string>& /*tags*/,
                              const std::vector<CrashReportAttachment>& /*attachments*/) {}

  // One step of what the user did, kept for the next reports.
  virtual void addBreadcrumb(std::string_view /*message*/) {}

  // Sets the named context of the current scope; later reports carry it.
  virtual void setContext(std::string_view /*name*/, const nlohmann::json& /*value*/) {}

  // Drops the attachments of the current scope.
  virtual void clearAttachments() {}
};

}  // namespace folivra
