#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <memory>
#include <string>

namespace test_x {

// A private X server (Xvfb, 1600 by 1000 pixels) for the few tests that need
// a real one: the desktop's clipboard shared between programs, say. It takes
// a free display number of its own, so tests running at once never meet.
class XServer {
 public:
  // Null, with `why` set, when none can start (no Xvfb installed, say).
  static std::unique_ptr<XServer> start(std::string* why);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }

 private:
  XServer(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  pid_t pid_;
  std::string display_;
};

// Tests of this fixture run with `xServer` started, or are skipped saying
// why none could start.
class XServerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  std::unique_ptr<XServer> xServer;
};

}  // namespace test_x
