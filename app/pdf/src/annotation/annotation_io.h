#pragma once

#include <memory>
#include <string>

#include "base/src/logger.h"
#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"

namespace folivra {

class BackgroundWorker;
class Document;

// Exports a summary of a document's annotations, page by page, as "html"
// (a styled page with an icon per kind), "markdown" or "text". Listeners
// hear of each entry written and of the end, also after a failure. Loop
// thread only; the files are read and written on a worker thread.
class AnnotationIO : public ui::ChangeNotifier, public Logging {
 public:
  explicit AnnotationIO(Document& document);
  ~AnnotationIO() override;

  // Writes the summary to `path`, replacing the file. Completes with true
  // once the file is there; false after a failure (an unknown format, an
  // icon that does not load, a file that cannot be written), which is
  // reported and leaves no file, nor any part of one, at `path`.
  ui::Future<bool> exportTo(std::string format, std::string path);

 private:
  Document& document_;
  std::shared_ptr<BackgroundWorker> worker_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
