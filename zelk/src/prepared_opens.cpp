#include "prepared_opens.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "guarded.h"
#include "idle_trim.h"
#include "pdf_file.h"

namespace zelk {
namespace {

// Long enough for a loaded machine to build the first window; a file the
// application never asks for is not held for the whole run.
constexpr auto kUnclaimedLifetime = std::chrono::seconds(30);

// What tells a file replaced or rewritten since it was prepared.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return std::nullopt;
  return FileIdentity{facts.st_dev, facts.st_ino, facts.st_size, facts.st_mtim};
}

// Opens the file and reads every page's size once, so that MuPDF holds the
// page tree's objects when the connection reads them again. A file that
// needs a password is only opened.
std::shared_ptr<PdfFile> openAndReadPages(const std::string& path) {
  OpenError error;
  std::shared_ptr<PdfFile> file = PdfFile::open(path, error);
  if (!file) return nullptr;
  auto lock = file->lock();
  if (file->needsPassword()) return file;
  const int pages = file->pageCount();
  file->holdPageMap();
  for (int i = 0; i < pages; ++i) {
    if (!file->paperPoints(i)) break;
  }
  file->releasePageMap();
  return file;
}

}  // namespace

struct PreparedOpens::Entry {
  std::string path;
  std::optional<FileIdentity> identity;
  std::shared_ptr<PdfFile> file;
  bool done = false;
};

struct PreparedOpens::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::shared_ptr<Entry>> entries;

  bool holds(const std::shared_ptr<Entry>& entry) const {
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
  }
};

PreparedOpens& PreparedOpens::instance() {
  static PreparedOpens opens;
  return opens;
}

PreparedOpens::State& PreparedOpens::state() {
  // Never destroyed: a preparation may still end while the process exits.
  static auto* state = new State();
  return *state;
}

void PreparedOpens::prepare(const std::string& path) {
  if (path.empty()) return;
  State& s = state();
  std::lock_guard lock(s.mutex);
  for (const auto& entry : s.entries) {
    if (entry->path == path) return;
  }
  auto entry = std::make_shared<Entry>();
  entry->path = path;
  s.entries.push_back(entry);
  std::thread(&PreparedOpens::run, std::move(entry)).detach();
}

void PreparedOpens::run(std::shared_ptr<Entry> entry) {
  // Taken before opening: a file changed while it is read counts as changed.
  std::optional<FileIdentity> identity = identityOf(entry->path);
  std::shared_ptr<PdfFile> file;
  if (identity) runGuarded("preparing a document", [&] { file = openAndReadPages(entry->path); });
  noteEngineWork();
  State& s = state();
  std::unique_lock lock(s.mutex);
  entry->identity = identity;
  entry->file = std::move(file);
  entry->done = true;
  s.changed.notify_all();
  s.changed.wait_for(lock, kUnclaimedLifetime, [&] { return !s.holds(entry); });
  std::erase(s.entries, entry);
  // The file, if nobody took it, closes here: outside the lock.
  std::shared_ptr<PdfFile> unclaimed = std::move(entry->file);
  lock.unlock();
}

std::shared_ptr<PdfFile> PreparedOpens::take(const std::string& path) {
  State& s = state();
  std::unique_lock lock(s.mutex);
  auto found = std::find_if(s.entries.begin(), s.entries.end(),
                            [&](const std::shared_ptr<Entry>& entry) { return entry->path == path; });
  if (found == s.entries.end()) return nullptr;
  std::shared_ptr<Entry> entry = *found;
  s.changed.wait(lock, [&] { return entry->done || !s.holds(entry); });
  if (!s.holds(entry)) return nullptr;
  std::erase(s.entries, entry);
  std::shared_ptr<PdfFile> file = std::move(entry->file);
  std::optional<FileIdentity> identity = entry->identity;
  s.changed.notify_all();
  lock.unlock();
  if (!file || !identity || identityOf(path) != identity) return nullptr;
  return file;
}

void PreparedOpens::clear() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.entries.clear();
  s.changed.notify_all();
}

}  // namespace zelk
