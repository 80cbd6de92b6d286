#include "pdf/src/find.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/src/logger.h"
#include "pdf/src/channel.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"

namespace folivra {

using nlohmann::json;

namespace {

constexpr const char* kFindTag = "FindManager";

bool isIndex(const json& value) { return value.is_number_integer(); }

// A page's number must be one the rows can hold and count up from: a
// negative or wider value names no page.
bool isPageIndex(const json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() < std::numeric_limits<int>::max();
  if (!value.is_number_integer()) return false;
  const std::int64_t page = value.get<std::int64_t>();
  return page >= 0 && page < std::numeric_limits<int>::max();
}

}  // namespace

FindManager::FindManager(Editor& editor) : EditorPart(editor) {
  pagesListener_ = editor.document().pageOrderVersion().addListener([this] { onPagesChanged(); });
}

FindManager::~FindManager() {
  editor().document().pageOrderVersion().removeListener(pagesListener_);
  if (listening_ && editor().channel()) editor().channel()->removeListener(channelListener_);
}

void FindManager::subscribe() {
  PDFChannel* channel = editor().channel();
  if (listening_ || !channel) return;
  listening_ = true;
  channelListener_ = channel->addListener([this](const NativeMessagePtr& message) { onMessage(message); });
}

void FindManager::send(json message) {
  if (PDFChannel* channel = editor().channel()) ui::unawaited(channel->send(std::move(message)), kFindTag);
}

void FindManager::find(std::string text) {
  text_ = std::move(text);
  results_.clear();
  // Nothing of the old search may show in the new one: neither its share
  // searched nor its selected hit, whose index the new hits reuse.
  progress_ = 0;
  selected_.setValue(std::nullopt);
  subscribe();
  send(json{{"_name", "/Find.Stop"}});
  live_ = !text_.empty();
  if (live_) {
    searching_ = true;
    send(json{{"_name", "/Find.Start"}, {"text", text_}, {"caseSensitive", false}, {"contextLength", kContextLength}});
  }
  notifyListeners();
}

void FindManager::stop() {
  send(json{{"_name", "/Find.Stop"}});
  searching_ = false;
  live_ = false;
  notifyListeners();
}

// The engine renumbers and drops hits when pages move or go; rows and a
// selection kept from before would name other hits on other pages.
void FindManager::onPagesChanged() {
  if (live_) find(text_);
}

void FindManager::setSelected(const FindResultItem& item) {
  if (selected() == item) return;
  if (item.index < 0 || static_cast<std::size_t>(item.index) >= results_.size()) {
    Logger::warn("[find] cannot select hit " + std::to_string(item.index) + " of " +
                     std::to_string(results_.size()) + " results",
                 kFindTag);
    return;
  }
  send(json{{"_name", "/Find.Select"}, {"index", item.index}});
}

bool FindManager::canForward() const {
  if (!selected()) return !results_.empty();
  int index = selected()->index;
  return index >= 0 && index < static_cast<int>(results_.size()) - 1;
}

void FindManager::forward() {
  if (!canForward()) return;
  setSelected(results_[selected() ? static_cast<std::size_t>(selected()->index + 1) : 0]);
}

bool FindManager::canBackward() const {
  if (!selected()) return false;
  int index = selected()->index;
  return index > 0 && index < static_cast<int>(results_.size());
}

void FindManager::backward() {
  if (canBackward()) setSelected(results_[static_cast<std::size_t>(selected()->index - 1)]);
}

void FindManager::onMessage(const NativeMessagePtr& message) {
  const std::string& name = message->name();
  if (name == "/Find.Progress") {
    onProgress(*message);
  } else if (name == "/Find.Result") {
    onResult(*message);
  } else if (name == "/Find.SelectionChanged") {
    onSelectionChanged(*message);
  }
}

void FindManager::onProgress(const NativeMessage& message) {
  // "finded": the engine's spelling.
  const json& done = message["finded"];
  const json& total = message["total"];
  if (!isIndex(done) || !isIndex(total)) return;
  std::int64_t count = total.get<std::int64_t>();
  // A count outside 0..total still means "that far", not a bar past its ends.
  progress_ =
      count >= 1
          ? std::clamp(static_cast<double>(done.get<std::int64_t>()) / static_cast<double>(count), 0.0, 1.0)
          : 1.0;
  if (progress_ >= 1) searching_ = false;
  notifyListeners();
}

void FindManager::onResult(const NativeMessage& message) {
  const json& index = message["index"];
  const json& pageIndex = message["pageIndex"];
  if (!isIndex(index) || !isPageIndex(pageIndex) || !message["pre"].is_string() || !message["text"].is_string() ||
      !message["post"].is_string()) {
    Logger::warn("[find] /Find.Result is malformed: " + message.toString(), kFindTag);
    return;
  }
  // Hits may arrive out of order, but never with a gap.
  std::int64_t at = index.get<std::int64_t>();
  if (at < 0 || at > static_cast<std::int64_t>(results_.size())) return;
  results_.insert(results_.begin() + at,
                  FindResultItem{static_cast<int>(at), static_cast<int>(pageIndex.get<std::int64_t>()),
                                 message["pre"].get<std::string>(), message["text"].get<std::string>(),
                                 message["post"].get<std::string>()});
  notifyListeners();
}

void FindManager::onSelectionChanged(const NativeMessage& message) {
  const json& index = message["index"];
  if (!isIndex(index)) return;
  std::int64_t at = index.get<std::int64_t>();
  if (at < 0 || at >= static_cast<std::int64_t>(results_.size())) return;
  selected_.setValue(results_[static_cast<std::size_t>(at)]);
  notifyListeners();
}

}  // namespace folivra
