#include "base/src/background_file_writer.h"

#include <fstream>

namespace folivra {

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
    std::ofstream file(job.path, job.append ? std::ios::app : std::ios::trunc);
    file << job.text;
    file.flush();
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

}  // namespace folivra
