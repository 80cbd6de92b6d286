#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "connection.h"
#include "layout.h"
#include "pdf_file.h"
#include "theme.h"
#include "view_state.h"

namespace zelk {

class RenderLoop;

// A document connection (type 0): opens one document, asks for its
// password, lays its pages out and renders what the application's view
// shows into frames.
class DocumentConnection : public Connection {
 public:
  DocumentConnection(ZELKCallbacks* callbacks, Json params);
  ~DocumentConnection() override;

  void start() override;

 protected:
  void handle(const Message& message) override;
  void stopWork() override;
  void releaseResources() override;

 private:
  enum class LoadState { loading, awaitingPassword, loaded, failed };

  void load(const std::string& password);
  void passwordAnswered(const Message& message);
  // Runs one step of loading; a step that breaks fails the load.
  void loadStep(const std::function<void()>& step);
  void startReadingPages();
  void readPages();
  void finishLoading();
  void failLoading(const OpenError& error);
  void sendDimensions();
  void relayOut();

  void viewportChanged(const Json& viewport);
  void viewChanged(const Message& message);
  void brightnessChanged(const Json& body);
  void lifeCycleChanged(const Message& message);
  void cursorChanged(const Message& message);
  void render();

  Json params_;
  LoadState state_ = LoadState::loading;
  std::shared_ptr<PdfFile> file_;
  const int64_t documentId_;
  std::vector<int64_t> pageIds_;
  std::vector<Size> papers_;  // document units, after rotation
  size_t pagesToRead_ = 0;    // while loading: the most the page tree can hold
  double reportedProgress_ = 0;
  Layout layout_;
  ViewState view_;
  Theme theme_;
  bool foreground_ = true;
  bool dirty_ = false;
  std::string sentCursor_;

  std::mutex renderMutex_;  // stopWork may come from the shutdown thread
  bool renderStopped_ = false;
  std::unique_ptr<RenderLoop> renderLoop_;
};

}  // namespace zelk
