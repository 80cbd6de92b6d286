#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "host_link.h"
#include "serial_worker.h"
#include "wire.h"

namespace zelk {

// One engine connection: a message thread that handles the application's
// messages in arrival order, and the link back to the host.
//
// Closing: "/Close" stops the work, answers, then asks the host to close;
// close() (ZELK_CloseConnection) frees the document and ends with
// onClosed; shutdown() ends everything without callbacks.
class Connection {
 public:
  explicit Connection(ZELKCallbacks* callbacks);
  virtual ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Main thread. Starts the connection's own work (opening a document).
  virtual void start() {}
  // Main thread: queues one message (the bytes are copied).
  void send(std::string bytes);
  // Main thread: ZELK_CloseConnection. `finished` runs on the main thread
  // right after onClosed.
  void close(std::function<void()> finished);
  // From now on no callback reaches the host, even one already posted.
  void silence() { link_->silence(); }
  // Any thread but the message thread: stops and waits, no callbacks.
  void shutdown();

 protected:
  // Message thread.
  virtual void handle(const Message& message) = 0;
  // Message thread, or the shutdown thread after the message thread ended:
  // stop renders and tasks. Called once or more.
  virtual void stopWork() {}
  // Message thread: drop the document and caches.
  virtual void releaseResources() {}

  // A success reply to the request being handled goes out as a failure
  // when MuPDF was refused memory meanwhile: what it answered with may
  // lack what it could not hold.
  void emit(const Json& message);
  void reply(const Message& request, Json fields = Json::object()) {
    emit(successReply(request, std::move(fields)));
  }
  void fail(const Message& request, int code, std::string_view error) {
    emit(failureReply(request, code, error));
  }
  HostLink& host() { return *link_; }
  SerialWorker& worker() { return worker_; }
  bool closing() const { return closing_; }

 private:
  void dispatch(const std::string& bytes);
  void answerClose(const Message& request);

  std::shared_ptr<HostLink> link_;
  std::atomic<bool> closing_{false};  // "/Close" was handled
  SerialWorker worker_;               // last member: stops before the rest goes
};

}  // namespace zelk
