#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "zelk.h"

namespace zelk {

class Connection;

// Process-wide engine state: started or not, testing mode, the live
// connections and the counters behind process-unique ids.
class Engine {
 public:
  static Engine& instance();

  int start();
  void setTesting() { testing_ = true; }
  bool testing() const { return testing_; }
  int64_t nextDocumentId() { return ++lastDocumentId_; }
  int64_t nextTaskId() { return ++lastTaskId_; }

  // Null when the engine is not running, or the type or params are bad.
  Connection* createConnection(int type, const char* params, ZELKCallbacks* callbacks);
  // The live connection behind a handle, or null (unknown, closed, shut down).
  Connection* find(const void* handle);
  void close(Connection* connection);
  // Any connection's thread: runs `work` with the live document connection
  // of `documentId` (null when none), which stays alive meanwhile. `work`
  // must not wait for other connections.
  void withDocument(int64_t documentId, const std::function<void(class DocumentConnection*)>& work);
  void shutdown(std::function<void()> done);

 private:
  Engine() = default;
  struct State;
  State& state();

  std::atomic<bool> testing_{false};
  std::atomic<int64_t> lastDocumentId_{0};
  std::atomic<int64_t> lastTaskId_{0};
};

}  // namespace zelk
