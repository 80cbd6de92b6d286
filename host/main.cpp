// The program: one frameless top window with the toolkit's engine and the
// application library, the window objects that serve the application, and
// the PDF engine started once the top window exists.

#include <QtWidgets/QApplication>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "host/core/clipboard_service.h"
#include "host/core/config_store.h"
#include "host/core/engine_bridge.h"
#include "host/core/file_services.h"
#include "host/core/first_picture_mark.h"
#include "host/core/history_store.h"
#include "host/core/main_thread_dispatcher.h"
#include "host/core/print_service.h"
#include "host/core/program_paths.h"
#include "host/core/start_arguments.h"
#include "host/core/store_services.h"
#include "host/core/system_facts.h"
#include "host/core/thumb_service.h"
#include "host/core/update_handoff.h"
#include "host/core/window_context.h"
#include "host/core/window_manager.h"
#include "host/core/xattr_service.h"
#include "host/os/linux/desktop_color_scheme.h"
#include "host/os/linux/distribution_updates.h"
#include "host/os/linux/linux_file_system.h"
#include "host/os/linux/linux_process.h"
#include "host/os/linux/linux_shell.h"
#include "host/os/linux/linux_system_info.h"
#include "host/os/linux/qt_cursor.h"
#include "host/os/linux/qt_dialogs.h"
#include "host/os/linux/qt_image_codec.h"
#include "host/os/linux/qt_menu_presenter.h"
#include "host/os/linux/qt_native_window.h"
#include "host/os/linux/qt_printing.h"
#include "host/os/linux/qt_system_clipboard.h"
#include "host/os/linux/refused_names_notice.h"
#include "host/os/linux/signal_handlers.h"
#include "host/os/linux/test_input.h"
#include "host/os/linux/toolkit_event_loop.h"
#include "host/os/linux/toolkit_texture_registrar.h"
#include "host/os/linux/user_extended_attributes.h"
#include "host/os/linux/zelk_engine_library.h"
#include "host/os/linux/zelk_pdf_rasterizer.h"
#include "ui/embedding/application_library.h"
#include "ui/embedding/engine.h"
#include "ui/foundation/qt_event_loop.h"
#include "ui/services/clipboard.h"

namespace {

constexpr const char* kTitle = "Folivra";

int fail(const std::string& why) {
  std::fprintf(stderr, "Folivra: %s\n", why.c_str());
  return 1;
}

// Qt ends the process from inside its start when no display can be used (no
// window system, no platform plugin). While the application object is made,
// such an end becomes the program's own failure: one line and code 1.
void endStartOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    return;
  }
  std::fprintf(stderr, "Folivra: no display can be used: %s\n", qPrintable(message.simplified()));
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  gui::LinuxFileSystem files;
  const std::string executableFolder = files.executableDir();
  // The application module is loaded and relocated on a thread of its own
  // while Qt starts, a good part of the time to the first page; the
  // engine's own load below then finds it loaded. Joined on every way out.
  std::unique_ptr<ui::ApplicationLibrary> preloadedApplication;
  std::jthread preloading([&preloadedApplication, path = gui::applicationLibraryPath(executableFolder)] {
    preloadedApplication = std::make_unique<ui::ApplicationLibrary>(path);
  });
  // A widgets application: the popup menus are QMenus.
  const QtMessageHandler defaultHandler = qInstallMessageHandler(endStartOnFatal);
  QApplication qtApplication(argc, argv);
  qInstallMessageHandler(defaultHandler);
  QApplication::setApplicationName(kTitle);
  ui::QtEventLoop toolkitLoop;
  gui::ToolkitEventLoop loop(toolkitLoop);
  // SIGTERM and SIGINT close the window the way its close button does: the
  // application asks about changed documents and keeps its tabs. A second
  // signal quits at once. Until the window manager exists there is nothing
  // to keep.
  gui::WindowManager* windows = nullptr;
  gui::NativeWindow* snapshotWindow = nullptr;
  bool closeAsked = false;
  const auto closeOrQuit = [&] {
    if (windows && !closeAsked) {
      closeAsked = true;
      windows->RequestClose();
    } else {
      loop.quit();
    }
  };
  // A test aid: with FOLIVRA_SNAPSHOT_PATH set, SIGUSR1 writes a JPEG
  // picture of the window there, whole or not at all.
  const char* snapshotPath = std::getenv("FOLIVRA_SNAPSHOT_PATH");
  const auto writeSnapshot = [&snapshotWindow, path = std::string(snapshotPath ? snapshotPath : "")] {
    const std::string partial = path + ".part";
    if (snapshotWindow && snapshotWindow->snapshotToJpeg(partial, 90)) {
      std::error_code ignored;
      std::filesystem::rename(partial, path, ignored);
    }
  };
  std::vector<std::pair<int, std::function<void()>>> signalHandlers{{SIGTERM, closeOrQuit}, {SIGINT, closeOrQuit}};
  if (snapshotPath && *snapshotPath) signalHandlers.emplace_back(SIGUSR1, writeSnapshot);
  // A test aid: with FOLIVRA_TEST_INPUT_PATH set, SIGUSR2 runs the steps of
  // that file (clicks, choices in the open popup menu) and says on standard
  // error what it did, one line for every signal, so that a test can wait
  // for the answer before it signals again.
  const char* inputPath = std::getenv("FOLIVRA_TEST_INPUT_PATH");
  QWindow* inputWindow = nullptr;
  const auto runTestInput = [&inputWindow, path = std::string(inputPath ? inputPath : "")] {
    std::ifstream file(path);
    const std::string steps((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string done = inputWindow ? gui::RunTestInput(*inputWindow, steps) : "no window yet";
    std::fprintf(stderr, "test input: %s\n", done.c_str());
    std::fflush(stderr);
  };
  if (inputPath && *inputPath) signalHandlers.emplace_back(SIGUSR2, runTestInput);
  gui::handleSignals(std::move(signalHandlers));

  const auto arguments = gui::ReadArguments(argc, argv);
  std::error_code noFolder;  // a removed working folder leaves relative paths unopened
  std::vector<std::string> refusedNames;
  const auto openList =
      gui::OpenList(arguments, files, std::filesystem::current_path(noFolder).string(), &refusedNames);

  // The PDF engine outlives the toolkit's engine: textures still held there
  // free their frames through it.
  gui::ZelkEngineLibrary pdfEngine;

  std::string error;
  auto engine = ui::Engine::create({.assetsFolder = gui::dataFolder(executableFolder),
                                    .applicationLibrary = gui::applicationLibraryPath(executableFolder),
                                    .arguments = arguments,
                                    .width = 1280,
                                    .height = 720},
                                   &error);
  if (!engine) return fail(error);
  // Text copied in the application (page text, form fields, text fields)
  // goes to the desktop's clipboard, and text copied elsewhere pastes here.
  ui::Clipboard::setPlatform(ui::qtClipboardPlatform());
  // The application's "system" theme follows the desktop's.
  gui::DesktopColorScheme colorScheme(
      [&engine](ui::Brightness brightness) { engine->platformSettings().setPlatformBrightness(brightness); });
  engine->platformSettings().setPlatformBrightness(colorScheme.brightness());
  gui::QtNativeWindow nativeWindow(engine->window(), [&engine] { return engine->renderImage(); });
  if (!nativeWindow.create(kTitle, {10, 10}, {1280, 720})) return fail("the window cannot be created");

  gui::MainThreadDispatcher& mainThread = gui::MainThreadDispatcher::Shared();
  mainThread.Init(loop);

  gui::QtImageCodec images;
  // Stopped at shutdown, or at the end of main when the loop ended without it.
  gui::ZelkPdfRasterizer rasterizer;
  gui::ThumbServiceSlot thumbnails({rasterizer, images, files, mainThread});

  gui::QtCursor cursor(engine->cursor());
  gui::ToolkitTextureRegistrar toolkitTextures(engine->textureRegistrar());
  // A measuring aid: with FOLIVRA_FIRST_PICTURE_PATH set, the first time the
  // window takes a page's pixels to draw, the milliseconds since main began
  // are written there. A waiting reader of a FIFO gets them without polling;
  // with no reader nothing blocks (the write runs on the raster thread).
  const char* firstPicturePath = std::getenv("FOLIVRA_FIRST_PICTURE_PATH");
  gui::FirstPictureMark firstPicture(toolkitTextures, [started, path = std::string(firstPicturePath ? firstPicturePath : "")] {
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
    const std::string line = "first picture " + std::to_string(elapsed.count()) + " ms\n";
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
  });
  gui::TextureRegistrar& textures =
      firstPicturePath && *firstPicturePath ? static_cast<gui::TextureRegistrar&>(firstPicture) : toolkitTextures;
  gui::EngineBridge bridge({pdfEngine, engine->messenger(), textures, cursor, mainThread});
  bridge.StartAndStopWithEngine(thumbnails);
  // The engine starts before the application runs, so that the documents
  // named on the command line are read while the first window frames are
  // built; the application's connections take them over.
  const auto icuData = std::filesystem::path(executableFolder) / "zelk_icudtl.dat";
  if (!bridge.Start(icuData.string())) std::fprintf(stderr, "Folivra: the PDF engine did not start\n");
  bridge.PrepareDocuments(openList);
  preloading.join();
  const bool applicationRuns = engine->runApplication(&error);
  // The engine holds the module now.
  preloadedApplication.reset();
  if (!applicationRuns) return fail(error);

  gui::ConfigStore stores(files);
  gui::HistoryStore history(stores);
  gui::LinuxSystemInfo system;
  gui::SystemFacts facts(system, files);
  gui::UserExtendedAttributes attributes;
  gui::WindowContext context(nativeWindow, cursor, stores, facts, mainThread, loop, engine->messenger());
  gui::AddStoreServices(context.services, stores, history, facts);
  gui::AddXAttrServices(context.services, attributes);
  gui::QtSystemClipboard systemClipboard;
  gui::LinuxProcess process;
  // Deletes the clipboard files it made when the program ends.
  gui::Clipboard clipboard(systemClipboard, images, files, process.pid());
  gui::AddClipboardServices(context.services, clipboard);
  gui::QtDialogs dialogs;
  gui::LinuxShell shell(process);
  gui::AddFileServices(context.services, dialogs, shell, files);
  gui::QtMenuPresenter menus;
  context.menuPresenter = &menus;
  gui::DistributionUpdates updater;
  context.updater = &updater;

  gui::AddThumbService(context.services, thumbnails);
  gui::QtPrinting printing;
  gui::PrintJobs printJobs({rasterizer, printing, mainThread});
  gui::AddPrintService(context.services, printJobs);

  bridge.Serve(context);
  gui::WindowManager manager(context);
  windows = &manager;
  snapshotWindow = &nativeWindow;
  inputWindow = engine->window();

  manager.RestoreWindows(openList);
  // Told once the window shows, above it.
  std::vector<std::string> refusals;
  for (const std::string& name : refusedNames) refusals.push_back(gui::RefusedNameMessage(name));
  gui::TellRefusedNames(refusals, engine->window());
  gui::UpdateHandOff updates({files, process, updater, mainThread, manager});
  updates.SetUpUpdates();

  loop.run();
  updates.CleanUpUpdates();
  // A document still printing stops at its next page: the window is gone, and
  // the process would otherwise go on for as long as the pages take.
  printJobs.CancelJobs();
  windows = nullptr;
  snapshotWindow = nullptr;
  inputWindow = nullptr;
  // A quit may leave the application's work under way (a document still
  // opening): its screens go, and that work ends, while the engine's
  // channels and the application's code still exist.
  engine->detachApplication();
  toolkitLoop.shutDown();
  ui::Clipboard::setPlatform(nullptr);
  return 0;
}
