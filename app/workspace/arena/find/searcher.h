#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "pdf/src/find.h"
#include "ui/foundation/change_notifier.h"
#include "ui/services/key_event.h"

namespace ui {
class FocusNode;
class TextEditingController;
}  // namespace ui

namespace folivra {

class Editor;
class Workspace;

// A row of the find pad: the index of a page (its header) or a hit.
using SearchItem = std::variant<int, FindResultItem>;

// The find model of one document tab. It owns the search field's text and
// focus, starts and ends searches on the editor's find manager, and keeps
// the rows the find pad shows: the hits in the order they arrive, each
// page's index just before the first hit of that page. It also keeps
// whether the pad is wanted and how wide it is (not saved with the tab).
// Loop thread only.
class Searcher : public ui::ChangeNotifier {
 public:
  // `workspace` and `editor` must outlive it.
  Searcher(const Workspace& workspace, Editor& editor);
  ~Searcher() override;

  // Follows the editor's find manager (it exists once loading has started)
  // and takes the search field's keys and focus changes. Later calls do
  // nothing.
  void init();

  // Starts a search for `text` trimmed; a blank text changes nothing. The
  // pad shows, the field takes the text, the focus and a whole selection,
  // and the text goes first into the search history.
  void start(const std::string& text);
  // Ends the search: the engine stops, the field empties and gives the
  // focus back to the document, the pad hides.
  void close();
  void show() { setVisible(true); }
  void hide() { setVisible(false); }
  // Shown: wanted and the document has loaded.
  bool visible() const;
  void setVisible(bool visible);
  double width() const { return width_; }
  // The side panels' rule: outside 180..400 ignored; below 188 the pad
  // hides and its width goes back to 220.
  void setWidth(double width);

  // The find command: the title bar's field takes the focus and selects
  // its text; the pad shows once a search starts.
  void focusFindTextField();
  void selectAllSearchText();
  // Asks the engine to select `result`.
  void select(const FindResultItem& result);
  void forward();
  void backward();

  const std::vector<SearchItem>& items() const { return items_; }
  int resultCount() const;
  double progress() const;
  bool inProgress() const;
  // 0 while no hit is selected.
  int selectedResultIndex() const;
  // The row of the selected hit; -1 while none is selected.
  int currentItemIndex() const;

  ui::TextEditingController& textController() const { return *textController_; }
  const std::shared_ptr<ui::TextEditingController>& sharedTextController() const { return textController_; }
  ui::FocusNode& focusNode() const { return *focusNode_; }

  // The pad's hooks: run at the start of every search, and whenever the
  // selected hit changes. Empty functions remove them.
  void setFindpadCallbacks(std::function<void()> onStart, std::function<void()> onSelectedChanged);

  // The field's keys: Escape and Tab close, Enter searches its text, Down
  // and Up step through the hits; others are the field's.
  ui::KeyEventResult onKey(const ui::KeyEvent& event);
  // Takes the hits the find manager has beyond those already taken.
  void sync();
  void reset();

 private:
  FindManager* findManager() const;
  void onSelectedChanged();

  const Workspace& workspace_;
  Editor& editor_;
  bool visible_ = false;
  double width_;
  std::vector<SearchItem> items_;
  std::unordered_set<int> pagesWithEntry_;
  // The row of each hit taken, by the hit's index.
  std::vector<int> rowOfResult_;
  std::size_t taken_ = 0;
  std::shared_ptr<ui::TextEditingController> textController_;
  std::unique_ptr<ui::FocusNode> focusNode_;
  std::function<void()> onStart_;
  std::function<void()> onSelectedChanged_;
  FindManager* following_ = nullptr;
  ui::ListenerId resultsListener_{};
  ui::ListenerId selectedListener_{};
  ui::ListenerId focusListener_{};
};

}  // namespace folivra
