#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "ui/foundation/change_notifier.h"
#include "base/src/logger.h"
#include "ui/foundation/future.h"
#include "ui/foundation/timer.h"

namespace folivra {

class Annotation;
class Editor;
class PDFPage;

// The annotations page's list: each page with listed annotations followed
// by them, in the page's bucket order; links are not listed. It follows
// the document's annotation changes; changes that come while a run waits
// on the engine are folded into one more run on the next turn.
class AnnotationProvider : public ui::ChangeNotifier, public Logging {
 public:
  using Item = std::variant<std::shared_ptr<PDFPage>, std::shared_ptr<Annotation>>;

  explicit AnnotationProvider(Editor& editor);
  ~AnnotationProvider() override;
  // Stops following the document; a run still waiting ends without effect.
  void dispose();

  void sync();

  const std::vector<Item>& items() const { return items_; }
  int getItemIndex(const PDFPage& page) const;
  int getItemIndex(const Annotation& annotation) const;
  // How many runs have started, for the page's tests.
  int runCount() const { return runs_; }

 private:
  ui::Future<void> run();
  ui::Future<void> fill();
  // Starts the run that changes during the last one asked for, on the next turn.
  void rerunIfChanged();

  Editor& editor_;
  std::vector<Item> items_;
  bool running_ = false;
  bool rerun_ = false;
  int runs_ = 0;
  bool disposed_ = false;
  ui::ListenerId versionListener_{};
  ui::Timer rerunTimer_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
