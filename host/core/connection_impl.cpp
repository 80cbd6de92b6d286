#include "host/core/connection_impl.h"

#include <cstdlib>
#include <deque>
#include <stdexcept>

#include "host/core/cursor_names.h"
#include "host/core/frame_texture.h"
#include "host/core/main_thread_dispatcher.h"
#include "host/os/cursor.h"
#include "host/os/texture_registrar.h"
#include "ui/services/binary_messenger.h"

namespace gui {

// The engine's seven slots first, as it expects them, then what a callback
// needs once its connection is gone: the engine, to free a frame nobody takes.
struct ConnectionImpl::CallbackTable {
  ZELKCallbacks callbacks{};
  EngineLibrary* engine = nullptr;
};

namespace {

void requireMainThread(const MainThreadDispatcher& mainThread) {
  if (!mainThread.IsMainThread()) std::abort();
}

}  // namespace

ConnectionImpl::ConnectionImpl(const ConnectionPorts& ports, Delegate& delegate)
    : ports_(ports), delegate_(delegate) {}

ConnectionImpl::~ConnectionImpl() {
  if (table_) table_->callbacks.owner = nullptr;
}

ConnectionImpl* ConnectionImpl::OwnerOf(void* context) {
  return static_cast<ConnectionImpl*>(static_cast<CallbackTable*>(context)->callbacks.owner);
}

std::int64_t ConnectionImpl::Open(std::int64_t connectionType, const std::string& params) {
  // The engine may call through a table at any time until it shuts down, so
  // tables are never freed (a deque keeps their addresses).
  static auto* tables = new std::deque<CallbackTable>();
  CallbackTable& table = tables->emplace_back();
  table.callbacks = {&table, &OnMessage, &OnFrame, &OnCursor, &OnCloseRequest, &OnClosed, this};
  table.engine = &ports_.engine;
  table_ = &table;

  connectionType_ = static_cast<std::int32_t>(connectionType);
  handle_ = ports_.engine.createConnection(connectionType_, params, &table.callbacks);
  if (!handle_) {
    // The engine keeps no table of a connection it did not make.
    tables->pop_back();
    table_ = nullptr;
    throw std::runtime_error("the engine cannot open a connection of type " +
                             std::to_string(connectionType_));
  }

  texture_ = std::make_shared<FrameTexture>(ports_.engine);
  textureId_ = ports_.textures.registerPixelBufferTexture(
      [texture = texture_](std::size_t, std::size_t) { return texture->CopyPixelBuffer(); });
  OpenChannel();
  return textureId_;
}

void ConnectionImpl::OpenChannel() {
  if (!channel_.empty()) ports_.messenger.setMessageHandler(channel_, {});
  channel_ = "//conn#" + std::to_string(textureId_);
  // The handler finds its connection through the table, which outlives it.
  ports_.messenger.setMessageHandler(
      channel_, [table = table_](ui::MessageBytes message, ui::BinaryReply reply) {
        if (ConnectionImpl* self = OwnerOf(table)) {
          self->RelayToEngine({reinterpret_cast<const char*>(message.data()), message.size()});
        }
        // Sends never carry engine data: results come back as messages.
        reply({});
      });
}

void ConnectionImpl::RelayToEngine(std::string_view bytes) {
  requireMainThread(ports_.mainThread);
  if (closing_ || !handle_) return;
  ports_.engine.send(handle_, bytes);
}

void ConnectionImpl::Detach() {
  if (!channel_.empty()) {
    ports_.messenger.setMessageHandler(channel_, {});
    channel_.clear();
  }
  if (texture_) {
    // The raster thread may still be copying: the texture lives until the
    // toolkit says its copy function can no longer run.
    ports_.textures.unregisterTexture(textureId_, [texture = std::move(texture_)] {});
    texture_.reset();
  }
}

void ConnectionImpl::SendToApp(std::string_view bytes) {
  if (channel_.empty()) return;
  ports_.messenger.send(channel_, ui::MessageBytes(bytes.begin(), bytes.end()), {});
}

void ConnectionImpl::MarkFrameAvailable() {
  if (texture_ && textureId_ >= 0) ports_.textures.markFrameAvailable(textureId_);
}

void ConnectionImpl::OnMessage(void* context, const char* bytes, size_t length) {
  if (ConnectionImpl* self = OwnerOf(context)) {
    self->SendToApp(length == 0 ? std::string_view() : std::string_view(bytes, length));
  }
}

void ConnectionImpl::OnFrame(void* context, ZELKFrame* frame) {
  auto* table = static_cast<CallbackTable*>(context);
  ConnectionImpl* self = OwnerOf(context);
  if (!self || !self->texture_) {
    // A frame with metrics is ours to free, even when nobody shows it.
    if (frame && !table->engine->frameMetrics(frame).empty()) table->engine->destroyFrame(frame);
    return;
  }
  requireMainThread(self->ports_.mainThread);
  FrameTexture::Delivery delivery = self->texture_->Deliver(frame);
  if (delivery.markAvailable) self->MarkFrameAvailable();
  if (delivery.metrics.empty()) return;
  // The application hears of the frame after the texture has it.
  self->ports_.mainThread.Post([table, metrics = std::move(delivery.metrics)] {
    if (ConnectionImpl* owner = OwnerOf(table)) owner->SendToApp(metrics);
  });
}

void ConnectionImpl::OnCursor(void* context, const char* name) {
  if (ConnectionImpl* self = OwnerOf(context)) {
    self->ports_.cursor.setShape(CursorShapeForName(name ? name : ""));
  }
}

void ConnectionImpl::OnCloseRequest(void* context) {
  ConnectionImpl* self = OwnerOf(context);
  if (!self || self->closing_) return;
  self->closing_ = true;
  if (self->handle_) self->ports_.engine.closeConnection(self->handle_);
}

void ConnectionImpl::OnClosed(void* context) {
  ConnectionImpl* self = OwnerOf(context);
  if (!self) return;
  requireMainThread(self->ports_.mainThread);
  self->Detach();
  self->delegate_.OnConnectionClosed(self);  // deletes the connection
}

}  // namespace gui
