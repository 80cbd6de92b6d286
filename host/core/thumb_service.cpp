#include "host/core/thumb_service.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>

#include "common/picture_fit.h"
#include "host/core/json_text.h"
#include "host/core/main_thread_dispatcher.h"
#include "host/core/request_members.h"
#include "host/core/thumb_document.h"
#include "host/core/window.h"
#include "host/core/window_service.h"
#include "host/os/file_system.h"
#include "host/os/image_codec.h"
#include "host/os/pdf_rasterizer.h"

namespace gui {

using nlohmann::json;

namespace {

// Whether a requested side cuts to a whole number of pixels from 1 to the
// largest side; compared before the cut, so that no huge number is converted.
bool IsPictureSide(double side) { return side >= 1 && side < kMaxRasterSide + 1; }

std::string LateReply(const ThumbTask& task) {
  json reply = {{"_name", "RE:/Thumb.Load"}, {"_to", task.id}, {"seconds", task.seconds}};
  reply["_success"] = task.written;
  if (!task.written) reply["_error"] = task.error;
  if (task.notFound) reply["_notFound"] = true;
  return CompactText(reply);
}

}  // namespace

void DarkenBitmap(std::vector<std::uint8_t>& bgra, float value) {
  // A value outside 0 to 1 would wrap the bytes; the nearest sound one is
  // used. It is bounded before the conversion: a huge value has no int.
  const float bounded = value > 0 ? std::min(value, 1.0f) : 0.0f;
  const int a = static_cast<int>(bounded * 255.0f);
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
    for (std::size_t c = i; c < i + 3; ++c) bgra[c] = static_cast<std::uint8_t>(a + ((255 - bgra[c]) * (255 - a)) / 255);
  }
}

class ThumbService::Core {
 public:
  Core(const ThumbPorts& ports, std::chrono::milliseconds budget) : ports_(ports), budget_(budget) {}

  void Enqueue(ThumbTaskProvider& window, std::weak_ptr<const bool> alive, const json& request);
  void WorkerLoop();
  // Ends a drawing that outlasts its budget.
  void WatchLoop();
  // Ends a drawing under way and the loops; true once the worker ended
  // within `grace`.
  bool Stop(std::chrono::milliseconds grace);

 private:
  struct Finished {
    std::mutex mutex;
    std::vector<std::unique_ptr<ThumbTask>> tasks;
  };

  bool Stopped() {
    std::lock_guard lock(mutex_);
    return stop_;
  }
  void Run(ThumbTask& task);
  // The page's pixels, or the error; ended at the budget or the service's stop.
  std::optional<std::vector<std::uint8_t>> DrawWithinBudget(RasterDocument& document, int pageIndex, int width,
                                                            int height, bool& overran);
  // Gives the error, or nothing once the picture is written.
  std::optional<std::string> Render(ThumbTask& task);
  std::optional<std::string> WritePng(const std::vector<std::uint8_t>& bgra, int width, int height,
                                      const std::string& output);
  static void DeliverFinished(const std::shared_ptr<Finished>& finished);

  ThumbPorts ports_;
  std::chrono::milliseconds budget_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool workerEnded_ = false;
  // The document being drawn, with when its budget ends and whether the
  // watch ended it.
  RasterDocument* drawing_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
  bool overran_ = false;
  std::deque<std::unique_ptr<ThumbTask>> pending_;
  // Shared with the posted deliveries, which find it gone once the service is.
  std::shared_ptr<Finished> finished_ = std::make_shared<Finished>();
};

ThumbService::ThumbService(const ThumbPorts& ports, std::chrono::milliseconds budget)
    : core_(std::make_shared<Core>(ports, budget)),
      worker_([core = core_] { core->WorkerLoop(); }),
      watch_([core = core_] { core->WatchLoop(); }) {}

ThumbService::~ThumbService() {
  // What an aborted drawing takes to end, with room for a loaded machine.
  constexpr std::chrono::milliseconds kGrace{2000};
  const bool ended = core_->Stop(kGrace);
  watch_.join();
  if (ended) {
    worker_.join();
  } else {
    // A drawing MuPDF does not end keeps the worker: the program does not
    // wait for it to quit.
    worker_.detach();
  }
}

void ThumbService::Enqueue(ThumbTaskProvider& window, std::weak_ptr<const bool> alive, const json& request) {
  core_->Enqueue(window, std::move(alive), request);
}

void ThumbService::Core::Enqueue(ThumbTaskProvider& window, std::weak_ptr<const bool> alive, const json& request) {
  if (!ports_.mainThread.IsMainThread()) std::abort();
  const std::string url = RequiredString(request, "url");
  const std::string password = StringOr(request, "password");
  auto task = window.CreateThumbTask(url, password);
  if (!task) return;
  task->id = RequiredInteger(request, "_id");
  task->pageIndex = RequiredInteger(request, "pageIndex");
  task->width = RequiredNumber(request, "width");
  task->height = RequiredNumber(request, "height");
  task->dark = BoolOr(request, "isDark", false);
  if (request.contains("darkExclusionValue"))
    // Bounded while still a double: a huge number has no float.
    task->darkExclusionValue = static_cast<float>(std::clamp(RequiredNumber(request, "darkExclusionValue"), 0.0, 1.0));
  task->output = RequiredString(request, "output");
  task->requester = &window;
  task->alive = std::move(alive);
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(task));
  }
  wake_.notify_all();
}

bool ThumbService::Core::Stop(std::chrono::milliseconds grace) {
  std::unique_lock lock(mutex_);
  stop_ = true;
  // The worker clears this under the lock before the document can go.
  if (drawing_) drawing_->abort();
  wake_.notify_all();
  return wake_.wait_for(lock, grace, [this] { return workerEnded_; });
}

void ThumbService::Core::WorkerLoop() {
  if (ports_.mainThread.IsMainThread()) std::abort();
  for (;;) {
    std::unique_ptr<ThumbTask> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
      if (stop_) break;
      task = std::move(pending_.front());
      pending_.pop_front();
    }
    if (task->alive.expired()) continue;
    Run(*task);
    std::lock_guard stopLock(mutex_);
    // Once stopped, the main thread's dispatcher may be gone.
    if (stop_) break;
    std::lock_guard lock(finished_->mutex);
    finished_->tasks.push_back(std::move(task));
    ports_.mainThread.Post([finished = std::weak_ptr<Finished>(finished_)] {
      if (auto alive = finished.lock()) DeliverFinished(alive);
    });
  }
  std::lock_guard lock(mutex_);
  workerEnded_ = true;
  wake_.notify_all();
}

void ThumbService::Core::WatchLoop() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (!drawing_ || overran_) {
      wake_.wait(lock);
    } else if (std::chrono::steady_clock::now() >= deadline_) {
      drawing_->abort();
      overran_ = true;
    } else {
      wake_.wait_until(lock, deadline_);
    }
  }
}

std::optional<std::vector<std::uint8_t>> ThumbService::Core::DrawWithinBudget(RasterDocument& document,
                                                                               int pageIndex, int width, int height,
                                                                               bool& overran) {
  {
    std::lock_guard lock(mutex_);
    drawing_ = &document;
    deadline_ = std::chrono::steady_clock::now() + budget_;
    overran_ = false;
    // A stop that came before the drawing began ends it as well.
    if (stop_) document.abort();
  }
  wake_.notify_all();
  auto pixels = document.renderPage(pageIndex, width, height);
  std::lock_guard lock(mutex_);
  drawing_ = nullptr;
  overran = overran_;
  return pixels;
}

void ThumbService::Core::Run(ThumbTask& task) {
  const auto start = std::chrono::steady_clock::now();
  const auto error = Render(task);
  task.written = !error;
  task.error = error.value_or("");
  task.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::optional<std::string> ThumbService::Core::Render(ThumbTask& task) {
  if (!IsPictureSide(task.width) || !IsPictureSide(task.height))
    return "\"width\" and \"height\" must be from 1 to 2048 pixels";
  if (task.output.empty()) return "no \"output\" file was named";
  RasterDocument* document = task.document ? task.document->Open(ports_.rasterizer) : nullptr;
  if (!document) {
    std::error_code unknown;
    task.notFound = !std::filesystem::exists(task.document->url(), unknown) && !unknown;
    return task.notFound ? "there is no file at the url" : "the document does not open";
  }
  if (task.pageIndex < 0 || task.pageIndex >= document->pageCount())
    return "the document has no page " + std::to_string(task.pageIndex);
  // A page of another shape than the asked box is drawn smaller, keeping its
  // proportions: the application shows the picture fitted in its box.
  const auto page = document->pageSize(static_cast<int>(task.pageIndex));
  const folivra::PictureSize box{static_cast<int>(task.width), static_cast<int>(task.height)};
  const auto [width, height] =
      page ? folivra::fitPictureInBox(page->width, page->height, box.width, box.height) : box;
  bool overran = false;
  auto pixels = DrawWithinBudget(*document, static_cast<int>(task.pageIndex), width, height, overran);
  if (overran) {
    // An ended document draws nothing more.
    task.document->Close();
    return "the page took longer than " + std::to_string(budget_.count()) + " ms to draw";
  }
  if (!pixels) return "the page could not be drawn";
  // A worker left running after its stop touches no port.
  if (Stopped()) return "the service stopped";
  if (task.dark) DarkenBitmap(*pixels, task.darkExclusionValue);
  return WritePng(*pixels, width, height, task.output);
}

std::optional<std::string> ThumbService::Core::WritePng(const std::vector<std::uint8_t>& bgra, int width, int height,
                                                        const std::string& output) {
  const auto png = ports_.images.encodePng(bgra.data(), width, height);
  if (!png) return "the picture could not be encoded";
  // Written under a temporary name beside the file and renamed: the
  // application never reads a picture cut short.
  const WriteResult written = ports_.files.writeAtomically(output, *png);
  if (!written) return "the picture was not written: " + written.error;
  return std::nullopt;
}

void ThumbService::Core::DeliverFinished(const std::shared_ptr<Finished>& finished) {
  std::vector<std::unique_ptr<ThumbTask>> tasks;
  {
    std::lock_guard lock(finished->mutex);
    tasks.swap(finished->tasks);
  }
  for (const auto& task : tasks) {
    if (!task->alive.expired()) task->requester->SendTextOnMainThread(LateReply(*task));
  }
}

void ThumbServiceSlot::StartThumbService() {
  if (service_) std::abort();
  service_ = std::make_unique<ThumbService>(ports_, budget_);
}

void ThumbServiceSlot::StopThumbService() {
  if (!service_) std::abort();
  service_.reset();
}

void AddThumbService(ServiceTable& services, ThumbServiceSlot& slot) {
  services.Add("/Thumb.Load", [&slot](const json& request, Window& window, ReplyMembers reply) {
    if (ThumbService* service = slot.Current()) service->Enqueue(window, window.Liveness(), request);
    reply(json::object());
  });
}

}  // namespace gui
