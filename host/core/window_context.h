#pragma once

#include <functional>
#include <memory>

#include "host/core/window_service.h"

namespace ui {
class BinaryMessenger;
}

namespace gui {

class ConfigStore;
class Cursor;
class EventLoop;
class MainThreadDispatcher;
class MenuPresenter;
class NativeWindow;
class PDFConnection;
class SystemFacts;
class Updater;
class Window;

// What the window objects and their manager use of the rest of the host. One
// context serves every window object of the process and outlives them.
struct WindowContext {
  WindowContext(NativeWindow& nativeWindow, Cursor& cursor, ConfigStore& stores, SystemFacts& facts,
                MainThreadDispatcher& mainThread, EventLoop& loop, ui::BinaryMessenger& messenger)
      : nativeWindow(nativeWindow),
        cursor(cursor),
        stores(stores),
        facts(facts),
        mainThread(mainThread),
        loop(loop),
        messenger(messenger) {}

  NativeWindow& nativeWindow;
  Cursor& cursor;
  ConfigStore& stores;
  SystemFacts& facts;
  MainThreadDispatcher& mainThread;
  EventLoop& loop;
  // The host's end of the channels to the application.
  ui::BinaryMessenger& messenger;
  // The native services, by method name; methods without one answer with a failure.
  ServiceTable services;
  // Set when the host can show popup menus.
  MenuPresenter* menuPresenter = nullptr;
  // Set when the program has an update framework.
  Updater* updater = nullptr;
  // Set when the host can make engine connections; the window is their delegate.
  std::function<std::unique_ptr<PDFConnection>(Window& window)> makeConnection;
  // Puts the engine into its testing mode ("testing" among the preferences).
  std::function<void()> enterEngineTestingMode;
  // After the last window object has closed: shuts the engine down, which
  // ends the program. Without it the event loop is told to quit at once.
  std::function<void()> shutdownEngine;
};

}  // namespace gui
