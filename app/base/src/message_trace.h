#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/src/logger.h"
#include "ui/foundation/timer.h"

namespace folivra {

class BackgroundFileWriter;

// Records every channel's traffic, passwords masked, into one text file per
// channel in the folder "messages" of the temporary folder, flushed every
// second. Off until decided on, once per run, from the "recordMessages"
// preference. Loop thread only.
class MessageTrace : public Logging {
 public:
  static MessageTrace& instance();
  // A fresh trace for the next test.
  static void resetForTesting();

  MessageTrace();
  ~MessageTrace() override;

  // The first call decides for the whole run; later calls change nothing.
  void decide(bool recordMessages);
  bool isEnabled() const { return enabled_; }
  const std::filesystem::path& folder() const { return folder_; }

  void onSend(std::string_view channelTag, const nlohmann::json& message);
  void onRecv(std::string_view channelTag, const nlohmann::json& message);
  void onSendResponded(std::string_view channelTag, const nlohmann::json& reply);

  // Writes what was collected; the timer calls it every second.
  void flush();
  // Waits until the written files are complete (for tests).
  void waitForWrites();

  // The tag as one file-name component: engine channel tags hold a "/".
  static std::string traceFileName(std::string_view channelTag);

 private:
  enum class EntryType { received, request, response };
  struct Entry {
    EntryType type;
    std::string text;
  };

  void add(std::string_view channelTag, EntryType type, std::string text);

  bool decided_ = false;
  bool enabled_ = false;
  std::filesystem::path folder_;
  std::map<std::string, std::vector<Entry>> pending_;  // by file name
  std::set<std::string> started_;
  ui::Timer flushTimer_;
  std::unique_ptr<BackgroundFileWriter> writer_;
};

}  // namespace folivra
