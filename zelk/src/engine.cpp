/*
 * Keeps the live connections in a map keyed by their own address, which is also the handle callers
 * hold. createConnection() adds an entry, find() and withDocument() search under the same mutex,
 * and close() and shutdown() take entries out. Ownership leaves the map under the lock, but
 * connections are stopped and destroyed outside it, because that can wait for threads.
 */
#include "engine.h"

#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "document_connection.h"
#include "engine_log.h"
#include "guarded.h"
#include "main_thread.h"
#include "mupdf_context.h"
#include "prepared_opens.h"
#include "processor_connection.h"
#include "wire.h"

namespace zelk {

struct Engine::State {
  std::mutex mutex;
  bool running = false;
  std::map<const void*, std::unique_ptr<Connection>> connections;
};

Engine& Engine::instance() {
  static Engine engine;
  return engine;
}

Engine::State& Engine::state() {
  static State state;
  return state;
}

int Engine::start() {
  // MuPDF must be able to start, or no connection could do anything.
  if (!threadContext()) return 1;
  std::lock_guard lock(state().mutex);
  state().running = true;
  return 0;
}

Connection* Engine::createConnection(int type, const char* params, ZELKCallbacks* callbacks) {
  if (!params || (type != 0 && type != 1)) return nullptr;
  Json parsed = Json::parse(params, nullptr, /*allow_exceptions=*/false);
  // Text that is not JSON parses to a discarded value, which is no object either, so it is refused
  // here.
  if (!parsed.is_object()) return nullptr;
  std::unique_ptr<Connection> connection;
  if (type == 0) {
    connection = std::make_unique<DocumentConnection>(callbacks, std::move(parsed));
  } else {
    connection = std::make_unique<ProcessorConnection>(callbacks);
  }
  Connection* handle = connection.get();
  {
    std::lock_guard lock(state().mutex);
    // Checked under the lock shutdown() takes, so nothing is added once the map was emptied; a
    // refused connection is destroyed unstarted.
    if (!state().running) return nullptr;
    state().connections.emplace(handle, std::move(connection));
  }
  // Started outside the lock and already in the map, so its work can use find() or withDocument().
  handle->start();
  return handle;
}

Connection* Engine::find(const void* handle) {
  std::lock_guard lock(state().mutex);
  auto it = state().connections.find(handle);
  return it == state().connections.end() ? nullptr : it->second.get();
}

void Engine::withDocument(int64_t documentId, const std::function<void(DocumentConnection*)>& work) {
  std::lock_guard lock(state().mutex);
  for (auto& [handle, connection] : state().connections) {
    auto* document = dynamic_cast<DocumentConnection*>(connection.get());
    // `work` runs with the mutex held, which keeps the document alive; calling find() or
    // withDocument() from it would deadlock.
    if (document && document->documentId() == documentId) return work(document);
  }
  work(nullptr);
}

void Engine::close(Connection* connection) {
  connection->close([this, connection] {
    // Declared outside the locked block, so the connection is destroyed after the mutex is
    // released.
    std::unique_ptr<Connection> finished;
    {
      std::lock_guard lock(state().mutex);
      auto it = state().connections.find(connection);
      if (it == state().connections.end()) return;  // shut down meanwhile
      finished = std::move(it->second);
      state().connections.erase(it);
    }
    // Its message thread has posted its last task and is ending: the join
    // in the destructor is short.
  });
}

void Engine::shutdown(std::function<void()> done) {
  std::vector<std::unique_ptr<Connection>> remaining;
  {
    std::lock_guard lock(state().mutex);
    state().running = false;
    for (auto& [handle, connection] : state().connections) {
      connection->silence();  // nothing reaches the host after this call
      remaining.push_back(std::move(connection));
    }
    state().connections.clear();
  }
  PreparedOpens::instance().clear();
  // Stopping waits for renders and loads to end, which must not hold up the
  // main thread.
  std::thread([remaining = std::move(remaining), done = std::move(done)]() mutable {
    for (auto& connection : remaining) {
      runGuarded("stopping a connection", [&] { connection->shutdown(); });
    }
    // Destroys the connections before `done` is posted.
    remaining.clear();
    postToMainThread([done = std::move(done)] {
      if (done) done();
    });
  }).detach();
}

}  // namespace zelk
