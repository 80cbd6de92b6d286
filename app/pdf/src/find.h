#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/src/native_message.h"
#include "pdf/src/document_managers.h"
#include "ui/foundation/change_notifier.h"

namespace folivra {

// One hit of a search, with its context on the page.
struct FindResultItem {
  // Its place in the engine's list of hits.
  int index = 0;
  int pageIndex = 0;
  std::string pre;
  std::string text;
  std::string post;

  bool operator==(const FindResultItem&) const = default;
};

// The text search of one open document: the engine searches and reports
// hits and progress; this keeps the hits in the engine's order, the
// progress and the hit the engine selected. Its listeners (the find pad)
// hear every change of these. Owned by the editor. Loop thread only.
class FindManager : public EditorPart, public ui::ChangeNotifier {
 public:
  static constexpr int kContextLength = 48;

  explicit FindManager(Editor& editor);
  ~FindManager() override;

  const std::string& text() const { return text_; }
  const std::vector<FindResultItem>& results() const { return results_; }
  // The share of the document searched, 0 to 1.
  double progress() const { return progress_; }
  bool searching() const { return searching_; }
  ui::ValueNotifier<std::optional<FindResultItem>>& selectedNotifier() { return selected_; }
  const std::optional<FindResultItem>& selected() const { return selected_.value(); }

  // Starts over with `text`: the hits are emptied and any running search
  // ends; an empty text searches nothing. Until stopped, the search starts
  // over whenever the document's pages change, since its hits name pages
  // by their old indexes.
  void find(std::string text);
  void stop();
  // Asks the engine to select `item`; the selection changes when the
  // engine says it did.
  void setSelected(const FindResultItem& item);

  // With no hit selected, forward selects the first.
  bool canForward() const;
  void forward();
  bool canBackward() const;
  void backward();

 private:
  void subscribe();
  void send(nlohmann::json message);
  void onMessage(const NativeMessagePtr& message);
  void onProgress(const NativeMessage& message);
  void onResult(const NativeMessage& message);
  void onSelectionChanged(const NativeMessage& message);
  void onPagesChanged();

  std::string text_;
  std::vector<FindResultItem> results_;
  double progress_ = 0;
  bool searching_ = false;
  ui::ValueNotifier<std::optional<FindResultItem>> selected_;
  bool listening_ = false;
  // A search was started and not stopped since.
  bool live_ = false;
  ui::ListenerId channelListener_{};
  ui::ListenerId pagesListener_{};
};

}  // namespace folivra
