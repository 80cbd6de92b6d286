/*
 * Checks that posted tasks run on the thread that set the dispatcher up, in the order they fall
 * due. The fixture puts the dispatcher on a virtual event loop whose time a test moves by hand, so
 * delays are checked without waiting for them. Once Init has been called, a posted task stays
 * pending until the test gives the loop control. The last test repeats the hand-over from a worker
 * on Qt's event loop in real time.
 */
#include "host/core/main_thread_dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/os/linux/toolkit_event_loop.h"
#include "ui/foundation/qt_event_loop.h"
#include "ui/foundation/virtual_event_loop.h"

namespace gui {
namespace {

using std::chrono_literals::operator""ms;

class MainThreadDispatcherTest : public ::testing::Test {
 protected:
  // Each of these three is built before what uses it and destroyed after it, so the order of
  // declaration matters.
  ui::VirtualEventLoop virtualLoop;
  ToolkitEventLoop loop{virtualLoop};
  MainThreadDispatcher dispatcher;
  std::vector<std::string> ran;
};

TEST_F(MainThreadDispatcherTest, BeforeInitTasksRunAtOnceAndNoThreadIsMain) {
  // Without a loop there is nothing to wait on, so the delay of 250 is dropped and the task runs
  // inside Post.
  dispatcher.Post([this] { ran.push_back("now"); }, 250);
  EXPECT_EQ(ran, std::vector<std::string>{"now"});
  EXPECT_FALSE(dispatcher.IsMainThread());
  dispatcher.Post({});
}

TEST_F(MainThreadDispatcherTest, TasksRunInDueOrderEachOnce) {
  dispatcher.Init(loop);
  dispatcher.Post([this] { ran.push_back("250"); }, 250);
  dispatcher.Post([this] { ran.push_back("first"); }, 0);
  dispatcher.Post([this] { ran.push_back("100"); }, 100);
  // A negative delay counts as none: the task runs after "first", which was posted earlier and is
  // due at once too.
  dispatcher.Post([this] { ran.push_back("second"); }, -5);
  EXPECT_TRUE(ran.empty()) << "a task never runs inside Post";

  virtualLoop.runUntilIdle();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  virtualLoop.advance(249ms);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "100"}));
  virtualLoop.advance(1ms);
  // A task that ran twice would show up in this long stretch.
  virtualLoop.advance(10000ms);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "100", "250"}));
  EXPECT_EQ(virtualLoop.pendingTaskCount(), 0u);
}

TEST_F(MainThreadDispatcherTest, ATaskPostedByATaskRunsAfterIt) {
  dispatcher.Init(loop);
  dispatcher.Post([this] {
    dispatcher.Post([this] { ran.push_back("inner"); });
    ran.push_back("outer");
  });
  virtualLoop.runUntilIdle();
  EXPECT_EQ(ran, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(MainThreadDispatcherTest, WorkersHandTheirTasksToTheMainThread) {
  dispatcher.Init(loop);
  EXPECT_TRUE(dispatcher.IsMainThread());
  bool workerIsMain = true;
  bool ranOnMain = false;
  std::thread worker([&] {
    workerIsMain = dispatcher.IsMainThread();
    dispatcher.Post([&] { ranOnMain = dispatcher.IsMainThread(); });
  });
  worker.join();
  EXPECT_FALSE(workerIsMain);
  EXPECT_FALSE(ranOnMain) << "nothing runs until the loop is back in control";
  virtualLoop.runUntilIdle();
  EXPECT_TRUE(ranOnMain);
}

TEST(QtMainThreadDispatcher, RunsWorkerTasksOnTheQtThread) {
  ui::QtEventLoop qtLoop;
  ToolkitEventLoop loop(qtLoop);
  MainThreadDispatcher dispatcher;
  dispatcher.Init(loop);

  std::vector<std::string> ran;
  dispatcher.Post([&] { ran.push_back("main task"); });
  EXPECT_TRUE(ran.empty());
  bool workerIsMain = true;
  std::thread worker([&] {
    workerIsMain = dispatcher.IsMainThread();
    dispatcher.Post([&] {
      ran.push_back(dispatcher.IsMainThread() ? "worker task on main" : "worker task elsewhere");
      // run() returns only after quit(), which therefore has to come from a task inside the loop.
      dispatcher.Post([&] { loop.quit(); }, 1);
    });
  });
  worker.join();
  loop.run();

  EXPECT_FALSE(workerIsMain);
  EXPECT_EQ(ran, (std::vector<std::string>{"main task", "worker task on main"}));
}

}  // namespace
}  // namespace gui
