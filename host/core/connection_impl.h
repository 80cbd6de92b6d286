#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/core/pdf_connection.h"
#include "host/os/engine_library.h"

namespace ui {
class BinaryMessenger;
}

namespace gui {

class Cursor;
class FrameTexture;
class MainThreadDispatcher;
class TextureRegistrar;

// What engine connections use of the host; all outlive every connection.
struct ConnectionPorts {
  EngineLibrary& engine;
  ui::BinaryMessenger& messenger;
  TextureRegistrar& textures;
  Cursor& cursor;
  MainThreadDispatcher& mainThread;
};

// Bridges one engine connection to the application: the engine's messages go
// out unchanged on "//conn#<id>", the application's messages on that channel
// go to the engine, and the engine's frames become the texture whose id is
// the connection's id. Main thread only, apart from the texture's pixel copy.
class ConnectionImpl final : public PDFConnection {
 public:
  ConnectionImpl(const ConnectionPorts& ports, Delegate& delegate);
  // Never calls the toolkit (at the end of the process it may be gone): a
  // connection still attached leaves its channel handler and texture to the
  // toolkit, and later engine callbacks find no owner.
  ~ConnectionImpl() override;
  ConnectionImpl(const ConnectionImpl&) = delete;
  ConnectionImpl& operator=(const ConnectionImpl&) = delete;

  std::int64_t Open(std::int64_t connectionType, const std::string& params) override;
  void Detach() override;

  // The texture's id; -1 until opened.
  std::int64_t GetConnectionId() const { return textureId_; }
  std::int32_t ConnectionType() const { return connectionType_; }
  // Sends the bytes unchanged to the application, when the channel is open.
  void SendToApp(std::string_view bytes);
  void MarkFrameAvailable();

 private:
  struct CallbackTable;

  static ConnectionImpl* OwnerOf(void* context);
  static void OnMessage(void* context, const char* bytes, size_t length);
  static void OnFrame(void* context, ZELKFrame* frame);
  static void OnCursor(void* context, const char* name);
  static void OnCloseRequest(void* context);
  static void OnClosed(void* context);

  void RelayToEngine(std::string_view bytes);
  void OpenChannel();

  ConnectionPorts ports_;
  Delegate& delegate_;
  std::int32_t connectionType_ = 0;
  // The engine asked to close: the application's messages are dropped.
  bool closing_ = false;
  ZELKConnection handle_ = nullptr;
  // Kept for the whole process, so that a late callback finds no owner
  // instead of freed memory.
  CallbackTable* table_ = nullptr;
  // Shared with the texture's copy function until the toolkit let go of it.
  std::shared_ptr<FrameTexture> texture_;
  std::int64_t textureId_ = -1;
  std::string channel_;
};

}  // namespace gui
