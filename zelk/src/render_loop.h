#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>
#include <thread>

#include "render_request.h"
#include "zelk.h"

namespace zelk {

class HostLink;
class PageRenderer;
class PdfFile;
class TileCache;

// A document connection's render thread. It renders one frame at a time
// and delivers it to the host; while it works, and until the host's main
// thread has taken the previous frame, only the newest request waits
// (intermediate states are skipped), and a render that a newer request
// makes useless (another zoom or theme) is aborted. A request in request
// order (testing) is rendered after every earlier one, in order.
class RenderLoop {
 public:
  RenderLoop(std::shared_ptr<PdfFile> file, std::shared_ptr<HostLink> host);
  ~RenderLoop();  // stop()
  RenderLoop(const RenderLoop&) = delete;
  RenderLoop& operator=(const RenderLoop&) = delete;

  void request(RenderRequest request, bool inRequestOrder);
  // The tab went to the back: the running and queued renders are dropped,
  // and the cached tiles and recorded pages freed soon.
  void enterBackground();
  // The page's content changed: its recording and tiles are dropped before
  // the next render, so no frame after it shows the old content.
  void invalidatePage(int64_t pageId);
  // The geometry of the latest frame handed to the host: where the
  // application's pointer positions are measured from. None before the first.
  std::optional<FrameGeometry> deliveredGeometry();
  // Aborts the running render and waits for the thread. No frame follows.
  void stop();

 private:
  void run();
  // Null when aborted.
  std::unique_ptr<ZELKFrame> compose(const RenderRequest& request);
  bool makesObsolete(const RenderRequest& newer) const;

  std::shared_ptr<HostLink> host_;
  std::unique_ptr<PageRenderer> renderer_;
  std::unique_ptr<TileCache> cache_;  // render thread only

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<RenderRequest> pending_;
  std::optional<RenderRequest> rendering_;  // geometry and theme of the running render
  bool dropCache_ = false;
  std::vector<int64_t> changedPages_;
  std::optional<FrameGeometry> delivered_;
  // Open while no delivered frame waits for the main thread. Shared with
  // the frame's hand-over, which may outlive the loop.
  struct FrameGate;
  std::shared_ptr<FrameGate> gate_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zelk
