/*
 * Routes the logger's lines and crash reports into memory for the life of one object, so that a
 * test can read them back. The hooks are static on Logger, so two captures alive at once would
 * compete for them.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/src/crash_report_client.h"
#include "base/src/logger.h"

namespace folivra::testing {

// Records what the logger prints and reports while it lives.
class LogCapture {
 public:
  struct Report {
    std::string text;
    std::string stackTrace;
    bool withoutAttachments;
  };

  LogCapture() : client_(std::make_shared<Client>()) {
    // The sink keeps a pointer to this object, so the destructor has to clear it and copying is
    // deleted.
    Logger::setSink([this](std::string_view line) { lines_.emplace_back(line); });
    Logger::setCrashReportClient(client_);
  }
  ~LogCapture() {
    Logger::setSink(nullptr);
    Logger::setCrashReportClient(nullptr);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  const std::vector<Report>& reports() const { return client_->reports; }
  int attachmentClears() const { return client_->attachmentClears; }

 private:
  struct Client : CrashReportClient {
    void captureException(std::string_view text, std::string_view stackTrace, bool withoutAttachments) override {
      // Copied into strings, because a view does not own its text.
      reports.push_back({std::string(text), std::string(stackTrace), withoutAttachments});
    }
    void clearAttachments() override { ++attachmentClears; }
    std::vector<Report> reports;
    int attachmentClears = 0;
  };

  std::vector<std::string> lines_;
  std::shared_ptr<Client> client_;
};

}  // namespace folivra::testing
