/*
 * Follows channel messages into the trace files on disk: whether they are recorded, in which file,
 * with what permissions and with which texts masked. Messages travel over a messenger pair between
 * channels and a fake host or engine, driven by a virtual loop. Flushing takes two steps,
 * advancing the clock and then waiting for the writes, before a file can be read. The trace is one
 * shared instance that accepts a single decision per run, so the fixture resets it before and
 * after each test.
 */
#include "base/src/message_trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "base/src/channel.h"
#include "base/src/path_util.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_host.h"
#include "tests/support/scratch_folder.h"
#include "ui/foundation/virtual_event_loop.h"

namespace folivra {
namespace {

using nlohmann::json;
using std::chrono::seconds;

class MessageTraceTest : public ::testing::Test {
 protected:
  // The variable has to point at the scratch folder before the directories are reset and created,
  // or the trace would land in the real runtime folder.
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", scratch.path().c_str(), 1);
    resetGlobalDirectoriesForTesting();
    ensureGlobalDirectories();
    MessageTrace::resetForTesting();
  }
  void TearDown() override {
    MessageTrace::resetForTesting();
    resetGlobalDirectoriesForTesting();
  }

  // Lets the flush timer fire and the writes finish.
  std::string traceAfterFlush(const std::string& fileName) {
    // The clock is virtual, so this second costs no real time. Reading before waitForWrites
    // returns could find the file old or half written.
    loop.advance(seconds(1));
    MessageTrace::instance().waitForWrites();
    return testing::readTextFile(MessageTrace::instance().folder() / fileName);
  }

  // Declaration order matters: the host and the channel each take an end of the messenger pair, so
  // the pair must be built before them and destroyed after them.
  testing::ScratchFolder scratch;
  ui::VirtualEventLoop loop;
  ui::MessengerPair messengers;
  testing::FakeHost host{messengers.host()};
  WindowChannel channel{messengers.application()};
};

TEST_F(MessageTraceTest, RecordsNothingUnlessDecidedOn) {
  MessageTrace::instance().decide(false);
  MessageTrace::instance().decide(true);  // too late: decided once per run
  channel.send(json{{"_name", "/Config.Load"}});
  // Twice the time traceAfterFlush allows, so a missing folder can't be put down to a flush still
  // to come.
  loop.advance(seconds(2));
  EXPECT_FALSE(MessageTrace::instance().isEnabled());
  EXPECT_FALSE(std::filesystem::exists(temporaryFolder() / "messages"));
}

TEST_F(MessageTraceTest, WritesEachChannelsTrafficReplacingThenAppending) {
  // As an earlier run left them, open to others.
  std::filesystem::create_directory(temporaryFolder() / "messages");
  std::filesystem::permissions(temporaryFolder() / "messages", std::filesystem::perms(0755));
  MessageTrace::instance().decide(true);
  std::filesystem::path file = MessageTrace::instance().folder() / "window.log";
  // Old text and looser permissions are planted on purpose: the first flush of a run must replace
  // the text and tighten both folder and file.
  std::ofstream(file) << "from the previous run\n";
  std::filesystem::permissions(file, std::filesystem::perms(0644));

  host.reply("/Config.Load", json{{"values", json::object()}});
  channel.send(json{{"_name", "/Config.Load"}, {"name", "prefs"}});
  host.send(json{{"_name", "/Window.OnResized"}, {"maximized", false}});
  std::string first = traceAfterFlush("window.log");
  EXPECT_EQ(first.find("previous run"), std::string::npos);
  // The channel adds "_id" itself, starting at 1. The keys come out sorted because nlohmann::json
  // keeps objects in key order, not in the order written above.
  EXPECT_TRUE(first.starts_with("[SEND]\t{\"_id\":1,\"_name\":\"/Config.Load\",\"name\":\"prefs\"}\n")) << first;
  EXPECT_NE(first.find("[RECV]\t{\"_name\":\"/Window.OnResized\",\"maximized\":false}\n"), std::string::npos);
  EXPECT_NE(first.find("[SEND/RESP] {\"values\":{}}\n"), std::string::npos);
  // The trace tells what the user did: the folder and its files are the user's alone.
  EXPECT_EQ(std::filesystem::status(MessageTrace::instance().folder()).permissions(), std::filesystem::perms(0700));
  EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0600));

  host.send(json{{"_name", "/Window.OnEnterFullScreen"}});
  std::string second = traceAfterFlush("window.log");
  // Within one run a later flush appends, so the earlier text must survive as an exact prefix.
  EXPECT_TRUE(second.starts_with(first));
  EXPECT_TRUE(second.ends_with("[RECV]\t{\"_name\":\"/Window.OnEnterFullScreen\"}\n")) << second;
}

TEST_F(MessageTraceTest, MasksPasswordsAndNamesEngineChannelFilesSafely) {
  MessageTrace::instance().decide(true);
  testing::FakeEngine engine(messengers.host(), 4);
  // Used as a path, this tag would climb out of a folder. Both slashes become underscores, giving
  // "doc_.._4.log".
  Channel engineChannel(messengers.application(), engine.channelName(), "doc/../4");
  engineChannel.send(json{{"_name", "getPasswordComplete"}, {"password", "hunter2"}});
  // Form text, which may be a password: pasted into a field, copied out of one.
  engineChannel.send(json{{"_name", "/Form.Paste"}, {"text", "hunter2"}});
  ui::Future<NativeMessagePtr> copied = engineChannel.post(json{{"_name", "/Form.Copy"}});
  loop.runUntilIdle();
  // The reply must name the request it answers, so the id the channel assigned is read from what
  // the engine received and sent back in "_to".
  const json copy = engine.receivedNamed("/Form.Copy").at(0);
  engine.send(json{{"_name", "RE:/Form.Copy"}, {"_to", copy["_id"]}, {"text", "hunter2"}});
  loop.runUntilIdle();
  ASSERT_TRUE(copied.isCompleted());
  // Here the password sits inside a string that itself holds JSON, so masking top-level keys alone
  // would miss it.
  channel.send(json{{"_name", "/Connection.Create"}, {"params", R"({"url":"a.pdf","password":"hunter2"})"}});
  std::string engineTrace = traceAfterFlush("doc_.._4.log");
  std::string windowTrace = testing::readTextFile(MessageTrace::instance().folder() / "window.log");
  // Finding the message names proves that the traffic was recorded; without that, the checks for
  // the missing password would also pass on an empty file.
  EXPECT_NE(engineTrace.find("getPasswordComplete"), std::string::npos);
  EXPECT_NE(engineTrace.find("RE:/Form.Copy"), std::string::npos);
  EXPECT_NE(windowTrace.find("/Connection.Create"), std::string::npos);
  EXPECT_EQ(engineTrace.find("hunter2"), std::string::npos);
  EXPECT_EQ(windowTrace.find("hunter2"), std::string::npos);
}

TEST(MessageTraceFileName, IsOneSafeComponent) {
  struct Case { const char* tag; const char* name; };
  // Slash, backslash and space each become one underscore, while dots stay. The tag ".." gets an
  // underscore in front, and an empty tag becomes a lone underscore, so neither yields a bare
  // ".log" name or one starting with dots.
  for (auto c : {Case{"window", "window.log"}, Case{"doc3/12", "doc3_12.log"}, Case{"..", "_...log"},
                 Case{"", "_.log"}, Case{"a b\\c", "a_b_c.log"}}) {
    EXPECT_EQ(MessageTrace::traceFileName(c.tag), c.name) << c.tag;
  }
}

}  // namespace
}  // namespace folivra
