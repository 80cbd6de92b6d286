/*
 * Collects masked message texts in memory, grouped by file name, and lets a periodic timer pass
 * them to a background writer. decide() has to switch recording on first; until then the on...
 * methods return before doing any formatting. Each flush empties the collection, while started_
 * remembers which files this run has already begun.
 */
#include "base/src/message_trace.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "base/src/background_file_writer.h"
#include "base/src/message_text.h"
#include "base/src/path_util.h"
#include "base/src/stack_trace.h"
#include "common/private_folder.h"

namespace folivra {
namespace {

std::unique_ptr<MessageTrace>& current() {
  static auto* trace = new std::unique_ptr<MessageTrace>();  // lives past static destruction
  return *trace;
}

// The caller's frames, up to the first one inside the toolkit's library.
std::string shortStack() {
  std::string stack = currentStackTrace();
  std::string shortened;
  std::size_t start = 0;
  while (start < stack.size()) {
    std::size_t end = stack.find('\n', start);
    // On the last line end is npos, and substr cuts the oversized count down to what is left.
    std::string_view line = std::string_view(stack).substr(start, end - start);
    if (line.find("libfolivra_ui") != std::string_view::npos) break;
    if (!shortened.empty()) shortened += '\n';
    shortened += line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return shortened;
}

bool isSafeFileNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '#';
}

}  // namespace

// Created on first use. After resetForTesting() the next call makes a new, undecided trace, and
// references obtained earlier are dangling.
MessageTrace& MessageTrace::instance() {
  auto& trace = current();
  if (!trace) trace = std::make_unique<MessageTrace>();
  return *trace;
}

void MessageTrace::resetForTesting() { current().reset(); }

MessageTrace::MessageTrace() = default;

MessageTrace::~MessageTrace() = default;

void MessageTrace::decide(bool recordMessages) {
  if (decided_) return;
  // Set before the folder is tried, so a failure leaves the trace off for the rest of the run.
  decided_ = true;
  if (!recordMessages) return;
  try {
    folder_ = temporaryFolder() / "messages";
    // The trace shows what the user's documents hold: the user's alone,
    // also when an earlier run left the folder open to others.
    createPrivateFolder(folder_);
  } catch (const std::exception& error) {
    Logger::captureException(error, currentStackTrace());
    return;
  }
  // Reached only once the folder exists, so an enabled trace has a place to write to and a writer.
  enabled_ = true;
  writer_ = std::make_unique<BackgroundFileWriter>();
  flushTimer_ = ui::Timer::periodic(std::chrono::seconds(1), [this] { flush(); });
  logDebug("Create flush timer");
}

void MessageTrace::onSend(std::string_view channelTag, const nlohmann::json& message) {
  if (!enabled_) return;
  // Only requests carry a stack, taken while the sender's frames are still on it.
  add(channelTag, EntryType::request, maskedJsonText(message) + "\n" + shortStack());
}

void MessageTrace::onRecv(std::string_view channelTag, const nlohmann::json& message) {
  if (!enabled_) return;
  add(channelTag, EntryType::received, maskedJsonText(message));
}

void MessageTrace::onSendResponded(std::string_view channelTag, const nlohmann::json& reply) {
  if (!enabled_) return;
  add(channelTag, EntryType::response, maskedJsonText(reply));
}

// Entries are queued under the file name, so tags that map to the same name share one file, in
// order of arrival.
void MessageTrace::add(std::string_view channelTag, EntryType type, std::string text) {
  pending_[traceFileName(channelTag)].push_back({type, std::move(text)});
}

void MessageTrace::flush() {
  if (!writer_) return;
  for (auto& [fileName, entries] : pending_) {
    if (entries.empty()) continue;
    std::string text;
    for (const Entry& entry : entries) {
      switch (entry.type) {
        case EntryType::received: text += "[RECV]\t"; break;
        case EntryType::request: text += "[SEND]\t"; break;
        case EntryType::response: text += "[SEND/RESP] "; break;
      }
      text += entry.text;
      text += '\n';
    }
    // The first write of a run replaces the file of the previous run.
    bool append = !started_.insert(fileName).second;
    std::filesystem::path path = folder_ / fileName;
    writer_->write(path, std::move(text), append);
    logDebug("FLUSH: " + path.string());
  }
  // Only the collected entries go; started_ stays, so the next flush appends to these files.
  pending_.clear();
}

// Covers only what flush() has handed over; entries still pending are not written by this call.
void MessageTrace::waitForWrites() {
  if (writer_) writer_->waitUntilIdle();
}

// "/Form#1" becomes "_Form#1.log", an empty tag "_.log" and ".." becomes "_...log". A character
// outside ASCII gives one "_" for each of its bytes.
std::string MessageTrace::traceFileName(std::string_view channelTag) {
  std::string name;
  for (char c : channelTag) name += isSafeFileNameCharacter(c) ? c : '_';
  // No hidden files, and never "." or "..".
  if (name.empty() || name.front() == '.') name.insert(0, "_");
  return name + ".log";
}

}  // namespace folivra
