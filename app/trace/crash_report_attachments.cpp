#include "trace/crash_report_attachments.h"

#include <filesystem>

#include "base/src/logger.h"
#include "base/src/stack_trace.h"
#include "base/src/text_util.h"

namespace folivra {

CrashReportAttachments::CrashReportAttachments(TakeSnapshot takeSnapshot, LastDocument lastDocument)
    : takeSnapshot_(std::move(takeSnapshot)), lastDocument_(std::move(lastDocument)) {}

void CrashReportAttachments::install(CrashReportOptions& options) {
  options_ = &options;
  previous_ = options.beforeSend;
  options.beforeSend = [this](CrashReportEvent event) { return beforeSend(std::move(event)); };
  options.integrations.push_back("myAttachmentIntegration");
}

void CrashReportAttachments::close() {
  if (!options_) return;
  options_->beforeSend = std::move(previous_);
  previous_ = nullptr;
  options_ = nullptr;
}

ui::Future<std::optional<CrashReportEvent>> CrashReportAttachments::beforeSend(CrashReportEvent event) {
  if (previous_) {
    std::optional<CrashReportEvent> kept = co_await previous_(std::move(event));
    if (!kept) co_return std::nullopt;
    event = std::move(*kept);
  }
  if (event.hasException && !event.ioError) {
    try {
      co_await attach(event);
    } catch (const std::exception& error) {
      Logger::error(std::string("_MyAttachmentIntegration failed. ") + error.what() + "\n" + currentStackTrace());
    }
  }
  co_return event;
}

// The host's snapshot is a JPEG picture, and is labelled as one.
ui::Future<void> CrashReportAttachments::attach(CrashReportEvent& event) {
  if (takeSnapshot_) {
    Snapshot snapshot = co_await takeSnapshot_();
    if (snapshot) event.attachments.push_back({.filename = "screenshot.jpg", .contentType = "image/jpeg",
                                               .bytes = std::move(*snapshot)});
  }
  const std::string url = lastDocument_ ? std::string(trim(lastDocument_())) : std::string();
  if (!url.empty() && ++reportsByDocument_[url] == 1) {
    event.attachments.push_back({.filename = std::filesystem::path(url).filename().string(), .path = url});
  }
}

}  // namespace folivra
