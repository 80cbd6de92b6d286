#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace folivra {

// Writes texts to files on its own thread, in the order they were queued,
// so that the loop thread never waits for the disk. Write errors are
// ignored: what is written is diagnostic output. Diagnostic output tells
// what the user did: the files are the user's alone (read and write for
// the owner only), also those an earlier run left open to others, and a
// link at a file's name is never followed.
class BackgroundFileWriter {
 public:
  BackgroundFileWriter();
  // Finishes the queued writes first.
  ~BackgroundFileWriter();
  BackgroundFileWriter(const BackgroundFileWriter&) = delete;
  BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

  // Replaces the file's contents with `text`, or appends `text` to it.
  void write(std::filesystem::path path, std::string text, bool append);
  // Blocks until every queued write is done (for tests and shutdown).
  void waitUntilIdle();

 private:
  struct Job {
    std::filesystem::path path;
    std::string text;
    bool append;
  };

  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace folivra
