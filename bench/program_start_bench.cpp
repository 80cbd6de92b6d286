// The whole program started headless with a document, until its first page
// is in the window's picture, against mutool (MuPDF alone) started to open
// the same document and draw its first page to fit the same 1280 × 720
// screen. Both are whole processes started cold from this one; the program
// says itself when its first page was drawn (FOLIVRA_FIRST_PICTURE_PATH, a
// FIFO this benchmark waits on), and also how long after its main began.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "test_paths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kGeoTopo = std::string(test_paths::samplePdfs()) + "/GeoTopo-komprimiert.pdf";
// The long manual of Debian's octave-doc package (scripts/bench-setup).
const std::string kManual = "/usr/share/doc/octave/octave.pdf";
// Longer than any start, however loaded the machine: only ends a hang.
constexpr int kHangMilliseconds = 120'000;

// A fresh user's folders for one start, removed afterwards.
class Home {
 public:
  Home() : path_(fs::temp_directory_path() / ("folivra-start-" + std::to_string(std::random_device()()))) {
    for (const char* sub : {"config", "cache", "run"}) fs::create_directories(path_ / sub);
    fs::permissions(path_ / "run", fs::perms::owner_all);
  }
  ~Home() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Starts `arguments` with `environment` added to this process's; 0 on failure.
pid_t start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  std::vector<std::string> variables(environment);
  for (char** v = environ; *v; ++v) variables.emplace_back(*v);
  std::vector<char*> argv, envp;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : variables) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? 0 : pid;
}

fs::path programPath() { return fs::read_symlink("/proc/self/exe").parent_path() / "Folivra"; }

void BM_StartToFirstPage_Engine(benchmark::State& state, const std::string& document) {
  if (!fs::exists(document)) return state.SkipWithError(("missing " + document + "; run scripts/bench-setup").c_str());
  if (!fs::exists(programPath())) return state.SkipWithError("no Folivra beside the benchmark; run scripts/bench-setup");
  double ownMark = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Home home;
    const fs::path mark = home.path() / "first-picture";
    if (mkfifo(mark.c_str(), 0600) != 0) return state.SkipWithError("no FIFO");
    // Our own writer end keeps the FIFO open, so that polling waits for
    // data and never sees a hang-up before the program wrote.
    const int reader = open(mark.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int keeper = open(mark.c_str(), O_WRONLY | O_CLOEXEC);
    const std::string folder = home.path().string();
    std::ofstream(home.path() / "screens.json")
        << R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1600, "height": 1000,)"
        << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    const std::vector<std::string> environment{
        "QT_QPA_PLATFORM=offscreen:configfile=" + folder + "/screens.json", "XDG_CONFIG_HOME=" + folder + "/config",
        "XDG_CACHE_HOME=" + folder + "/cache", "XDG_RUNTIME_DIR=" + folder + "/run",
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder + "/no-bus", "FOLIVRA_FIRST_PICTURE_PATH=" + mark.string()};
    state.ResumeTiming();
    const pid_t program = start({programPath().string(), document}, environment);
    pollfd wait{reader, POLLIN, 0};
    const bool marked = program && poll(&wait, 1, kHangMilliseconds) == 1;
    state.PauseTiming();
    char line[128] = {};
    if (marked && read(reader, line, sizeof line - 1) > 0) ownMark = std::strtod(line + std::strlen("first picture"), nullptr);
    if (program) {
      kill(program, SIGKILL);
      waitpid(program, nullptr, 0);
    }
    close(reader);
    close(keeper);
    if (!marked) return state.SkipWithError("the program drew no page");
    state.ResumeTiming();
  }
  state.counters["own_mark_ms"] = ownMark;
}

void BM_StartToFirstPage_Mutool(benchmark::State& state, const std::string& document) {
  if (!fs::exists(document)) return state.SkipWithError(("missing " + document + "; run scripts/bench-setup").c_str());
  for (auto _ : state) {
    state.PauseTiming();
    Home home;
    const std::string output = (home.path() / "page.pnm").string();
    state.ResumeTiming();
    const pid_t tool = start({"/usr/bin/mutool", "draw", "-q", "-w", "1280", "-h", "720", "-o", output, document, "1"}, {});
    int status = 0;
    if (!tool || waitpid(tool, &status, 0) != tool || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      return state.SkipWithError("mutool failed; run scripts/bench-setup");
    }
  }
}

BENCHMARK_CAPTURE(BM_StartToFirstPage_Engine, GeoTopo, kGeoTopo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_StartToFirstPage_Mutool, GeoTopo, kGeoTopo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_StartToFirstPage_Engine, Manual, kManual)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_StartToFirstPage_Mutool, Manual, kManual)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
