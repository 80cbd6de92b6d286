#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/src/crash_report_client.h"
#include "ui/foundation/future.h"

namespace folivra {

// One report as it is about to go out.
struct CrashReportEvent {
  std::string text;
  std::string stackTrace;
  // The report is about a thrown error (not a plain message).
  bool hasException = false;
  // That error is an input/output error: the window and the document tell
  // nothing about it.
  bool ioError = false;
  std::vector<CrashReportAttachment> attachments;
};

// Runs on each report before it is sent; none drops the report.
using CrashReportBeforeSend = std::function<ui::Future<std::optional<CrashReportEvent>>(CrashReportEvent)>;

// How the crash-report client runs.
struct CrashReportOptions {
  // Empty: reports are off.
  std::string connection;
  // The oldest breadcrumb goes first when there are more.
  int maxBreadcrumbs = 500;
  // "<package>@<version>+<build>".
  std::string release;
  std::string distribution;
  std::string environment = "production";
  bool debug = false;
  CrashReportBeforeSend beforeSend;
  std::vector<std::string> integrations;
};

// Adds to every report of an error a snapshot of the window and, the first
// time a document is the last opened one when an error is reported, that
// document's file, so each file goes out at most once per run.
class CrashReportAttachments {
 public:
  using Snapshot = std::optional<std::vector<std::uint8_t>>;
  using TakeSnapshot = std::function<ui::Future<Snapshot>()>;
  // The URL of the last opened document; "" for none.
  using LastDocument = std::function<std::string()>;

  CrashReportAttachments(TakeSnapshot takeSnapshot, LastDocument lastDocument);

  // Runs after the hook the options have, and takes its place. `options`
  // must outlive the installation, until `close`.
  void install(CrashReportOptions& options);
  // Puts the previous hook back.
  void close();

  ui::Future<std::optional<CrashReportEvent>> beforeSend(CrashReportEvent event);

 private:
  ui::Future<void> attach(CrashReportEvent& event);

  TakeSnapshot takeSnapshot_;
  LastDocument lastDocument_;
  CrashReportOptions* options_ = nullptr;
  CrashReportBeforeSend previous_;
  std::map<std::string, int> reportsByDocument_;
};

}  // namespace folivra
