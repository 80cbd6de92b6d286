#pragma once

// Drives the engine through its C API the way the host does: a main-thread
// queue that the test thread drains, and a callback table that records what
// arrives.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "zelk.h"
#include "test_paths.h"

namespace zelk::testing {

using Json = nlohmann::json;

inline const std::filesystem::path kSamples = test_paths::samplePdfs();

// Installs the poster and starts the engine once per test process.
void startEngine();

// Runs posted main-thread tasks on the calling thread until `done` holds;
// false when it did not within a generous limit (a hang, not a timing).
bool runUntil(const std::function<bool()>& done);
// Runs every task posted so far (and those they post), without waiting.
void runPending();
// Waits until at least `count` tasks wait for the main thread, without
// running any; false when they did not come within a generous limit.
bool waitForQueuedTasks(size_t count);
// Waits until a task is posted, then drops every task posted so far without
// running it, as a host whose loop ended does; returns how many (0 after a
// generous limit).
size_t dropPosted();

struct FrameDeleter {
  void operator()(ZELKFrame* frame) const { ZELKFrame_Destroy(frame); }
};
using FramePtr = std::unique_ptr<ZELKFrame, FrameDeleter>;

// One connection as the host holds it.
class HostConnection {
 public:
  HostConnection();
  ~HostConnection();

  // False when the engine refused the connection.
  bool open(int type, const std::string& params);
  bool openDocument(const std::filesystem::path& file, const std::string& password = "", Json extra = {});

  void send(const Json& message);
  // Sends with a fresh "_id" and returns the id.
  int64_t post(Json message);
  void sendRaw(const std::string& bytes);
  void close() { ZELK_CloseConnection(handle_); }
  // The engine dropped the connection (shutdown): nothing to close.
  void forget() { handle_ = nullptr; }

  // Waits for the next message named `name` after those already taken.
  Json waitForMessage(const std::string& name);
  Json waitForAny(const std::vector<std::string>& names);
  Json waitForReply(int64_t id);
  FramePtr waitForFrame();

  // The load's outcome: "documentDimensions", "/DidFinishLoading" or "getPassword".
  Json waitForLoad();
  // Saves the document to `file`; whether the engine reported success.
  bool saveAs(const std::filesystem::path& file);

  const std::vector<Json>& messages() const { return messages_; }
  std::vector<FramePtr>& frames() { return frames_; }
  const std::vector<std::string>& cursors() const { return cursors_; }
  int closeRequests() const { return closeRequests_; }
  // How many messages had arrived when onCloseRequest came.
  size_t messagesBeforeCloseRequest() const { return messagesBeforeCloseRequest_; }
  int closedCalls() const { return closedCalls_; }
  int callbacksAfterClosed() const { return callbacksAfterClosed_; }
  bool allOnMainThread() const { return allOnMainThread_; }
  ZELKConnection handle() const { return handle_; }

 private:
  static HostConnection& self(void* ctx);
  void note();

  ZELKCallbacks table_{};
  ZELKConnection handle_ = nullptr;
  int64_t nextId_ = 1;
  size_t taken_ = 0;
  std::vector<Json> messages_;
  std::vector<FramePtr> frames_;
  std::vector<std::string> cursors_;
  int closeRequests_ = 0;
  size_t messagesBeforeCloseRequest_ = 0;
  int closedCalls_ = 0;
  int callbacksAfterClosed_ = 0;
  bool allOnMainThread_ = true;
  std::thread::id mainThread_;
};

// The document params as the application writes them for a file.
Json documentParams(const std::filesystem::path& file, const std::string& password);

// A "/DidChangeView" for a view of `width` x `height` logical px.
Json viewMessage(double width, double height, double pixelRatio, double zoom, double x, double y);

// Page space (the engine's document units) of a point in the user space of
// an unrotated US Letter first page.
inline double pageX(double points) { return 5 + points * 4 / 3; }
inline double pageY(double points) { return 3 + (792 - points) * 4 / 3; }
// Where a page-space point of the first page lies on the page as another
// reader draws it, in points from its top-left corner.
inline double drawnX(double x) { return (x - 5) * 3 / 4; }
inline double drawnY(double y) { return (y - 3) * 3 / 4; }

// A PNG file's pixels as R, G, B rows; empty when it cannot be read.
struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
Png readPng(const std::filesystem::path& file);

// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace zelk::testing
