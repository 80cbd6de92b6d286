#include "pdf/src/thumb.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/src/channel.h"
#include "base/src/logger.h"
#include "base/src/path_util.h"
#include "base/src/stack_trace.h"
#include "pdf/src/channel.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/page.h"
#include "window.h"

namespace folivra {

using nlohmann::json;

namespace {

constexpr const char* kThumbTag = "ThumbService";
// How far the dark rendering keeps its colours from pure black.
constexpr double kDarkExclusionValue = 0.16;
// After a written file could not be looked at, the next attempt goes into a new file.
constexpr auto kOutputRetryDelay = std::chrono::milliseconds(300);

std::unique_ptr<ThumbService>& theService() {
  static std::unique_ptr<ThumbService> service;
  return service;
}

double devicePixelRatio() {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  return window ? window->devicePixelRatio() : 1.0;
}

std::string sizeText(ui::Size size) {
  return std::to_string(static_cast<int>(size.width)) + "x" + std::to_string(static_cast<int>(size.height));
}

// A renderer may answer success without having written anything (the host
// skips a page that is not there), and the reserved name is an empty file:
// only a file with contents is a picture. Errors other than a missing file
// are thrown.
bool hasWrittenFile(const std::string& path) {
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!error) return size > 0;
  if (error == std::errc::no_such_file_or_directory) return false;
  throw std::filesystem::filesystem_error("thumbnail file", path, error);
}

// A file no thumbnail will show; the run's pictures go at its end anyway.
void discardFile(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

// --- ThumbData ---

ThumbData::ThumbData(bool isDark, int pageIndex, URI uri, std::string fileVersion)
    : uri_(std::move(uri)),
      pageIndex_(pageIndex),
      fileVersion_(std::move(fileVersion)),
      size_(kThumbWidth, kThumbHeight),
      isDark_(isDark),
      secret_(!uri_.password.empty()) {
  takeFreshOutput();
}

ThumbData::ThumbData(RAM, bool isDark, const PDFPage& page, ui::Size size)
    : onEngine_(true),
      uri_(URI::empty()),
      pageIndex_(page.index()),
      size_(size),
      isDark_(isDark),
      secret_(!page.document().uri().password.empty()) {
  if (PDFChannel* channel = page.document().editor().channel()) {
    engineChannel_ = channel;
    engineChannelAlive_ = channel->lifetimeToken();
  }
  takeFreshOutput();
}

std::shared_ptr<ThumbData> ThumbData::blank(bool isDark) {
  auto thumb = std::make_shared<ThumbData>(isDark, -1, URI::empty());
  thumb->output_.clear();
  return thumb;
}

void ThumbData::takeFreshOutput() {
  if (pageIndex_ < 0) return;
  // A load under way still writes the old file; it goes when that load ends.
  if (!inProgress_ && !output_.empty() && output_ != image_) discardFile(output_);
  // None for a protected document's page when only a disk could hold it:
  // such a thumbnail stays empty.
  output_ = generatePicturePath(secret_).value_or("");
}

void ThumbData::setIsDark(bool isDark) {
  if (isDark == isDark_) return;
  isDark_ = isDark;
  // A blank has nothing to render in either brightness.
  if (pageIndex_ < 0) return;
  takeFreshOutput();
  ui::unawaited(load(shared_from_this()), "thumbnail load");
}

bool ThumbData::pending() const {
  ThumbService* service = ThumbService::instanceOrNull();
  return pageIndex_ >= 0 && service && service->isQueued(*this);
}

bool ThumbData::loading() const {
  ThumbService* service = ThumbService::instanceOrNull();
  return pageIndex_ >= 0 && service && service->isLoading(*this);
}

std::string ThumbData::toString() const {
  return "#" + std::to_string(pageIndex_) + "/G" + std::to_string(generation_) + " " + uri_.url;
}

Channel* ThumbData::channel() const {
  if (onEngine_) return engineChannelAlive_.expired() ? nullptr : engineChannel_;
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  return window ? &window->channel() : nullptr;
}

json ThumbData::loadRequest() const {
  double ratio = devicePixelRatio();
  return json{{"_name", "/Thumb.Load"},
              {"url", uri_.url},
              {"password", uri_.password},
              {"pageIndex", pageIndex_},
              {"width", static_cast<int>(size_.width * ratio)},
              {"height", static_cast<int>(size_.height * ratio)},
              {"output", output_},
              {"isDark", isDark_},
              {"darkExclusionValue", kDarkExclusionValue}};
}

ui::Future<void> ThumbData::load(std::shared_ptr<ThumbData> self) {
  if (self->inProgress_ || self->pageIndex_ < 0) co_return;
  self->inProgress_ = true;
  std::string requested = self->output_;
  NativeMessagePtr reply = NativeMessage::empty();
  Channel* channel = self->output_.empty() ? nullptr : self->channel();
  if (channel) {
    // A file that does not open (moved, deleted, damaged) is an expected
    // failure: one line below, not the channel's report of it.
    ui::Future<NativeMessagePtr> posted = channel->post(self->loadRequest(), {.reportFailure = false});
    reply = co_await posted;
  }
  // Only an explicit success counts: a dropped request or a renderer that
  // leaves "_success" out has not promised a file.
  bool current = self->output_ == requested;
  if ((*reply)["_success"] == true) {
    // A file of the brightness left meanwhile is not shown; the current one
    // is rendered below.
    if (current) self->acceptOutput(requested);
  } else {
    const json& error = (*reply)["_error"];
    const std::string line = "Load thumbnail " + self->toString() +
                             " failed with: " + (error.is_string() ? error.get<std::string>() : "unknown error");
    // A request dropped with its channel (the window closing) is no failure,
    // nor a document of the history that is gone.
    if (reply->isEmpty() || (*reply)["_notFound"] == true) {
      Logger::debug(line, kThumbTag);
    } else {
      Logger::warn(line, kThumbTag);
    }
  }
  // Rendered for a brightness left meanwhile: never shown.
  if (!current) discardFile(requested);
  if (ThumbService* service = ThumbService::instanceOrNull()) service->thumbDidFinishLoading(*self);
  self->inProgress_ = false;
  self->notifyListeners();
  // The dark flag changed while the load ran: its own load was refused then.
  if (!current) ui::unawaited(load(self), "thumbnail load");
}

void ThumbData::acceptOutput(const std::string& written) {
  try {
    if (hasWrittenFile(written)) {
      // The picture it replaces is shown no more.
      if (image_ && *image_ != written) discardFile(*image_);
      image_ = written;
    } else {
      Logger::debug("Load thumbnail failed with: no file at " + written, kThumbTag);
    }
  } catch (const std::exception& error) {
    Logger::captureException(error, currentStackTrace());
    std::weak_ptr<ThumbData> weak = weak_from_this();
    retry_ = ui::Timer(kOutputRetryDelay, [weak] {
      std::shared_ptr<ThumbData> self = weak.lock();
      if (!self) return;
      self->takeFreshOutput();
      ui::unawaited(load(self), "thumbnail load");
    });
  }
}

// --- ThumbService ---

ThumbService& ThumbService::instance() {
  auto& service = theService();
  if (!service) service = std::make_unique<ThumbService>();
  return *service;
}

ThumbService* ThumbService::instanceOrNull() { return theService().get(); }

void ThumbService::resetForTesting() { theService().reset(); }

ThumbService::~ThumbService() = default;

std::string ThumbService::fileKey(const URI& uri, int pageIndex) {
  return uri.url + "#" + std::to_string(pageIndex) + ":" + sizeText({kThumbWidth, kThumbHeight});
}

std::string ThumbService::ramKey(std::int64_t documentId, std::int64_t pageId, int thumbVersion,
                                 ui::Size size) {
  return std::to_string(documentId) + "/" + std::to_string(pageId) + "/" + std::to_string(thumbVersion) +
         ":" + sizeText(size);
}

std::string ThumbService::fileVersion(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return "";
  const auto nanoseconds =
      static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + static_cast<long long>(info.st_mtim.tv_nsec);
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
         std::to_string(nanoseconds);
}

std::shared_ptr<ThumbData> ThumbService::get(bool isDark, const URI& uri, int pageIndex, bool loadNow) {
  std::string version = fileVersion(uri.url);
  std::shared_ptr<ThumbData>& thumb = cache_[fileKey(uri, pageIndex)];
  // Without a picture and made with another password (a protected file
  // asked for before its password was known), it would never render. One
  // asked for without a password (a recent file's cover) takes what there
  // is: it cannot render a protected page itself.
  const bool locked = thumb && !uri.password.empty() && !thumb->loaded() && !thumb->inProgress() &&
                      thumb->uri().password != uri.password;
  if (thumb && (thumb->fileVersion() != version || locked)) {
    // Another file now, or the same one saved since: its picture would show
    // a page that is no longer there. A load under way finishes unseen, and
    // its place in the queue is skipped. The new one waits, like any other,
    // for a view that shows it to ask: one that only holds it (a long
    // document's organizer holds every page) must not render it.
    queued_.erase(thumb.get());
    thumb = nullptr;
  }
  if (!thumb) thumb = std::make_shared<ThumbData>(isDark, pageIndex, uri, std::move(version));
  std::shared_ptr<ThumbData> result = thumb;
  if (loadNow) request({result});
  return result;
}

std::shared_ptr<ThumbData> ThumbService::getRAM(bool isDark, const PDFPage& page) {
  const ui::Rect& rect = page.rect();
  ui::Size size = rect.width() > rect.height() ? ui::Size(kThumbHeight, kThumbWidth) : ui::Size(kThumbWidth, kThumbHeight);
  std::shared_ptr<ThumbData>& thumb =
      cache_[ramKey(page.document().documentId(), page.pageId(), page.thumbVersion(), size)];
  if (thumb) return thumb;
  thumb = std::shared_ptr<ThumbData>(new ThumbData(ThumbData::RAM{}, isDark, page, size));
  return thumb;
}

bool ThumbService::isQueued(const ThumbData& thumb) const { return queued_.contains(&thumb); }

bool ThumbService::isLoading(const ThumbData& thumb) const {
  return std::any_of(loading_.begin(), loading_.end(), [&](const auto& running) { return running.get() == &thumb; });
}

// A request costs the same however long the queue is: the batch is ordered
// on its own and goes on top, and a thumbnail asked for again leaves its
// earlier place behind, skipped when the queue reaches it.
void ThumbService::request(const std::vector<std::shared_ptr<ThumbData>>& thumbnails) {
  std::vector<QueuedThumb> batch;
  for (const std::shared_ptr<ThumbData>& thumb : thumbnails) {
    if (!thumb || thumb->pageIndex() < 0 || thumb->loaded() || thumb->inProgress() || isLoading(*thumb)) continue;
    queued_.insert(thumb.get());
    thumb->generation_ = generation_;
    batch.push_back({thumb, generation_});
  }
  // In the batch, the lowest page at the back, served first.
  std::stable_sort(batch.begin(), batch.end(),
                   [](const QueuedThumb& a, const QueuedThumb& b) { return a.thumb->pageIndex() > b.thumb->pageIndex(); });
  queue_.insert(queue_.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
  ++generation_;
  performLoadRequests();
}

void ThumbService::performLoadRequests() {
  // The newest batch at the back.
  while (!queue_.empty() && loading_.size() < kMaxLoads) {
    QueuedThumb next = std::move(queue_.back());
    queue_.pop_back();
    // A place left behind by a later request of the same thumbnail.
    if (next.generation != next.thumb->generation() || !queued_.contains(next.thumb.get())) continue;
    queued_.erase(next.thumb.get());
    // Loaded or loading meanwhile by its own way (a brightness change):
    // another render would only repeat that work.
    if (next.thumb->loaded() || next.thumb->inProgress()) continue;
    loading_.push_back(next.thumb);
    ui::unawaited(ThumbData::load(next.thumb), "thumbnail load");
  }
  if (queued_.empty()) queue_.clear();
  // A finished load frees its slot without running the queue; the next run
  // comes from here.
  if (!queued_.empty() && !retryTimer_.isActive()) {
    retryTimer_ = ui::Timer(kRetryDelay, [this] { performLoadRequests(); });
  }
}

void ThumbService::thumbDidFinishLoading(const ThumbData& thumb) {
  std::erase_if(loading_, [&](const auto& running) { return running.get() == &thumb; });
}

}  // namespace folivra
