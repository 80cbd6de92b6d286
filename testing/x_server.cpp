#include "x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace test_x {
namespace {

// Only a hang ends here: a loaded machine may take seconds to start a server.
constexpr int kStartLimitMs = 60000;

void endServer(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace

std::unique_ptr<XServer> XServer::start(std::string* why) {
  int numberPipe[2];
  if (pipe2(numberPipe, O_CLOEXEC) != 0) {
    *why = "no pipe for the X server's display number";
    return nullptr;
  }
  // The server writes its display number to this descriptor once it accepts
  // clients: the one other than the pipe's ends that it inherits.
  const int kNumberFd = 3;
  // Kept above the low descriptors, so that the copy below always makes a
  // new one that the server inherits.
  const int writeEnd = fcntl(numberPipe[1], F_DUPFD_CLOEXEC, 10);
  close(numberPipe[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writeEnd, kNumberFd);
  std::vector<std::string> words = {"Xvfb", "-displayfd", std::to_string(kNumberFd), "-screen", "0", "1600x1000x24",
                                    "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(writeEnd);
  if (spawned != 0) {
    close(numberPipe[0]);
    *why = "Xvfb cannot be run (install the package xvfb)";
    return nullptr;
  }
  std::string number;
  pollfd waiting{numberPipe[0], POLLIN, 0};
  while (number.find('\n') == std::string::npos && poll(&waiting, 1, kStartLimitMs) > 0) {
    char bytes[16];
    const ssize_t got = read(numberPipe[0], bytes, sizeof bytes);
    if (got <= 0) break;
    number.append(bytes, size_t(got));
  }
  close(numberPipe[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
    endServer(pid);
    *why = "Xvfb did not start";
    return nullptr;
  }
  return std::unique_ptr<XServer>(new XServer(pid, ":" + number));
}

XServer::~XServer() { endServer(pid_); }

void XServerTest::SetUp() {
  std::string why;
  xServer = XServer::start(&why);
  if (!xServer) GTEST_SKIP() << "needs an X server: " << why;
}

}  // namespace test_x
