// The program on a real X server, with other programs on the same desktop:
// what the offscreen platform cannot show (the desktop's clipboard shared
// between programs, the cursor the window system was given).

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_paths.h"
#include "x_server.h"

// POSIX leaves it to the program to declare this variable; no header is sure to do so.
extern char** environ;

namespace gui {
namespace {

namespace fs = std::filesystem;

class XDesktopTest : public test_x::XServerTest {
 protected:
  // Runs the script with the X server as the display: its exit status, its
  // output in `output`.
  int runScript(const std::vector<std::string>& arguments, std::string& output) {
    // The process id in the name keeps test processes that run side by side from writing to the
    // same log.
    const fs::path log = fs::temp_directory_path() / ("x_desktop_" + std::to_string(getpid()) + ".log");
    std::vector<std::string> environment = {"DISPLAY=" + xServer->display()};
    for (char** entry = environ; *entry; ++entry) {
      // The inherited DISPLAY is left out, since with two entries it would be up to the child
      // which one counts.
      if (std::string_view(*entry).starts_with("DISPLAY=")) continue;
      environment.emplace_back(*entry);
    }
    std::vector<char*> argv, envp;
    // A copy, because argv needs writable strings. The pointers stay good only as long as `words`
    // and `environment` are not changed before the spawn.
    std::vector<std::string> words = arguments;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the order they were added: stdout must already be the log when stderr is
    // made a copy of it. Sharing one open file keeps both streams from overwriting each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Nothing was started, so there is no child to wait for, and `output` stays as the caller
    // passed it.
    if (spawned != 0) return -1;
    int status = 0;
    // The log is read after the script has ended, when its own output is complete.
    waitpid(pid, &status, 0);
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    output = text.str();
    fs::remove(log);
    // A script killed by a signal has no exit status and counts as -1, which the test takes for a
    // failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(XDesktopTest, ShowsTheEnginesCursorsAndSharesTheClipboardWithOtherPrograms) {
  const fs::path samples = test_paths::samplePdfs();
  if (!fs::exists(samples / "libreoffice-form.pdf")) GTEST_SKIP() << "no sample PDFs in " << samples;
  const fs::path bin = fs::path(test_paths::buildDir()) / "bin";
  std::string output;
  // The script gets the program, its helpers and the samples as full paths, so the result does not
  // depend on the working directory.
  const int status = runScript({(fs::path(test_paths::sourceDir()) / "host/tests/e2e/uses_the_x_desktop.sh").string(),
                                (bin / "Folivra").string(), (bin / "data/app.so").string(),
                                (bin / "host_e2e_snapshot_check").string(), (bin / "host_e2e_x_clipboard_tool").string(),
                                (samples / "libre-office-link.pdf").string(),
                                (samples / "libreoffice-form.pdf").string()},
                               output);
  EXPECT_EQ(status, 0) << output;
}

}  // namespace
}  // namespace gui
