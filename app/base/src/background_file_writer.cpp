/*
 * Takes file writes off the callers' hands through a queue guarded by one mutex. write() appends a
 * job and wakes run(), which takes jobs from the front and does the disk work with the mutex
 * released, so callers can queue more meanwhile. busy_ stands for the job that has left the queue
 * but is not yet on disk, which is why waitUntilIdle() tests it besides the empty queue.
 */
#include "base/src/background_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace folivra {
namespace {

void writeDiagnosticFile(const std::filesystem::path& path, const std::string& text, bool append) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0600);
  if (fd < 0) return;
  // The mode passed to open() counts only when the file is created, so an existing file gets its
  // permissions narrowed here, before any text goes in. If that fails, no text is written.
  if (::fchmod(fd, 0600) == 0) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      const ssize_t written = ::write(fd, data, left);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;
      data += written;
      left -= static_cast<std::size_t>(written);
    }
  }
  ::close(fd);
}

}  // namespace

BackgroundFileWriter::BackgroundFileWriter() : thread_([this] { run(); }) {}

BackgroundFileWriter::~BackgroundFileWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void BackgroundFileWriter::write(std::filesystem::path path, std::string text, bool append) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(path), std::move(text), append});
  }
  wake_.notify_one();
}

void BackgroundFileWriter::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void BackgroundFileWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and everything is written
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    writeDiagnosticFile(job.path, job.text, job.append);
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

}  // namespace folivra
