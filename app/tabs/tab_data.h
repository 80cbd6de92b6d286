#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/src/load_once.h"
#include "ui/foundation/future.h"
#include "window_tabs.h"

namespace folivra {

class TabModel;

// How a tab leaves: kept, closed after saving, or closed without saving.
enum class TabCloseDisposition { cancel, save, discardChanges };

// One tab of the window: a document or a Home tab. It loads once (a
// document its file; a Home tab has nothing to load), carries the close
// protocol, and knows its place in the tab model that holds it.
class TabData : public LoadOnce, public WindowTab {
 public:
  explicit TabData(bool loaded) : LoadOnce(loaded) {}
  ~TabData() override;

  // The page of the tab contents that shows this tab, given when it is
  // first shown.
  std::optional<int> pageIndex;

  // What the tab strip shows.
  virtual std::string title() const = 0;
  // The tab's saved map, without "type" and "selected".
  virtual nlohmann::json props() const = 0;
  // Asks whether and how the tab may close. This one answers save at once
  // and finishes disposing on the next turn of the event loop.
  virtual ui::Future<TabCloseDisposition> shouldClose();
  // Lets go of the tab's work; false keeps it open (a save that failed).
  virtual ui::Future<bool> willClose(TabCloseDisposition disposition);
  virtual std::string toString() const;

  // "workspace" or "home": the saved "type".
  virtual std::string_view kind() const = 0;
  std::optional<std::string> workspaceDocumentURL() const override { return std::nullopt; }

  // This tab is the selected one of its model.
  bool selected() const;
  // The tab is no longer among its model's tabs.
  bool closed() const;
  // The model has closed the tab, though it may still be listed.
  bool hasClosed() const { return hasClosed_; }
  // The tab is its model's last one.
  bool isLast() const;

  // For the tab model: willClose, then on true the listeners hear of it.
  ui::Future<bool> willCloseAndNotify(TabCloseDisposition disposition);
  // Tells the model, on the next turn of the event loop, that the tab has
  // let go of everything.
  void didFinishDisposing();
  // The tab became (stopped being) the selected one: it loads on its first
  // selection, and the listeners hear of it.
  void didSelect();
  void didUnselect();

 protected:
  // Between the brackets of the text form: the tab's name for logs.
  virtual std::string describedTitle() const { return title(); }
  // The window's tabs this tab is in; null once they are gone.
  TabModel* model() const { return modelAlive_.expired() ? nullptr : model_; }

 private:
  friend class TabModel;

  TabModel* model_ = nullptr;
  std::weak_ptr<int> modelAlive_;
  // The model's close of this tab while it runs; every other request to
  // close the tab meanwhile waits for its outcome.
  ui::Future<bool> runningClose_;
  // The model has closed the tab; it may stay listed a while (its removal
  // animates) or for good (the last tab).
  bool hasClosed_ = false;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

using TabPtr = std::shared_ptr<TabData>;

// A tab in log lines (the list controller's lines too).
std::ostream& operator<<(std::ostream& out, const TabPtr& tab);

}  // namespace folivra
