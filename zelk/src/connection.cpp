/*
 * Runs one connection's messages on its worker thread: send() queues bytes, and dispatch() parses
 * them and passes them to handle(), with replies leaving through emit(). The thread-local
 * `handling` lets emit() see which request it answers. Once closing_ is set, dispatch() drops
 * whatever is still queued.
 */
#include "connection.h"

#include "engine_log.h"
#include "guarded.h"
#include "mupdf_budget.h"

namespace zelk {
namespace {

// The request the calling thread is handling, and its piece of MuPDF work.
struct Handling {
  // Both point at locals of dispatch() and are null outside a request.
  const Message* request = nullptr;
  const MuPdfBudget::Operation* operation = nullptr;
};
thread_local Handling handling;

}  // namespace

Connection::Connection(ZELKCallbacks* callbacks) : link_(std::make_shared<HostLink>(callbacks)) {}

Connection::~Connection() { worker_.join(); }

void Connection::send(std::string bytes) {
  worker_.post([this, bytes = std::move(bytes)] { dispatch(bytes); });
}

void Connection::dispatch(const std::string& bytes) {
  auto message = Message::parse(bytes);
  if (!message) {
    logLine("a message that is not a JSON object with a \"_name\" was dropped");
    return;
  }
  if (closing_) return;  // the application sends nothing after "/Close"
  if (message->name == "/Close") {
    answerClose(*message);
    return;
  }
  const MuPdfBudget::Operation operation;
  handling = {&*message, &operation};
  // A request that breaks on the way fails alone; the connection goes on.
  if (!runGuarded("handling a message", [&] { handle(*message); })) fail(*message, kFailed, "the request failed");
  // Cleared only after fail(), whose reply also passes through emit(), and before the locals it
  // points to go.
  handling = {};
}

void Connection::emit(const Json& message) {
  // Only the success reply itself is swapped, for "/Open" the message named "RE:/Open"; failures
  // and other messages pass unchanged.
  if (handling.request && handling.operation->refused() && message.value("_success", false) &&
      message.value("_name", "") == "RE:" + handling.request->name) {
    link_->message(encode(failureReply(*handling.request, kFailed, "there is not enough memory for this document")));
    return;
  }
  link_->message(encode(message));
}

void Connection::answerClose(const Message& request) {
  closing_ = true;
  stopWork();
  link_->stopFrames();
  reply(request);
  link_->closeRequest();
}

void Connection::close(std::function<void()> finished) {
  // Posted directly, not through dispatch(), so it still runs after "/Close" has set closing_.
  worker_.post([this, finished = std::move(finished)] {
    closing_ = true;
    stopWork();
    link_->stopFrames();
    releaseResources();
    link_->closed(finished);
    worker_.stop();
  });
}

void Connection::shutdown() {
  closing_ = true;
  silence();
  // The message thread may still be in handle() here; resources wait until it has been joined.
  stopWork();
  worker_.join();
  releaseResources();
}

}  // namespace zelk
