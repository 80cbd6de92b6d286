/*
 * Tests the way from a downloaded installer to a running updater. The first two tests cover plain
 * functions: reading version texts, cutting paths and building the updater's command line. The
 * rest drive UpdateHandOff, which gives the update framework its settings in SetUpUpdates; the
 * tests then call runInstaller and requestShutdown from those settings as the framework would, so
 * SetUpUpdates has to run before either is used. Results are read back from the fake files, the
 * recorded processes and the messages sent to the application.
 */
#include <gtest/gtest.h>

#include <thread>

#include "host/core/update_handoff.h"
#include "host/os/fake/recording_process.h"
#include "host/os/fake/recording_updater.h"
#include "window_test_host.h"

namespace gui {
namespace {

using nlohmann::json;

// The version and build literals here, and again in the SetUpUpdates test, must change together
// with the program's version.
TEST(UpdateVersions, AreThreeNumbersAndABuildNumber) {
  EXPECT_EQ(GetVersionText(), "5.1.21");
  EXPECT_EQ(GetBuildVersion(), "50128");

  // A version is three numbers or nothing. Leading zeros go, so "05.01.021" reads 5.1.21, and a
  // part may reach 65535; one bad part, such as 65536, turns the whole text into 0.0.0.
  const std::pair<const char*, const char*> versions[] = {
      {"5.1.21", "5.1.21"}, {"05.01.021", "5.1.21"}, {"65535.0.0", "65535.0.0"}, {"5.1", "0.0.0"},
      {"5.1.21.7", "0.0.0"}, {"5..21", "0.0.0"},     {"5.1.21.", "0.0.0"},       {"v5.1.21", "0.0.0"},
      {"-5.1.21", "0.0.0"},  {"5.1.65536", "0.0.0"}, {"", "0.0.0"},
  };
  for (const auto& [version, text] : versions) EXPECT_EQ(VersionTextOf(version), text) << version;

  // The build counts only after a complete version: "5.1+50128" gives 0. A missing or bad build
  // also gives 0, so the result cannot tell it from a real build 0.
  const std::pair<const char*, const char*> builds[] = {
      {"5.1.21+50128", "50128"}, {"5.1.21+0", "0"},       {"5.1.21", "0"},      {"5.1.21+", "0"},
      {"5.1.21+5x", "0"},        {"5.1.21+70000", "0"},   {"5.1+50128", "0"},   {"+50128", "0"},
  };
  for (const auto& [productVersion, build] : builds)
    EXPECT_EQ(BuildVersionOf(productVersion), build) << productVersion;
}

TEST(UpdatePaths, DirectoryOfAndTheUpdatersArguments) {
  // The last separator of either kind cuts the path, so a/b\c gives a/b. A file in the root gives
  // the same empty text as a bare name.
  const std::pair<const char*, const char*> paths[] = {
      {"/opt/folivra/Folivra", "/opt/folivra"},
      {R"(C:\Program Files\Folivra\Folivra.exe)", R"(C:\Program Files\Folivra)"},
      {R"(a/b\c)", "a/b"},
      {"/Folivra", ""},
      {"Folivra", ""},
      {"", ""},
  };
  for (const auto& [path, folder] : paths) EXPECT_EQ(DirectoryOf(path), folder) << path;

  EXPECT_EQ(UpdaterCopyName(4242), "Folivra-updater-4242");
  // Blanks and quotes stay inside their argument: no shell reads them.
  EXPECT_EQ(UpdaterArguments("/run/h/Folivra-updater-4242", "/home/a b/\"new\".run", "/opt/folivra", 4242),
            (std::vector<std::string>{"/run/h/Folivra-updater-4242", "--apply-update", "/home/a b/\"new\".run",
                                      "/opt/folivra", "4242"}));
}

class UpdateHandOffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.files.files[program] = "updater program";
    host.context.updater = &updater;
  }

  WindowTestHost host;
  RecordingProcess process;
  RecordingUpdater updater;
  WindowManager manager{host.context};
  // Takes the members above it, so it must stay declared after them.
  UpdateHandOff updates{{host.files, process, updater, host.mainThread, manager}};
  const std::string folder = host.files.privateTemporaryDirectory;
  const std::string program = host.files.executableDirectory + "/folivra_updater";
  const std::string copy = folder + "/Folivra-updater-4242";
};

TEST_F(UpdateHandOffTest, SetUpRemovesOnlyOurLeftoverCopies) {
  // Near misses: no number, something after the number, no digits, another file of the folder, and
  // a fitting name in a different folder. Removal needs the right folder and nothing but digits
  // after the prefix.
  const std::vector<std::string> kept = {
      folder + "/Folivra-updater-", folder + "/Folivra-updater-17.log", folder + "/Folivra-updater-x",
      folder + "/folivra-clip-17-0.pdf", "/tmp/Folivra-updater-17",
  };
  for (const std::string& path : kept) host.files.files[path] = "";
  host.files.files[folder + "/Folivra-updater-17"] = "";
  host.files.files[folder + "/Folivra-updater-4194303"] = "";

  updates.SetUpUpdates();
  for (const std::string& path : kept) EXPECT_TRUE(host.files.exists(path)) << path;
  EXPECT_FALSE(host.files.exists(folder + "/Folivra-updater-17"));
  EXPECT_FALSE(host.files.exists(folder + "/Folivra-updater-4194303"));

  ASSERT_EQ(updater.setUps, 1);
  EXPECT_EQ(updater.settings.versionText, "5.1.21");
  EXPECT_EQ(updater.settings.buildVersion, "50128");
  // One day: 24 * 60 * 60 seconds.
  EXPECT_EQ(updater.settings.checkIntervalSeconds, 86400);
  updates.CleanUpUpdates();
  EXPECT_EQ(updater.cleanUps, 1);
}

TEST_F(UpdateHandOffTest, RunsACopyOfTheUpdaterMadeForItAlone) {
  updates.SetUpUpdates();
  // 1 reports a started updater; a refusal gives -1, as the next test shows.
  EXPECT_EQ(updater.settings.runInstaller("/home/a/Folivra-5.2.0.run"), 1);
  EXPECT_EQ(host.files.read(copy), "updater program");
  EXPECT_TRUE(host.files.programs.contains(copy));
  EXPECT_EQ(process.started, (std::vector<std::vector<std::string>>{
                                 {copy, "--apply-update", "/home/a/Folivra-5.2.0.run", "/opt/folivra", "4242"}}));
}

TEST_F(UpdateHandOffTest, RefusesWithoutLeavingACopy) {
  struct Case {
    const char* what;
    std::function<void(WindowTestHost&, RecordingProcess&)> arrange;
    // What must be at the copy's path afterwards; nullopt means no file at all.
    std::optional<std::string> copyAfter;
  };
  // A file already under the copy's name must be neither overwritten, run, nor deleted by the
  // cleanup after a failure.
  const std::string planted = "someone else's program";
  const Case cases[] = {
      {"the copy's name is taken",
       [&](WindowTestHost& h, RecordingProcess&) { h.files.files[copy] = planted; }, planted},
      {"no updater beside the program", [&](WindowTestHost& h, RecordingProcess&) { h.files.files.erase(program); },
       std::nullopt},
      {"no private temporary folder",
       [](WindowTestHost& h, RecordingProcess&) { h.files.privateTemporaryDirectory = ""; }, std::nullopt},
      {"the copy cannot be written", [](WindowTestHost& h, RecordingProcess&) { h.files.writeError = "disk full"; },
       std::nullopt},
      {"the copy cannot be started", [](WindowTestHost&, RecordingProcess& p) { p.startSucceeds = false; },
       std::nullopt},
  };
  for (const Case& c : cases) {
    WindowTestHost fresh;
    RecordingProcess starter;
    RecordingUpdater framework;
    WindowManager windows{fresh.context};
    UpdateHandOff handOff{{fresh.files, starter, framework, fresh.mainThread, windows}};
    fresh.files.files[program] = "updater program";
    // Runs after handOff was built, so RunInstaller has to look up the folder at the time of the
    // call. A folder remembered from construction would miss the emptied one.
    c.arrange(fresh, starter);
    EXPECT_EQ(handOff.RunInstaller("/home/a/new.run"), -1) << c.what;
    EXPECT_EQ(fresh.files.read(copy), c.copyAfter) << c.what;
    EXPECT_FALSE(fresh.files.programs.contains(copy)) << c.what;
    EXPECT_TRUE(starter.started.empty()) << c.what;
  }
}

TEST_F(UpdateHandOffTest, AShutdownRequestAsksTheApplicationFromAnyThread) {
  manager.RestoreWindows({});
  host.request({{"_name", "/Window.FlutterInit"}});
  // Empties the message list, so that the check below sees the shutdown message alone.
  host.messages();
  updates.SetUpUpdates();
  // The callback comes from a foreign thread, but a window may send only on the main one, so the
  // message has to be passed over to it.
  std::thread([this] { updater.settings.requestShutdown(); }).join();
  EXPECT_EQ(host.messages(), std::vector<json>{json({{"_name", "/Window.OnShouldClose"}})});
  // Only the application closes its window.
  EXPECT_EQ(manager.Windows().size(), 1u);
  EXPECT_TRUE(host.nativeWindow.visible);
  EXPECT_EQ(host.loop.quits, 0);
}

TEST_F(UpdateHandOffTest, TheUsersCheckGoesToTheUpdateFramework) {
  manager.RestoreWindows({});
  EXPECT_EQ(host.request({{"_name", "/Window.CheckForUpdates"}}), json::object());
  EXPECT_EQ(updater.checks, 1);
}

}  // namespace
}  // namespace gui
