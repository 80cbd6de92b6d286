/*
 * Links a tab's search field and find pad to the editor's find manager and turns the manager's
 * flat list of hits into rows. Requests go out through start(), select() and the stepping methods;
 * hits come back through the listener set in init(), where sync() appends the new ones and
 * notifies. Changes of the selected hit go separately to the pad's callback. The manager is looked
 * up for each request, and while it is null requests to it are skipped and queries give zero,
 * false or -1.
 */
#include "workspace/arena/find/searcher.h"

#include "base/src/logger.h"
#include "base/src/text_util.h"
#include "pdf/src/editor.h"
#include "search_history.h"
#include "tabs/workspace.h"
#include "ui/services/logical_keyboard_key.h"
#include "ui/services/text_editing_operations.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/text_editing_controller.h"
#include "workspace/arena/side_panel_width.h"

namespace folivra {

namespace {

constexpr const char* kSearcherTag = "Searcher";

}  // namespace

Searcher::Searcher(const Workspace& workspace, Editor& editor)
    : workspace_(workspace),
      editor_(editor),
      width_(SidePanelWidth::kDefault),
      textController_(std::make_shared<ui::TextEditingController>()),
      focusNode_(std::make_unique<ui::FocusNode>(ui::FocusNode::Args{.debugLabel = "FindTextField"})) {}

Searcher::~Searcher() {
  // The listeners capture `this` and the editor outlives this object, so they must go. The pointer
  // is null if init() never found a manager.
  if (following_) {
    following_->removeListener(resultsListener_);
    following_->selectedNotifier().removeListener(selectedListener_);
  }
  focusNode_->removeListener(focusListener_);
}

FindManager* Searcher::findManager() const { return editor_.findManager(); }

void Searcher::init() {
  // A call made before the manager exists leaves no trace, so a later one can still succeed.
  if (following_ || !findManager()) return;
  following_ = findManager();
  resultsListener_ = following_->addListener([this] { sync(); });
  selectedListener_ = following_->selectedNotifier().addListener([this] { onSelectedChanged(); });
  focusNode_->onKeyEvent = [this](ui::FocusNode&, const ui::KeyEvent& event) { return onKey(event); };
  focusListener_ = focusNode_->addListener([this] { selectAllSearchText(); });
  // Hits found before (none, unless a search ran without the pad) show too.
  sync();
}

void Searcher::start(const std::string& text) {
  const std::string trimmed(trim(text));
  if (trimmed.empty()) {
    Logger::warn("search text is empty", kSearcherTag);
    return;
  }
  if (onStart_) onStart_();
  if (auto& tracer = editor_.services().tracer) tracer->event("find_start");
  // The old rows go before find(), so that hits reported during that call land in an empty list
  // and are counted from 0.
  reset();
  if (FindManager* manager = findManager()) manager->find(trimmed);
  show();
  textController_->setText(trimmed);
  focusFindTextField();
  ui::unawaited(SearchHistoryManager::instance().add(trimmed), kSearcherTag);
}

void Searcher::close() {
  if (FindManager* manager = findManager()) manager->stop();
  textController_->clear();
  hide();
  focusNode_->unfocus();
  editor_.requestFocus();
}

bool Searcher::visible() const { return visible_ && workspace_.isLoaded(); }

void Searcher::setVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  notifyListeners();
  if (!this->visible()) {
    if (auto& tracer = editor_.services().tracer) tracer->event("find_hide");
  }
}

void Searcher::setWidth(double width) {
  if (SidePanelWidth::apply(width, width_, visible_)) notifyListeners();
}

void Searcher::focusFindTextField() {
  focusNode_->requestFocus();
  selectAllSearchText();
}

void Searcher::selectAllSearchText() {
  textController_->setValue(ui::selectAllText(textController_->value()));
}

void Searcher::select(const FindResultItem& result) {
  if (FindManager* manager = findManager()) manager->setSelected(result);
}

void Searcher::forward() {
  if (FindManager* manager = findManager()) manager->forward();
}

void Searcher::backward() {
  if (FindManager* manager = findManager()) manager->backward();
}

int Searcher::resultCount() const {
  FindManager* manager = findManager();
  return manager ? static_cast<int>(manager->results().size()) : 0;
}

double Searcher::progress() const {
  FindManager* manager = findManager();
  return manager ? manager->progress() : 0;
}

bool Searcher::inProgress() const {
  FindManager* manager = findManager();
  return manager && manager->searching();
}

int Searcher::selectedResultIndex() const {
  FindManager* manager = findManager();
  return manager && manager->selected() ? manager->selected()->index : 0;
}

int Searcher::currentItemIndex() const {
  FindManager* manager = findManager();
  if (!manager || !manager->selected()) return -1;
  const int index = manager->selected()->index;
  // The bounds check covers a hit selected before sync() has taken it; it has no row yet and gives
  // -1.
  return index >= 0 && static_cast<std::size_t>(index) < rowOfResult_.size() ? rowOfResult_[index] : -1;
}

void Searcher::setFindpadCallbacks(std::function<void()> onStart, std::function<void()> onSelectedChanged) {
  onStart_ = std::move(onStart);
  onSelectedChanged_ = std::move(onSelectedChanged);
}

ui::KeyEventResult Searcher::onKey(const ui::KeyEvent& event) {
  using Key = ui::LogicalKeyboardKey;
  // Repeats count as presses, so holding an arrow key keeps stepping; releases are ignored.
  if (!event.isDownOrRepeat()) return ui::KeyEventResult::ignored;
  const Key& key = event.logicalKey;
  if (key == Key::escape || key == Key::tab) {
    close();
  } else if (key == Key::enter) {
    start(textController_->text());
  } else if (key == Key::arrowDown) {
    forward();
  } else if (key == Key::arrowUp) {
    backward();
  } else {
    return ui::KeyEventResult::ignored;
  }
  return ui::KeyEventResult::handled;
}

void Searcher::sync() {
  FindManager* manager = findManager();
  if (!manager) return;
  const std::vector<FindResultItem>& results = manager->results();
  // The manager started over without us (its results were emptied): so do
  // the rows, or they would show hits of the old search.
  if (results.size() < taken_) reset();
  // Only hits beyond `taken_` are handled, so frequent calls stay cheap. Hits on pages 0, 0 and 3
  // give the rows 0, hit 0, hit 1, 3, hit 2, and `rowOfResult_` becomes 1, 2, 4.
  for (; taken_ < results.size(); ++taken_) {
    const FindResultItem& result = results[taken_];
    if (pagesWithEntry_.insert(result.pageIndex).second) items_.emplace_back(result.pageIndex);
    if (result.index >= 0) {
      // Indexes may come out of order; the gaps hold -1 until their hit arrives.
      if (static_cast<std::size_t>(result.index) >= rowOfResult_.size())
        rowOfResult_.resize(result.index + 1, -1);
      // Read after the header went in and before the hit does, the size is the hit's own row.
      rowOfResult_[result.index] = static_cast<int>(items_.size());
    }
    items_.emplace_back(result);
  }
  // Sent even when no hit is new, since progress or the end of a search may be what changed.
  notifyListeners();
}

// These four describe the same rows and must be emptied together: a `taken_` left standing would
// make sync() skip the first hits of the next search. Listeners are not told; that is left to the
// caller.
void Searcher::reset() {
  items_.clear();
  pagesWithEntry_.clear();
  rowOfResult_.clear();
  taken_ = 0;
}

void Searcher::onSelectedChanged() {
  if (onSelectedChanged_) onSelectedChanged_();
}

}  // namespace folivra
