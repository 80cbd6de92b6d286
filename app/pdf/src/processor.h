#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/src/logger.h"
#include "base/src/native_message.h"
#include "pdf/src/uri.h"
#include "ui/foundation/future.h"
#include "window_environment.h"

namespace folivra {

class PDFChannel;

// The application's one shared engine connection, for work on files that
// are not open: their properties and passwords, new documents from the
// clipboard, page extraction, and the tasks and font faces that use its
// channel. The window opens it at start (init) and closes it when it goes.
// Every request waits for init to have made the channel; none throws. A
// request without a connection (no init, or one the host refused) is logged
// as an error and answered like a dropped one. Loop thread only.
class Processor : public ProcessorConnection, public Logging {
 public:
  static Processor& instance();
  static std::shared_ptr<Processor> shared();
  static void resetForTesting();

  Processor();
  ~Processor() override;

  // Opens connection type 1; once.
  ui::Future<void> init() override;
  ui::Future<void> close() override;
  // Throws std::logic_error until init has made it.
  PDFChannel& channel() const;
  // The channel, once init has made it; null when init was never called or
  // failed.
  ui::Future<PDFChannel*> connectedChannel();
  // Posts `request` once connected; the empty message without a connection.
  ui::Future<NativeMessagePtr> post(nlohmann::json request);

  // 0 when the file cannot be opened with the URI's password.
  ui::Future<std::int64_t> getPages(URI uri);
  // Whether `result` opens with its password and holds as many pages as
  // `source`, which holds one at least: a tool's output is checked so
  // before it may replace anything.
  ui::Future<bool> holdsSamePages(URI source, URI result);
  // Whether the file needs a password to open; false when it cannot be read.
  ui::Future<bool> isEncrypted(std::string url);
  // Only an answer that says so accepts the password.
  ui::Future<bool> verifyPassword(std::string url, std::string password);
  // Writes a copy of the file, opened with `password` and protected with
  // `newPassword` ("" for none), to `output`; true when it was written.
  ui::Future<bool> setPassword(std::string url, std::string password, std::string newPassword,
                               std::string output);
  // A new PDF at a new temporary path made from clipboard items; none on failure.
  ui::Future<std::optional<std::string>> newDocumentFromClipboard(std::vector<nlohmann::json> items);
  // Writes the pages at `indexes` (zero-based, in that order) to `output`;
  // true when the engine wrote it, false when it refused, failed or was
  // cancelled.
  ui::Future<bool> extract(std::string url, std::string password, std::vector<int> indexes, std::string output);

 private:
  ui::Future<void> connect();
  void endRunningExtracts();

  std::unique_ptr<PDFChannel> channel_;
  ui::Future<void> connecting_;
  // The results of the extracts whose tasks may still run.
  std::vector<ui::Completer<bool>> extracts_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
