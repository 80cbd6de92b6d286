/*
 * Keeps an ordered list of entries and shows them as a stack, the last one on top. Inserting or
 * removing entries, or changing an entry's flags, asks the overlay state for a rebuild, and the
 * build then picks the entries to include and counts those to leave unpainted. Theatre carries
 * that count to its render object. The state of an entry's widget registers itself with the entry,
 * so one entry can rebuild its content without the rest. Both links back from an entry are raw
 * pointers, cleared when the overlay or the entry's state is disposed.
 */
#include "ui/widgets/overlay.h"

#include <algorithm>

#include "ui/rendering/stack.h"
#include "ui/widgets/render_object_widget.h"
#include "ui/widgets/ticker_provider.h"

namespace ui {

namespace {

// A plain counter without locking, so entries must not be created on several threads at once.
std::uint64_t nextEntryId = 1;

// A stack whose first children are off-screen: laid out, but neither
// painted nor hit.
class RenderTheatre : public RenderStack {
 public:
  RenderTheatre() : RenderStack({.fit = StackFit::expand, .clip = Clip::none}) {}
  // The count decides what is painted and hit, not how children are laid out, so a repaint is
  // enough.
  void setSkipCount(size_t count) {
    if (count == skipCount_) return;
    skipCount_ = count;
    markNeedsPaint();
  }
  const char* debugName() const override { return "RenderTheatre"; }

 protected:
  void paint(PaintingContext& context, Offset offset) override {
    const auto& all = children();
    // The count is set before the element brings in the children, so it can exceed their number
    // for a while; the min then paints none instead of reading past the end.
    for (size_t i = std::min(skipCount_, all.size()); i < all.size(); ++i) {
      context.paintChild(*all[i], offset + offsetOf(*all[i]));
    }
  }
  bool hitTestChildren(HitTestResult& result, Offset position) override {
    const auto& all = children();
    // Goes from the top down, so the uppermost child takes the hit. With 4 children and 1 skipped,
    // i runs 4, 3, 2 and tests children 3, 2 and 1.
    for (size_t i = all.size(); i > std::min(skipCount_, all.size()); --i) {
      RenderBox* child = all[i - 1];
      if (result.addWithPaintOffset(offsetOf(*child), position,
                                    [child](HitTestResult& r, Offset p) { return child->hitTest(r, p); })) {
        return true;
      }
    }
    return false;
  }

 private:
  size_t skipCount_ = 0;
};

class Theatre : public MultiChildRenderObjectWidget {
 public:
  Theatre(size_t skipCount, Widgets children) : MultiChildRenderObjectWidget({}, std::move(children)), skipCount(skipCount) {}
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override {
    auto theatre = std::make_unique<RenderTheatre>();
    theatre->setSkipCount(skipCount);
    return theatre;
  }
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override {
    static_cast<RenderTheatre&>(renderObject).setSkipCount(skipCount);
  }
  size_t skipCount;
};

class OverlayEntryWidget : public StatefulWidget {
 public:
  explicit OverlayEntryWidget(std::shared_ptr<OverlayEntry> entry) : entry(std::move(entry)) {}
  std::unique_ptr<StateBase> createState() const override;
  // Shared ownership: the state still detaches from the entry in dispose, when the overlay may
  // already have dropped its own reference.
  std::shared_ptr<OverlayEntry> entry;
};

}  // namespace

// Builds one entry; the entry asks it to rebuild.
class OverlayEntryState : public State<OverlayEntryWidget> {
 public:
  void initState() override { attach(); }
  void didUpdateWidget(const OverlayEntryWidget& oldWidget) override {
    if (oldWidget.entry == widget().entry) return;
    // The old entry must let go of this state, or its markNeedsBuild would go on rebuilding
    // content that belongs to another entry.
    detach(*oldWidget.entry);
    attach();
  }
  void dispose() override { detach(*widget().entry); }
  WidgetRef build(BuildContext& context) override {
    const auto& builder = widget().entry->builder;
    return builder ? builder(context) : nullptr;
  }
  void rebuild() { setState(); }

 private:
  void attach() { widget().entry->state_ = this; }
  void detach(OverlayEntry& entry) {
    // Clears the link only while it points here, so a state that attached to the same entry later
    // keeps its own.
    if (entry.state_ == this) entry.state_ = nullptr;
  }
};

std::unique_ptr<StateBase> OverlayEntryWidget::createState() const { return std::make_unique<OverlayEntryState>(); }

// --- OverlayEntry ---

OverlayEntry::OverlayEntry(Args args)
    : builder(std::move(args.builder)), id_(nextEntryId++), opaque_(args.opaque), maintainState_(args.maintainState) {}

void OverlayEntry::remove() {
  if (overlay_) overlay_->remove(*this);
}

void OverlayEntry::markNeedsBuild() {
  if (state_) state_->rebuild();
}

void OverlayEntry::setOpaque(bool opaque) {
  if (opaque_ == opaque) return;
  opaque_ = opaque;
  if (overlay_) overlay_->entryChanged();
}

void OverlayEntry::setMaintainState(bool maintainState) {
  if (maintainState_ == maintainState) return;
  maintainState_ = maintainState;
  if (overlay_) overlay_->entryChanged();
}

// --- Overlay ---

OverlayState* Overlay::of(const BuildContext& context, bool rootOverlay) {
  return rootOverlay ? context.findRootAncestorStateOfType<OverlayState>()
                     : context.findAncestorStateOfType<OverlayState>();
}

std::unique_ptr<StateBase> Overlay::createState() const { return std::make_unique<OverlayState>(); }

void OverlayState::initState() { insertAll(widget().initialEntries); }

void OverlayState::dispose() {
  // Entries are shared and may outlive the overlay; without this a later remove() would call into
  // a destroyed state.
  for (auto& entry : entries_) entry->overlay_ = nullptr;
  entries_.clear();
}

void OverlayState::insert(std::shared_ptr<OverlayEntry> entry, OverlayPlacement placement) { insertAll({std::move(entry)}, placement); }

void OverlayState::insertAll(const OverlayEntries& entries, OverlayPlacement placement) {
  auto position = entries_.end();
  auto find = [this](const OverlayEntry* e) {
    return std::find_if(entries_.begin(), entries_.end(), [e](const auto& x) { return x.get() == e; });
  };
  // `below` wins over `above`, and a target that is not in this overlay falls back to the top. In
  // [A, B, C], below B gives index 1 and above B gives index 2.
  if (placement.below && find(placement.below) != entries_.end()) position = find(placement.below);
  else if (placement.above && find(placement.above) != entries_.end()) position = find(placement.above) + 1;
  OverlayEntries added;
  for (const auto& entry : entries) {
    // An entry lives in one overlay at a time.
    if (!entry || entry->overlay_) continue;
    // Set inside the loop, so an entry listed twice is skipped the second time.
    entry->overlay_ = this;
    added.push_back(entry);
  }
  if (added.empty()) return;
  // `position` is still valid because the loop filled only `added`; the entries keep their given
  // order.
  entries_.insert(position, added.begin(), added.end());
  setState();
}

void OverlayState::remove(OverlayEntry& entry) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.get() == &entry; });
  if (it == entries_.end()) return;
  entry.overlay_ = nullptr;
  // Kept alive until this call ends: the caller may hold only this reference.
  std::shared_ptr<OverlayEntry> keep = *it;
  entries_.erase(it);
  setState();
}

WidgetRef OverlayState::build(BuildContext&) {
  // Entries below the topmost opaque one are off-screen.
  size_t firstOnstage = 0;
  // Without an opaque entry firstOnstage stays 0 and the whole list is on-screen.
  for (size_t i = entries_.size(); i > 0; --i) {
    if (entries_[i - 1]->opaque()) {
      firstOnstage = i - 1;
      break;
    }
  }
  Widgets children;
  size_t offstage = 0;
  // For [A maintained, B, C opaque, D], firstOnstage is 2: A is built off-screen, B is left out,
  // and the children are A, C, D with a skip count of 1. The off-screen ones come first, which is
  // why a single count can describe them.
  for (size_t i = 0; i < entries_.size(); ++i) {
    const auto& entry = entries_[i];
    bool onstage = i >= firstOnstage;
    if (!onstage && !entry->maintainState()) continue;
    if (!onstage) ++offstage;
    // The key lets the element of an entry be found again when entries around it come or go, so
    // its state survives a change of index.
    children.push_back(TickerMode({.key = ValueKey<std::uint64_t>(entry->id_),
                                   .enabled = onstage,
                                   .child = OverlayEntryWidget(entry)}));
  }
  return Theatre(offstage, std::move(children));
}

}  // namespace ui
