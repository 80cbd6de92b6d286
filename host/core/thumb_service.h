#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace gui {

class FileSystem;
class ImageCodec;
class MainThreadDispatcher;
class PdfRasterizer;
class ServiceTable;
class ThumbDocument;
struct ThumbTask;

// What asks for thumbnails: a window object, which keeps the document of its
// last request open between requests.
class ThumbTaskProvider {
 public:
  // A task bound to the document for the url and password; none when the
  // provider makes no thumbnails.
  virtual std::unique_ptr<ThumbTask> CreateThumbTask(const std::string& url, const std::string& password) = 0;
  // Main thread only: sends the text as one message on the window channel.
  virtual void SendTextOnMainThread(std::string_view text) = 0;

 protected:
  ~ThumbTaskProvider() = default;
};

// One "/Thumb.Load" request, from its arrival to its late reply.
struct ThumbTask {
  std::int64_t id = 0;
  std::int64_t pageIndex = 0;
  double width = 0;
  double height = 0;
  bool dark = false;
  float darkExclusionValue = 0.16f;
  std::string output;
  std::shared_ptr<ThumbDocument> document;
  // Touched on the main thread only, while `alive` has not expired.
  ThumbTaskProvider* requester = nullptr;
  std::weak_ptr<const bool> alive;
  // Results.
  double seconds = 0;
  bool written = false;
  bool notFound = false;  // no file at the url
  std::string error;
};

// Maps each B, G and R byte of packed B, G, R, A pixels as dark pictures
// show them: white becomes value x 255 (cut to an integer), black 255.
void DarkenBitmap(std::vector<std::uint8_t>& bgra, float value);

// The ports the thumbnails are made with; each usable from the worker thread.
struct ThumbPorts {
  PdfRasterizer& rasterizer;
  ImageCodec& images;
  FileSystem& files;
  MainThreadDispatcher& mainThread;
};

// How long one page may take to draw for a thumbnail: a small file can ask
// for more drawing than any machine does in a day.
inline constexpr std::chrono::milliseconds kThumbBudget{10000};

// Renders pages of PDF files into PNG files on one worker thread, one request
// at a time in the order they arrived, and answers each with "RE:/Thumb.Load"
// through the main thread while its window exists. A page that is still
// being drawn once its budget is spent is given up, and so is its document,
// which the next request opens anew.
class ThumbService {
 public:
  // Starts the worker and the watch over its budget.
  explicit ThumbService(const ThumbPorts& ports, std::chrono::milliseconds budget = kThumbBudget);
  // Ends a page being drawn, then the worker. It never waits for a drawing
  // that goes on past its end: such a worker is left to finish on its own,
  // touching none of the ports. Requests still queued or waiting for their
  // reply get none.
  ~ThumbService();
  ThumbService(const ThumbService&) = delete;
  ThumbService& operator=(const ThumbService&) = delete;

  // Main thread. A "url", "password" or "output" that is not a string, or
  // another member of the wrong type, throws the JSON library's error.
  void Enqueue(ThumbTaskProvider& window, std::weak_ptr<const bool> alive, const nlohmann::json& request);

 private:
  // What the worker and the watch share; a worker left running keeps it.
  class Core;
  std::shared_ptr<Core> core_;
  std::thread worker_;
  std::thread watch_;
};

// The process's one thumbnail service: it runs from the engine's start to its
// shutdown. Main thread only.
class ThumbServiceSlot {
 public:
  explicit ThumbServiceSlot(const ThumbPorts& ports, std::chrono::milliseconds budget = kThumbBudget)
      : ports_(ports), budget_(budget) {}
  // A service still running at the program's end stops as at shutdown.
  ~ThumbServiceSlot() = default;

  // A service that runs already ends the process.
  void StartThumbService();
  // No running service ends the process.
  void StopThumbService();
  // Null while no service runs.
  ThumbService* Current() { return service_.get(); }

 private:
  ThumbPorts ports_;
  std::chrono::milliseconds budget_;
  std::unique_ptr<ThumbService> service_;
};

// "/Thumb.Load": hands the request to the running service; without one the
// request gets only its direct reply.
void AddThumbService(ServiceTable& services, ThumbServiceSlot& slot);

}  // namespace gui
