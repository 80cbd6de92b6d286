// The whole program started with a document, until its first page shows on
// the screen, against MuPDF's own X11 viewer (the program a user would pick
// instead) started on the same document, both under one private X server
// and both seen alike: the screen is read until it shows a page, paper with
// ink on it, timed from the process's start. mutool (MuPDF alone), started
// to draw the same first page to fit a 1280 × 720 screen into a file, is a
// second figure. The program also says itself when its first page was drawn
// (FOLIVRA_FIRST_PICTURE_PATH, a FIFO), and how long after its main began.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "test_paths.h"
#include "x_server.h"

// Last: Xlib's macros (Bool, Status, None) would change the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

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

// MuPDF's own X11 viewer, of Debian's mupdf package (scripts/bench-setup).
const std::string kViewer = "/usr/lib/mupdf/mupdf-x11";

// The whole screen of an X server, read through shared memory: a read takes
// a millisecond or two, so the moment a page shows is known to within a few.
class Screen {
 public:
  // Null when the display cannot be read so.
  static std::unique_ptr<Screen> open(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (!display) return nullptr;
    std::unique_ptr<Screen> screen(new Screen(display));
    if (!XShmQueryExtension(display)) return nullptr;
    const int number = DefaultScreen(display);
    screen->image_ = XShmCreateImage(display, DefaultVisual(display, number), DefaultDepth(display, number), ZPixmap,
                                     nullptr, &screen->shared_, DisplayWidth(display, number),
                                     DisplayHeight(display, number));
    if (!screen->image_ || screen->image_->bits_per_pixel != 32) return nullptr;
    screen->shared_.shmid = shmget(IPC_PRIVATE, size_t(screen->image_->bytes_per_line) * screen->image_->height,
                                   IPC_CREAT | 0600);
    if (screen->shared_.shmid < 0) return nullptr;
    screen->shared_.shmaddr = screen->image_->data = static_cast<char*>(shmat(screen->shared_.shmid, nullptr, 0));
    // Freed once both sides have let go.
    shmctl(screen->shared_.shmid, IPC_RMID, nullptr);
    if (screen->shared_.shmaddr == reinterpret_cast<char*>(-1)) {
      screen->image_->data = nullptr;
      return nullptr;
    }
    screen->shared_.readOnly = False;
    if (!XShmAttach(display, &screen->shared_)) return nullptr;
    XSync(display, False);
    screen->attached_ = true;
    return screen;
  }

  ~Screen() {
    if (attached_) XShmDetach(display_, &shared_);
    if (image_) {
      if (image_->data) shmdt(shared_.shmaddr);
      image_->data = nullptr;
      XDestroyImage(image_);
    }
    XCloseDisplay(display_);
  }

  bool read() { return XShmGetImage(display_, DefaultRootWindow(display_), image_, 0, 0, AllPlanes); }

  // Nothing but the server's black root window.
  bool blank() const {
    for (int y = 0; y < image_->height; ++y) {
      const uint32_t* row = rowAt(y);
      for (int x = 0; x < image_->width; ++x) {
        if (row[x] & 0xffffff) return false;
      }
    }
    return true;
  }

  // A page shows: a tall run of rows that are largely paper (near white),
  // with ink (dark pixels) between each row's first and last paper pixel.
  // A window that is only mapped (blank paper) or only shows its bands of
  // controls is not a page. Every second pixel of every second row is
  // enough, and leaves the processor to the programs measured.
  bool showsPage() const {
    constexpr int kStep = 2;
    constexpr int kPaperPixelsInRow = 200 / kStep, kPaperRows = 300 / kStep, kInkPixels = 400 / (kStep * kStep);
    int run = 0, runInk = 0;
    for (int y = 0; y < image_->height; y += kStep) {
      const uint32_t* row = rowAt(y);
      int paper = 0, first = -1, last = -1;
      for (int x = 0; x < image_->width; x += kStep) {
        if (channelMin(row[x]) >= 240) {
          ++paper;
          if (first < 0) first = x;
          last = x;
        }
      }
      if (paper < kPaperPixelsInRow) {
        run = runInk = 0;
        continue;
      }
      ++run;
      for (int x = first; x <= last; x += kStep) runInk += channelMax(row[x]) < 128;
      if (run >= kPaperRows && runInk >= kInkPixels) return true;
    }
    return false;
  }

 private:
  explicit Screen(Display* display) : display_(display) {}
  const uint32_t* rowAt(int y) const {
    return reinterpret_cast<const uint32_t*>(image_->data + size_t(y) * image_->bytes_per_line);
  }
  static int channelMin(uint32_t p) { return std::min({int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)}); }
  static int channelMax(uint32_t p) { return std::max({int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)}); }

  Display* display_;
  XImage* image_ = nullptr;
  XShmSegmentInfo shared_{};
  bool attached_ = false;
};

// A private X server with its screen, for one benchmark's runs.
struct Desktop {
  std::unique_ptr<test_x::XServer> server;
  std::unique_ptr<Screen> screen;
};

// Null, with the benchmark marked failed, when there is none.
std::unique_ptr<Desktop> startDesktop(benchmark::State& state) {
  auto desktop = std::make_unique<Desktop>();
  std::string why;
  desktop->server = test_x::XServer::start(&why);
  if (!desktop->server) return state.SkipWithError((why + "; run scripts/bench-setup").c_str()), nullptr;
  desktop->screen = Screen::open(desktop->server->display());
  if (!desktop->screen) return state.SkipWithError("the X server's screen cannot be read"), nullptr;
  return desktop;
}

using Clock = std::chrono::steady_clock;
// Between two reads of the screen: often enough to see a page within a few
// milliseconds, seldom enough to leave the started process its processor.
constexpr auto kReadInterval = std::chrono::milliseconds(2);

// Starts `arguments` once the screen is blank again, and reads the screen
// until it shows a page: the seconds from the start until then, or none when
// nothing was drawn before the hang limit or the process ended. The process
// is ended either way.
std::optional<double> secondsToPage(Screen& screen, const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& environment) {
  const auto limit = std::chrono::milliseconds(kHangMilliseconds);
  for (const auto waited = Clock::now(); screen.read() && !screen.blank();) {
    if (Clock::now() - waited > limit) return std::nullopt;
    std::this_thread::sleep_for(kReadInterval);
  }
  const auto started = Clock::now();
  const pid_t process = start(arguments, environment);
  if (!process) return std::nullopt;
  std::optional<double> seconds;
  while (Clock::now() - started < limit && waitpid(process, nullptr, WNOHANG) == 0) {
    if (screen.read() && screen.showsPage()) {
      seconds = std::chrono::duration<double>(Clock::now() - started).count();
      break;
    }
    std::this_thread::sleep_for(kReadInterval);
  }
  kill(process, SIGKILL);
  waitpid(process, nullptr, 0);
  return seconds;
}

void BM_StartToFirstPage_Engine(benchmark::State& state, const std::string& document) {
  if (!fs::exists(document)) return state.SkipWithError(("missing " + document + "; run scripts/bench-setup").c_str());
  if (!fs::exists(programPath())) return state.SkipWithError("no Folivra beside the benchmark; run scripts/bench-setup");
  const auto desktop = startDesktop(state);
  if (!desktop) return;
  double ownMark = 0;
  for (auto _ : state) {
    Home home;
    const fs::path mark = home.path() / "first-picture";
    if (mkfifo(mark.c_str(), 0600) != 0) return state.SkipWithError("no FIFO");
    // Our own writer end keeps the FIFO open, so that the program's write
    // never fails for want of a reader.
    const int reader = open(mark.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int keeper = open(mark.c_str(), O_WRONLY | O_CLOEXEC);
    const std::string folder = home.path().string();
    const std::vector<std::string> environment{
        "DISPLAY=" + desktop->server->display(), "QT_QPA_PLATFORM=xcb", "HOME=" + folder,
        "XDG_CONFIG_HOME=" + folder + "/config", "XDG_CACHE_HOME=" + folder + "/cache",
        "XDG_RUNTIME_DIR=" + folder + "/run", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder + "/no-bus",
        "FOLIVRA_FIRST_PICTURE_PATH=" + mark.string()};
    const std::optional<double> seconds = secondsToPage(*desktop->screen, {programPath().string(), document}, environment);
    char line[128] = {};
    if (read(reader, line, sizeof line - 1) > 0) ownMark = std::strtod(line + std::strlen("first picture"), nullptr);
    close(reader);
    close(keeper);
    if (!seconds) return state.SkipWithError("the program showed no page");
    state.SetIterationTime(*seconds);
  }
  state.counters["own_mark_ms"] = ownMark;
}

void BM_StartToFirstPage_Viewer(benchmark::State& state, const std::string& document) {
  if (!fs::exists(document)) return state.SkipWithError(("missing " + document + "; run scripts/bench-setup").c_str());
  if (!fs::exists(kViewer)) return state.SkipWithError(("no " + kViewer + "; run scripts/bench-setup").c_str());
  const auto desktop = startDesktop(state);
  if (!desktop) return;
  for (auto _ : state) {
    Home home;
    const std::optional<double> seconds = secondsToPage(
        *desktop->screen, {kViewer, document}, {"DISPLAY=" + desktop->server->display(), "HOME=" + home.path().string()});
    if (!seconds) return state.SkipWithError("the viewer showed no page");
    state.SetIterationTime(*seconds);
  }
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

BENCHMARK_CAPTURE(BM_StartToFirstPage_Engine, GeoTopo, kGeoTopo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_StartToFirstPage_Viewer, GeoTopo, kGeoTopo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_StartToFirstPage_Mutool, GeoTopo, kGeoTopo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_StartToFirstPage_Engine, Manual, kManual)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_StartToFirstPage_Viewer, Manual, kManual)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_StartToFirstPage_Mutool, Manual, kManual)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
