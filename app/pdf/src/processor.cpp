/*
 * Holds the engine connection that the application shares and turns work on closed files into
 * futures. init starts the connection once; post and extract wait for it through connectedChannel,
 * and the reply is then read into a plain value, with a failure value when it says nothing usable.
 * An extraction outlasts its first reply, so its completer is also kept in extracts_, where close
 * and the destructor can finish it. Coroutines that touch members after a wait first check a weak
 * pointer to lifetime_, which expires with the object.
 */
#include "pdf/src/processor.h"

#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/src/path_util.h"
#include "pdf/src/channel.h"
#include "pdf/src/task.h"
#include "window.h"

namespace folivra {

using nlohmann::json;

namespace {

constexpr int kProcessorConnection = 1;

// Returned by reference so that shared can fill the one pointer and resetForTesting can empty it.
std::shared_ptr<Processor>& theProcessor() {
  static std::shared_ptr<Processor> processor;
  return processor;
}

// The value of `key` in the reply's "data" map; null when there is none.
const json& propertyOf(const NativeMessage& reply, const char* key) {
  // The result refers into `reply` or to this static null, so callers hold their NativeMessagePtr
  // while reading it.
  static const json none;
  const json& data = reply["data"];
  if (!data.is_object()) return none;
  auto it = data.find(key);
  return it == data.end() ? none : *it;
}

// A task's result counts only when the engine says it succeeded and the
// file it was to write is there.
bool finishedWithOutput(const json& result, const std::string& output) {
  // Only a JSON true passes; the number 1 does not compare equal to it.
  auto success = result.find("_success");
  if (success == result.end() || *success != true) return false;
  std::error_code ignored;
  return std::filesystem::exists(output, ignored);
}

}  // namespace

Processor& Processor::instance() { return *shared(); }

std::shared_ptr<Processor> Processor::shared() {
  std::shared_ptr<Processor>& processor = theProcessor();
  if (!processor) processor = std::make_shared<Processor>();
  return processor;
}

// Whoever still holds a pointer from shared keeps the old object; the next call of shared makes a
// new one.
void Processor::resetForTesting() { theProcessor().reset(); }

Processor::Processor() = default;

Processor::~Processor() { endRunningExtracts(); }

void Processor::endRunningExtracts() {
  // Closing the connection ends its tasks without events: nothing else would
  // ever complete these.
  std::vector<ui::Completer<bool>> running = std::move(extracts_);
  // The loop walks a local list, so a change of extracts_ while a completer completes cannot
  // invalidate it.
  extracts_.clear();
  for (ui::Completer<bool>& extract : running) {
    if (!extract.isCompleted()) extract.complete(false);
  }
}

ui::Future<void> Processor::init() {
  // Later calls share the first call's future, so a second init opens no second connection.
  if (!connecting_.isValid()) connecting_ = connect();
  return connecting_;
}

ui::Future<void> Processor::connect() {
  std::weak_ptr<int> alive = lifetime_;
  std::int64_t id = co_await ApplicationWindow::instance().createConnection(kProcessorConnection, json::object());
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  // Either may have gone during the wait: without the object there is no channel_ to set, without
  // the window no messenger to build it on.
  if (alive.expired() || !window) co_return;
  channel_ = std::make_unique<PDFChannel>(window->channel().messenger(), id, "Processor");
}

ui::Future<void> Processor::close() {
  if (!channel_) co_return;
  std::weak_ptr<int> alive = lifetime_;
  // The extracts are completed only after this wait, once their end events can no longer come.
  co_await channel_->close();
  if (!alive.expired()) endRunningExtracts();
}

PDFChannel& Processor::channel() const {
  if (!channel_) throw std::logic_error("the processor is used before its connection exists");
  return *channel_;
}

ui::Future<PDFChannel*> Processor::connectedChannel() {
  // Once the channel exists there is nothing to wait for. Without a started init the wait is
  // skipped too, and the check below reports it.
  if (!channel_ && connecting_.isValid()) {
    std::weak_ptr<int> alive = lifetime_;
    try {
      co_await connecting_;
    } catch (...) {
      // Reported by init's caller; the check below names the misuse.
    }
    // Must come before channel_ is read again, since the object may have been destroyed during the
    // wait.
    if (alive.expired()) co_return nullptr;
  }
  if (!channel_) {
    // A misuse (no init) or a connection the host refused: the request is
    // dropped and its caller reads the failure value.
    logError("a request without a processor connection is dropped");
    co_return nullptr;
  }
  co_return channel_.get();
}

// The request is taken by value because it has to live in the coroutine's frame while the
// connection is awaited.
ui::Future<NativeMessagePtr> Processor::post(json request) {
  PDFChannel* channel = co_await connectedChannel();
  if (!channel) co_return NativeMessage::empty();
  co_return co_await channel->post(std::move(request));
}

ui::Future<std::int64_t> Processor::getPages(URI uri) {
  json request = {{"_name", "/GetProperties"}, {"url", uri.url}, {"password", uri.password},
                  {"properties", json::array({"pages"})}};
  NativeMessagePtr reply = co_await post(std::move(request));
  const json& pages = propertyOf(*reply, "pages");
  co_return pages.is_number_integer() ? pages.get<std::int64_t>() : 0;
}

ui::Future<bool> Processor::holdsSamePages(URI source, URI result) {
  std::int64_t expected = co_await getPages(std::move(source));
  // getPages gives 0 for a failure, so without this check two unreadable files would match as 0 ==
  // 0.
  if (expected <= 0) co_return false;
  std::int64_t found = co_await getPages(std::move(result));
  co_return found == expected;
}

ui::Future<bool> Processor::isEncrypted(std::string url) {
  json request = {{"_name", "/GetProperties"}, {"url", url}, {"password", ""},
                  {"properties", json::array({"encrypted"})}};
  NativeMessagePtr reply = co_await post(std::move(request));
  const json& encrypted = propertyOf(*reply, "encrypted");
  co_return encrypted.is_boolean() && encrypted.get<bool>();
}

ui::Future<bool> Processor::verifyPassword(std::string url, std::string password) {
  json request = {{"_name", "/VerifyPassword"}, {"url", url}, {"password", password}};
  NativeMessagePtr reply = co_await post(std::move(request));
  co_return readsAsSuccess(*reply);
}

ui::Future<bool> Processor::setPassword(std::string url, std::string password, std::string newPassword,
                                        std::string output) {
  json request = {{"_name", "/SetPassword"},
                  {"url", url},
                  {"password", password},
                  {"newPassword", newPassword},
                  {"output", output}};
  NativeMessagePtr reply = co_await post(std::move(request));
  co_return readsAsSuccess(*reply);
}

ui::Future<std::optional<std::string>> Processor::newDocumentFromClipboard(std::vector<json> items) {
  std::string output = generateUniqueTemporaryPath(".pdf");
  json request = {{"_name", "/NewDocument"}, {"input", items}, {"output", output}};
  NativeMessagePtr reply = co_await post(std::move(request));
  if (!readsAsSuccess(*reply)) {
    // The reservation, or whatever a failed write left there, is no one's.
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    co_return std::nullopt;
  }
  // The file is the caller's from here on; nothing in this class removes it.
  co_return output;
}

ui::Future<bool> Processor::extract(std::string url, std::string password, std::vector<int> indexes,
                                    std::string output) {
  PDFChannel* channel = co_await connectedChannel();
  if (!channel) co_return false;
  ui::Completer<bool> result;
  // The end event and endRunningExtracts may both try to complete the result; the first one wins.
  auto complete = [result](bool value) mutable {
    if (!result.isCompleted()) result.complete(value);
  };
  Task task(
      *channel, "Merge", [](double) {},
      [complete, output](const json& finished) mutable { complete(finishedWithOutput(finished, output)); },
      [complete]() mutable { complete(false); });
  // An extraction is a merge with a single entry that names the wanted pages.
  json entry = {{"url", url}, {"password", password}, {"indexes", indexes}};
  std::weak_ptr<int> alive = lifetime_;
  // Finished results are dropped at each new extract, which keeps the list from growing with every
  // call.
  std::erase_if(extracts_, [](const ui::Completer<bool>& extract) { return extract.isCompleted(); });
  // Listed before the task starts, so that a close during the start can already complete it.
  extracts_.push_back(result);
  json parameters = {{"entries", json::array({entry})}, {"output", output}};
  std::int64_t id = co_await task.start(std::move(parameters));
  // A task the engine refused sends no end event: waiting would never end.
  if (id < 0 || alive.expired()) co_return false;
  // No member is touched from here on, so the wait may outlast the object, whose destructor
  // completes it with false.
  co_return co_await result.future();
}

}  // namespace folivra
