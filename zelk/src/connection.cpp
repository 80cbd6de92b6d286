#include "connection.h"

#include "engine_log.h"
#include "guarded.h"

namespace zelk {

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
  // A request that breaks on the way fails alone; the connection goes on.
  if (!runGuarded("handling a message", [&] { handle(*message); })) fail(*message, kFailed, "the request failed");
}

void Connection::answerClose(const Message& request) {
  closing_ = true;
  stopWork();
  link_->stopFrames();
  reply(request);
  link_->closeRequest();
}

void Connection::close(std::function<void()> finished) {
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
  stopWork();
  worker_.join();
  releaseResources();
}

}  // namespace zelk
