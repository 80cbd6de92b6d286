#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/src/logger.h"
#include "pdf/src/para/para_host.h"
#include "pdf/src/para/para_layout.h"
#include "pdf/src/para/para_local_delta.h"
#include "pdf/src/para/reply_delta.h"
#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"

namespace folivra {

// The edit command that syncs a local delta with the engine; none for a
// selection, which the engine does not keep, and for an unknown kind
// (reported).
std::optional<nlohmann::json> paraEditCommand(const ParaLocalDelta& delta);

// The engine side of one paragraph: the serial queue that sends each local
// change as one "/Edit" and merges its reply before the next leaves, and the
// mirror of the engine's layout that answers the editor's geometric
// questions. Listeners hear of every merged reply. Loop thread only; a
// backend that its paragraph dropped keeps sending what it has queued.
class ParaBackend : public ui::ChangeNotifier, public Logging {
 public:
  explicit ParaBackend(ParaHost& para);
  ~ParaBackend() override;

  // --- Queue ---

  void push(std::shared_ptr<const ParaLocalDelta> delta);
  // Runs `callback` once every task queued before it is done.
  void call(std::function<void()> callback, std::string debugLabel = "");
  // The characters once every task queued before is done.
  ui::Future<std::vector<ParaChar>> chars();
  // Loads the mirror with "/LoadData" unless it is loaded; whether it is
  // loaded afterwards. A failed or dropped load leaves it unloaded, so that
  // the next call tries again.
  ui::Future<bool> init();
  // Returns once the queue neither runs nor loads, or gives up (reported)
  // after six waits of 50 ms.
  ui::Future<void> waitUntilIdle();
  bool isBusy() const { return busy_; }
  bool isLoading() const { return loading_; }

  // Merges the "data" object of an engine reply into the mirror and
  // notifies the listeners; a data object without "props" changes nothing.
  ui::Future<void> applyReplyDelta(const nlohmann::json& data);

  // --- Mirror ---

  bool inited() const { return inited_; }
  const std::string& alignment() const { return alignment_; }
  std::int64_t beginningStyle() const { return beginningStyle_; }
  // The one style of every character (style 0 for an empty paragraph); null
  // when they differ.
  const ParaHost::StylePtr& unitedStyle() const { return unitedStyle_; }
  const std::vector<ParaChar>& currentChars() const { return mirror_.chars; }
  const std::vector<LineMetrics>& lines() const { return mirror_.lines; }
  std::u16string text() const;

  // --- Geometry, in view space ---

  std::vector<TextBox> getBoxesForRange(int start, int end) const;
  TextPosition getPositionForOffset(ui::Offset viewPoint) const;
  ui::TextRange getWordBoundary(TextPosition position) const;
  // (-1, -1) when no line holds the offset.
  ui::TextRange getLineBoundary(TextPosition position) const;
  double getPreferredLineHeight(ui::TextSelection selection) const;
  double alphabeticBaseline() const { return baseline_ * para_.zoom(); }
  double ideographicBaseline() const { return baseline_ * para_.zoom(); }
  // The block's size in view units.
  ui::Size viewSize() const;

 private:
  struct CallbackTask {
    std::function<void()> callback;
    std::string label;
  };
  using Task = std::variant<std::shared_ptr<const ParaLocalDelta>, CallbackTask>;

  static std::string describe(const Task& task);
  void pushTask(Task task);
  ui::Future<void> eatTasks();
  ui::Future<void> eatDeltaTask(std::shared_ptr<const ParaLocalDelta> delta);
  ui::Future<bool> load();
  // Reports a failed reply; whether the reply succeeded.
  bool checkReply(const NativeMessage& reply, const char* name) const;
  void normalize();
  ui::Future<void> updateUnitedStyle();
  ui::Rect toView(const ui::Rect& pageRect) const;

  ParaHost& para_;
  std::deque<Task> tasks_;
  bool busy_ = false;
  bool loading_ = false;
  ui::Future<bool> load_;  // the load under way, which a second init waits for

  ParaMirror mirror_;
  bool inited_ = false;
  std::string alignment_ = "left";
  std::int64_t beginningStyle_ = 0;
  ParaHost::StylePtr unitedStyle_;
  std::uint64_t unitedStyleRequests_ = 0;
  double baseline_ = 0;  // page space, from the block's top
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
