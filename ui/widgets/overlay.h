#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/widgets/framework.h"

namespace ui {

class OverlayState;
class OverlayEntryState;

// One layer of an overlay, built by its builder. The content fills the
// overlay, or places itself with Positioned.
//
//   auto entry = OverlayEntry::create({.builder = [](BuildContext&) { return Positioned(...); }});
//   Overlay::of(context)->insert(entry);
//   ...
//   entry->remove();
class OverlayEntry {
 public:
  struct Args {
    std::function<WidgetRef(BuildContext&)> builder;
    // Hides the entries below it, once shown.
    bool opaque = false;
    // Entries below an opaque one keep their state (off-screen, animations
    // muted) when set; otherwise they are not built at all.
    bool maintainState = false;
  };
  static std::shared_ptr<OverlayEntry> create(Args args) { return std::make_shared<OverlayEntry>(std::move(args)); }
  explicit OverlayEntry(Args args);
  OverlayEntry(const OverlayEntry&) = delete;
  OverlayEntry& operator=(const OverlayEntry&) = delete;

  // Takes the entry out of its overlay; nothing when it is in none.
  void remove();
  // Builds the entry's content again at the next frame.
  void markNeedsBuild();
  bool mounted() const { return overlay_ != nullptr; }
  OverlayState* overlay() const { return overlay_; }

  bool opaque() const { return opaque_; }
  void setOpaque(bool opaque);
  bool maintainState() const { return maintainState_; }
  void setMaintainState(bool maintainState);

  std::function<WidgetRef(BuildContext&)> builder;

 private:
  friend class OverlayState;
  friend class OverlayEntryState;

  std::uint64_t id_;
  bool opaque_;
  bool maintainState_;
  OverlayState* overlay_ = nullptr;
  OverlayEntryState* state_ = nullptr;
};

using OverlayEntries = std::vector<std::shared_ptr<OverlayEntry>>;

// A stack of entries that can be added and removed independently of the
// tree: popups, dialogs, drag feedback and tooltips float here.
class Overlay : public StatefulWidget {
 public:
  struct Args {
    Key key;
    OverlayEntries initialEntries;
  };
  explicit Overlay(Args args) : StatefulWidget(std::move(args.key)), initialEntries(std::move(args.initialEntries)) {}
  // The nearest overlay above `context`, or the outermost with
  // `rootOverlay`; null when there is none.
  static OverlayState* of(const BuildContext& context, bool rootOverlay = false);
  std::unique_ptr<StateBase> createState() const override;
  OverlayEntries initialEntries;
};

// Where OverlayState::insert puts entries: on top unless one is given.
struct OverlayPlacement {
  const OverlayEntry* below = nullptr;
  const OverlayEntry* above = nullptr;
};

class OverlayState : public State<Overlay> {
 public:
  // Inserts on top, or just below or above an entry of this overlay.
  void insert(std::shared_ptr<OverlayEntry> entry, OverlayPlacement placement = {});
  void insertAll(const OverlayEntries& entries, OverlayPlacement placement = {});
  // Bottom to top.
  const OverlayEntries& entries() const { return entries_; }

  void initState() override;
  void dispose() override;
  WidgetRef build(BuildContext& context) override;

 private:
  friend class OverlayEntry;
  void remove(OverlayEntry& entry);
  void entryChanged() { setState(); }

  OverlayEntries entries_;
};

}  // namespace ui
