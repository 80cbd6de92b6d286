#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "pdf/src/uri.h"
#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"
#include "ui/foundation/timer.h"
#include "ui/painting/geometry.h"

namespace folivra {

class Channel;
class PDFPage;
class ThumbService;

// Every thumbnail has the shape of a US Letter sheet 200 wide; a RAM
// thumbnail of a landscape page lies on its side.
inline constexpr double kThumbWidth = 200;
inline constexpr double kThumbHeight = 200 * 11 / 8.5;

// One page thumbnail: what to render, the PNG file it goes to and whether
// the picture is there. Listeners hear each finished load, failed or not.
// Made and kept by the thumbnail service. Loop thread only.
class ThumbData : public ui::ChangeNotifier, public std::enable_shared_from_this<ThumbData> {
 public:
  // A page of a file as stored, rendered by the host into a fresh file. It
  // loads only through the service's queue or a change of the dark flag.
  // `fileVersion` tells which contents of the file it shows.
  ThumbData(bool isDark, int pageIndex, URI uri, std::string fileVersion = {});
  // The placeholder of a page that does not exist yet: loaded from the
  // start, never rendered.
  static std::shared_ptr<ThumbData> blank(bool isDark);

  const URI& uri() const { return uri_; }
  int pageIndex() const { return pageIndex_; }
  // The stored file's identity and version when the thumbnail was made;
  // "" when the file could not be looked at.
  const std::string& fileVersion() const { return fileVersion_; }
  const std::string& output() const { return output_; }
  ui::Size size() const { return size_; }
  int generation() const { return generation_; }
  bool inProgress() const { return inProgress_; }

  bool isDark() const { return isDark_; }
  // A new value renders the thumbnail again, into a new file, at once.
  void setIsDark(bool isDark);

  // The rendered PNG file, read when drawn; none until a load wrote it.
  const std::optional<std::string>& image() const { return image_; }

  // Waiting in the service's queue.
  bool pending() const;
  // Among the service's loads under way.
  bool loading() const;
  // A blank, or a picture is there.
  bool loaded() const { return pageIndex_ < 0 || image_.has_value(); }

  // "#3/G2 /docs/a.pdf"; the password is left out.
  std::string toString() const;

 private:
  friend class ThumbService;
  struct RAM {};
  // A page of an open document as edited, rendered by the engine on the
  // document's connection.
  ThumbData(RAM, bool isDark, const PDFPage& page, ui::Size size);

  // Renders into the current output file; a second call while one runs
  // returns at once.
  static ui::Future<void> load(std::shared_ptr<ThumbData> self);
  Channel* channel() const;
  nlohmann::json loadRequest() const;
  void takeFreshOutput();
  // Takes the written file, or retries into a fresh file shortly when the
  // file could not be looked at.
  void acceptOutput(const std::string& written);

  // Rendered by the engine on the document's channel, else by the host on
  // the window channel. The token expires with the engine channel.
  bool onEngine_ = false;
  Channel* engineChannel_ = nullptr;
  std::weak_ptr<const void> engineChannelAlive_;
  URI uri_;
  int pageIndex_;
  std::string fileVersion_;
  std::string output_;
  ui::Size size_;
  int generation_ = 0;
  bool isDark_;
  // A page of a password-protected document: its picture is never written
  // to a disk.
  bool secret_ = false;
  std::optional<std::string> image_;
  bool inProgress_ = false;
  ui::Timer retry_;
};

// The process's page thumbnails: one cache that keeps every thumbnail made
// for the whole run, and a load queue that serves the newest request first,
// top page first, five loads at a time. Loop thread only.
class ThumbService {
 public:
  static constexpr std::size_t kMaxLoads = 5;
  static constexpr auto kRetryDelay = std::chrono::milliseconds(200);

  static ThumbService& instance();
  // Null before the first use and after a reset.
  static ThumbService* instanceOrNull();
  static void resetForTesting();

  ThumbService() = default;
  ~ThumbService();
  ThumbService(const ThumbService&) = delete;
  ThumbService& operator=(const ThumbService&) = delete;

  // The file thumbnail of that page of the file as it is stored now, made
  // when absent; with loadNow it is requested too. The file's identity and
  // version (device, inode, size and modification time: a save writes a
  // new file) decide whether the cached one still shows it; one of older
  // contents is dropped from the cache and the queue and replaced by one
  // that waits for a request: after a save, the views ask again for the
  // thumbnails they show.
  std::shared_ptr<ThumbData> get(bool isDark, const URI& uri, int pageIndex, bool loadNow = false);
  // The thumbnail of an open page as edited, made when absent. Like a file
  // thumbnail it renders only once requested, so that a view holding every
  // page of a long document renders only those it shows.
  std::shared_ptr<ThumbData> getRAM(bool isDark, const PDFPage& page);
  // Queues a batch ahead of the earlier ones and runs the queue.
  void request(const std::vector<std::shared_ptr<ThumbData>>& thumbnails);

  // How many thumbnails wait in the queue.
  std::size_t queuedCount() const { return queued_.size(); }
  const std::vector<std::shared_ptr<ThumbData>>& loadingList() const { return loading_; }
  int generation() const { return generation_; }
  std::size_t cacheSize() const { return cache_.size(); }

  // "/docs/a.pdf#3:200x258".
  static std::string fileKey(const URI& uri, int pageIndex);
  // "2049:1234:5210:1700000000123456789" (device, inode, size, modification
  // time in nanoseconds); "" when the file cannot be looked at. One look
  // at the file's metadata.
  static std::string fileVersion(const std::string& path);
  // "5/17/2:258x200": page ids are unique only within a document, so the
  // engine's document id (never reused in the process) comes first.
  static std::string ramKey(std::int64_t documentId, std::int64_t pageId, int thumbVersion, ui::Size size);

 private:
  friend class ThumbData;
  void performLoadRequests();
  void thumbDidFinishLoading(const ThumbData& thumb);
  bool isQueued(const ThumbData& thumb) const;
  bool isLoading(const ThumbData& thumb) const;

  // Only a file thumbnail of older contents is dropped; its picture stays
  // in place for whoever still shows it.
  std::map<std::string, std::shared_ptr<ThumbData>> cache_;
  // A place in the queue, valid while the thumbnail's generation is the
  // one it was queued with.
  struct QueuedThumb {
    std::shared_ptr<ThumbData> thumb;
    int generation;
  };
  // Next at the back; holds places left behind too.
  std::vector<QueuedThumb> queue_;
  // What waits in the queue.
  std::unordered_set<const ThumbData*> queued_;
  std::vector<std::shared_ptr<ThumbData>> loading_;
  int generation_ = 0;
  ui::Timer retryTimer_;
};

// The process's thumbnail service, made on first use.
inline ThumbService& thumbService() { return ThumbService::instance(); }

}  // namespace folivra
