/*
 * Keeps a tree of focus nodes in which one node holds the primary focus, and moves that focus on
 * request, by traversal or when its holder leaves the tree. A request is first recorded in the
 * history of each enclosing scope, then the manager switches the primary node and tells those
 * affected; a scope later uses its history to give the focus back. Key events climb from the
 * primary node towards the root. Nodes link to each other by plain pointers, so detaching must
 * clear histories, pending autofocus and the manager before the focus moves on.
 */
#include "ui/widgets/focus_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "ui/foundation/event_loop.h"
#include "ui/rendering/render_box.h"
#include "ui/rendering/viewport_reveal.h"
#include "ui/services/hardware_keyboard.h"
#include "ui/widgets/binding.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/scrollable.h"
#include "ui/widgets/text.h"

namespace ui {

namespace {

// Starts with the node itself and ends with the root; empty for null.
std::vector<FocusNode*> pathToRoot(FocusNode* node) {
  std::vector<FocusNode*> path;
  for (; node; node = node->parent()) path.push_back(node);
  return path;
}

bool contains(const std::vector<FocusNode*>& nodes, const FocusNode* node) {
  return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

// Where a node shows: its rectangle held inside every scrolling viewport
// around it. A control scrolled out of sight lies on the edge of the
// viewport it went past, so that it keeps its place among the viewport's
// other controls (ties keep their order) rather than sorting among what the
// screen shows beyond that edge. `viewport`: the nearest one around it.
Rect shownRect(const FocusNode& node, const RenderBox*& viewport) {
  Rect rect = node.rect();
  viewport = nullptr;
  const auto* box =
      node.context() ? dynamic_cast<const RenderBox*>(node.context()->findRenderObject()) : nullptr;
  while (box) {
    std::optional<ViewportReveal> reveal = findViewportReveal(*box);
    if (!reveal) break;
    if (!viewport) viewport = reveal->viewport;
    const Rect view = reveal->viewport->boundsInAncestor();
    // In a view from 0 to 300, a control from 500 to 540 shrinks to zero height at 300, while one
    // from 280 to 320 keeps 280 to 300.
    rect = {std::clamp(rect.left, view.left, view.right), std::clamp(rect.top, view.top, view.bottom),
            std::clamp(rect.right, view.left, view.right), std::clamp(rect.bottom, view.top, view.bottom)};
    // Going on from the viewport itself holds the rectangle inside outer viewports too.
    box = reveal->viewport;
  }
  return rect;
}

// `rowBottom` is how far down the node holds its row open: the bottom of its rectangle, or the top
// for a node that encloses other candidates.
struct Placed {
  FocusNode* node;
  Rect rect;
  double rowBottom;
};

// Reading order: rows from the top, where a row is a run of nodes whose
// vertical extents overlap (controls of different heights centred on one
// line are one row), then along each row in the text direction. Sorting by
// plain comparisons of rectangles cannot say this: overlap is no ordering.
// Ties keep the nodes' order.
void sortInReadingOrder(std::vector<Placed>& placed, TextDirection direction) {
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.rect.top < b.rect.top; });
  for (size_t start = 0; start < placed.size();) {
    double top = placed[start].rect.top;
    double bottom = placed[start].rowBottom;
    size_t end = start + 1;
    // `bottom` grows with the row, so extents 10-30, 20-50 and 45-60 form one row although the
    // first and last do not overlap. The test for an equal top lets in nodes of no height, such as
    // those held on a viewport's edge, which no strict overlap would catch.
    for (; end < placed.size() && (placed[end].rect.top < bottom || placed[end].rect.top == top); ++end) {
      bottom = std::max(bottom, placed[end].rowBottom);
    }
    std::stable_sort(placed.begin() + long(start), placed.begin() + long(end),
                     [direction](const Placed& a, const Placed& b) {
                       return direction == TextDirection::rtl ? a.rect.right > b.rect.right
                                                              : a.rect.left < b.rect.left;
                     });
    start = end;
  }
}

// The nodes in reading order where they show (shownRect). A node around
// other candidates (a dialog's own node) counts by its top only: its extent
// spans their rows and would run them all into one.
std::vector<FocusNode*> inReadingOrder(const std::vector<FocusNode*>& nodes, TextDirection direction) {
  std::unordered_set<const FocusNode*> candidates(nodes.begin(), nodes.end());
  std::unordered_set<const FocusNode*> enclosing;
  for (FocusNode* node : nodes) {
    for (FocusNode* above = node->parent(); above; above = above->parent()) {
      if (candidates.contains(above)) enclosing.insert(above);
    }
  }
  const auto place = [&enclosing](FocusNode* node, Rect rect) {
    return Placed{node, rect, enclosing.contains(node) ? rect.top : rect.bottom};
  };
  std::vector<Placed> placed;
  // Indexes into `placed`, by nearest viewport. A node has one nearest viewport, so the groups
  // share no slot and the order in which the map yields them does not matter.
  std::map<const RenderBox*, std::vector<size_t>> slotsInViewport;
  for (FocusNode* node : nodes) {
    const RenderBox* viewport = nullptr;
    Rect rect = shownRect(*node, viewport);
    if (viewport) slotsInViewport[viewport].push_back(placed.size());
    placed.push_back(place(node, rect));
  }
  // The focus tree's order is not always the layout's: a lazy list attaches
  // the rows it builds again after the rows that stayed. The nodes of one
  // viewport take its slots in the order they are laid out, so that those
  // held on one of its edges keep their order along it.
  for (const auto& [viewport, slots] : slotsInViewport) {
    std::vector<Placed> laid;
    // Sorted by the unclamped rectangles, since clamped ones coincide on an edge and could not
    // tell the nodes apart.
    for (size_t slot : slots) laid.push_back(place(placed[slot].node, placed[slot].node->rect()));
    sortInReadingOrder(laid, direction);
    // Copies, because the loop below overwrites the slots it would otherwise read from.
    std::unordered_map<const FocusNode*, Placed> shown;
    for (size_t slot : slots) shown.emplace(placed[slot].node, placed[slot]);
    // If slots 2 and 5 hold A and B but B is laid out first, B moves to slot 2 and A to 5, each
    // with its shown rectangle. The stable sort below then keeps that order where they tie.
    for (size_t i = 0; i < slots.size(); ++i) placed[slots[i]] = shown.at(laid[i].node);
  }
  sortInReadingOrder(placed, direction);
  std::vector<FocusNode*> ordered;
  for (const Placed& p : placed) ordered.push_back(p.node);
  return ordered;
}

// Left to right when there is no context or no Directionality around it.
TextDirection directionAt(const BuildContext* context) {
  const auto* found = context ? context->getInheritedWidgetOfExactType<Directionality>() : nullptr;
  return found ? found->textDirection : TextDirection::ltr;
}

}  // namespace

// --- FocusNode ---

FocusNode::FocusNode(Args args)
    : onKeyEvent(std::move(args.onKeyEvent)),
      debugLabel_(std::move(args.debugLabel)),
      canRequestFocus_(args.canRequestFocus),
      skipTraversal_(args.skipTraversal),
      descendantsAreFocusable_(args.descendantsAreFocusable),
      descendantsAreTraversable_(args.descendantsAreTraversable) {}

FocusNode::~FocusNode() {
  // Passing false keeps the dying node itself from being notified.
  detachFromParent(false);
  // Children are not owned: they outlive the node as roots of their own trees, without a manager.
  for (FocusNode* child : children_) {
    child->parent_ = nullptr;
    child->setManagerForTree(nullptr);
  }
}

// An ancestor blocks the node through `descendantsAreFocusable_` alone; one that merely cannot
// take the focus itself does not.
bool FocusNode::canRequestFocus() const {
  if (!canRequestFocus_) return false;
  for (FocusNode* a = parent_; a; a = a->parent_) {
    if (!a->descendantsAreFocusable_) return false;
  }
  return true;
}

void FocusNode::setCanRequestFocus(bool value) {
  if (value == canRequestFocus_) return;
  canRequestFocus_ = value;
  // The flag is already cleared here, so the search for a new holder passes over this node. Focus
  // held by a descendant stays where it is.
  if (!value && hasPrimaryFocus()) unfocus(UnfocusDisposition::previouslyFocusedChild);
}

void FocusNode::setDescendantsAreFocusable(bool value) {
  if (value == descendantsAreFocusable_) return;
  descendantsAreFocusable_ = value;
  // Only focus below this node is given up; the node may keep its own.
  if (!value && hasFocus() && !hasPrimaryFocus()) unfocus(UnfocusDisposition::previouslyFocusedChild);
}

// True for the primary node and for its ancestors.
bool FocusNode::hasFocus() const {
  FocusNode* primary = manager_ ? manager_->primaryFocus() : nullptr;
  return primary && (primary == this || isAncestorOf(*primary));
}

bool FocusNode::hasPrimaryFocus() const { return manager_ && manager_->primaryFocus() == this; }

bool FocusNode::isAncestorOf(const FocusNode& node) const {
  for (FocusNode* a = node.parent_; a; a = a->parent_) {
    if (a == this) return true;
  }
  return false;
}

FocusScopeNode* FocusNode::enclosingScope() const {
  for (FocusNode* a = parent_; a; a = a->parent_) {
    if (a->isScope()) return static_cast<FocusScopeNode*>(a);
  }
  return nullptr;
}

FocusScopeNode* FocusNode::nearestScope() { return enclosingScope(); }

FocusManager* FocusNode::manager() const { return manager_; }

// An empty rectangle when the node has no context, no render box or no size yet.
Rect FocusNode::rect() const {
  auto* box = context_ ? dynamic_cast<RenderBox*>(context_->findRenderObject()) : nullptr;
  return box && box->hasSize() ? box->boundsInAncestor() : Rect{};
}

// Attaching to the present parent changes nothing; otherwise the node leaves its old parent first
// and becomes the last child of the new one.
void FocusNode::attach(FocusNode& parent) {
  if (parent_ == &parent) return;
  detach();
  parent_ = &parent;
  parent.children_.push_back(this);
  setManagerForTree(parent.manager_);
  // Needs the manager set above, since without one a request would just be remembered again.
  if (manager_) applyFocusRequestedWhileDetached();
}

void FocusNode::applyFocusRequestedWhileDetached() {
  if (focusRequestedWhileDetached_) {
    focusRequestedWhileDetached_ = false;
    requestFocus();
  }
  // Requests run listeners that may move nodes about, hence the copy and the parent check. A
  // parent's request goes before its children's, so where several were waiting, a later granted
  // one takes the focus over.
  for (FocusNode* child : std::vector<FocusNode*>(children_)) {
    if (child->parent_ == this) child->applyFocusRequestedWhileDetached();
  }
}

void FocusNode::detach() { detachFromParent(true); }

void FocusNode::detachFromParent(bool notifySelf) {
  if (!parent_) return;
  // Scope, focus and path are read while the parent links still stand; they cannot be found once
  // the node is cut off.
  FocusScopeNode* formerScope = enclosingScope();
  bool hadFocus = hasFocus();
  std::vector<FocusNode*> formerPath = hadFocus ? pathToRoot(manager_->primaryFocus()) : std::vector<FocusNode*>{};
  for (FocusScopeNode* scope = formerScope; scope; scope = scope->enclosingScope()) scope->forget(*this);
  std::erase(parent_->children_, this);
  parent_ = nullptr;
  FocusManager* manager = manager_;
  if (manager) manager->forgetNode(*this);
  setManagerForTree(nullptr);
  // Comes last, when the subtree is out of the histories and has no manager, so the focus cannot
  // land in it again.
  if (manager && hadFocus) manager->subtreeDetached(formerScope, formerPath, notifySelf ? nullptr : this);
}

void FocusNode::setManagerForTree(FocusManager* manager) {
  // The old manager must drop its pending autofocus for each node that leaves.
  if (manager_ && manager_ != manager) manager_->forgetNode(*this);
  manager_ = manager;
  for (FocusNode* child : children_) child->setManagerForTree(manager);
}

void FocusNode::requestFocus() { doRequestFocus(true); }

void FocusNode::doRequestFocus(bool findFirstFocus) {
  (void)findFirstFocus;
  if (!manager_) {
    // Without a manager there is no focus to take; attaching to a managed tree replays the
    // request.
    focusRequestedWhileDetached_ = true;
    return;
  }
  if (!canRequestFocus()) return;
  // Recorded before the switch, so that listeners told of it find the histories up to date.
  markAsFocusedChildOfScopes();
  manager_->setPrimaryFocus(this);
}

// For a node N in scope S under the root, S's history ends with N and the root's with S. Erasing
// first keeps each entry single and moves it to the most recent place.
void FocusNode::markAsFocusedChildOfScopes() {
  FocusNode* focused = this;
  for (FocusNode* a = parent_; a; a = a->parent_) {
    if (!a->isScope()) continue;
    auto& history = static_cast<FocusScopeNode*>(a)->history_;
    std::erase(history, focused);
    history.push_back(focused);
    focused = a;
  }
}

void FocusNode::unfocus(UnfocusDisposition disposition) {
  // Also withdraws a request made before the node was attached.
  focusRequestedWhileDetached_ = false;
  if (!hasFocus() || !manager_) return;
  FocusScopeNode* scope = enclosingScope();
  if (!scope) return;  // the root scope keeps the focus
  FocusScopeNode& root = manager_->rootScope();
  // With history A, B and B focused, this disposition leaves the focus on the scope itself and
  // empties the history, while the other forgets B and returns to A.
  if (disposition == UnfocusDisposition::scope) {
    if (scope->canRequestFocus()) scope->history_.clear();
    while (!scope->canRequestFocus()) scope = scope->enclosingScope() ? scope->enclosingScope() : &root;
    scope->doRequestFocus(false);
  } else {
    scope->forget(*this);
    while (!scope->canRequestFocus()) {
      scope = scope->enclosingScope() ? scope->enclosingScope() : &root;
      scope->forget(*this);
    }
    scope->doRequestFocus(true);
  }
}

// Depth first, a node before its descendants. A child that is skipped or cannot take the focus
// still has its own descendants listed, and nested scopes are entered too; the callers filter out
// the scope nodes.
std::vector<FocusNode*> FocusNode::traversalDescendants() const {
  std::vector<FocusNode*> found;
  if (!descendantsAreFocusable_ || !descendantsAreTraversable_) return found;
  for (FocusNode* child : children_) {
    if (child->canRequestFocus() && !child->skipTraversal_) found.push_back(child);
    auto below = child->traversalDescendants();
    found.insert(found.end(), below.begin(), below.end());
  }
  return found;
}

bool FocusNode::nextFocus() { return moveInOrder(1); }
bool FocusNode::previousFocus() { return moveInOrder(-1); }

bool FocusNode::moveInOrder(int step) {
  FocusScopeNode* scope = nearestScope();
  if (!scope) return false;
  std::vector<FocusNode*> candidates = scope->traversalDescendants();
  std::erase_if(candidates, [](FocusNode* n) { return n->isScope(); });
  if (candidates.empty()) return false;
  candidates = inReadingOrder(candidates, directionAt(scope->context() ? scope->context() : context_));
  auto current = std::find(candidates.begin(), candidates.end(), this);
  FocusNode* target;
  // A node that is no candidate itself, such as one skipped in traversal, enters the order at its
  // near end: the first going forward, the last going back.
  if (current == candidates.end()) {
    target = step > 0 ? candidates.front() : candidates.back();
  } else {
    long n = long(candidates.size());
    // Adding `n` keeps the dividend from going negative: with three candidates, stepping back from
    // 0 gives (0 - 1 + 3) % 3 = 2, and forward from 2 wraps to 0.
    long index = ((current - candidates.begin()) + step + n) % n;
    target = candidates[size_t(index)];
  }
  if (target == this) return false;
  traverseTo(*target);
  return true;
}

void FocusNode::traverseTo(FocusNode& target) {
  target.requestFocus();
  // The request may be refused, and then nothing should scroll.
  if (target.hasPrimaryFocus() && target.context()) Scrollable::ensureVisible(*target.context());
}

bool FocusNode::focusInDirection(TraversalDirection direction) {
  FocusScopeNode* scope = nearestScope();
  if (!scope) return false;
  Offset from = rect().center();
  FocusNode* best = nullptr;
  double bestScore = std::numeric_limits<double>::infinity();
  for (FocusNode* candidate : scope->traversalDescendants()) {
    if (candidate == this || candidate->isScope()) continue;
    // Measured between centres; `along` is the distance in the direction of travel, `across` the
    // sideways offset.
    Offset d = candidate->rect().center() - from;
    double along = 0, across = 0;
    switch (direction) {
      case TraversalDirection::up: along = -d.dy, across = d.dx; break;
      case TraversalDirection::down: along = d.dy, across = d.dx; break;
      case TraversalDirection::left: along = -d.dx, across = d.dy; break;
      case TraversalDirection::right: along = d.dx, across = d.dy; break;
    }
    // Drops what lies behind or exactly level.
    if (along <= 0) continue;
    // Prefer what lies straight ahead over what is nearer but off to the side.
    double score = along + 2 * std::abs(across);
    // Going right, a candidate 100 ahead scores 100 and beats one 60 ahead but 30 to the side,
    // which scores 120. On equal scores the earlier in the tree stays.
    if (score < bestScore) {
      bestScore = score;
      best = candidate;
    }
  }
  if (!best) return false;
  traverseTo(*best);
  return true;
}

// --- FocusScopeNode ---

FocusScopeNode::~FocusScopeNode() = default;

// Drops the node's descendants as well, which it finds by their parent links, so call it while the
// subtree is still whole.
void FocusScopeNode::forget(const FocusNode& node) {
  std::erase_if(history_, [&](FocusNode* n) { return n == &node || node.isAncestorOf(*n); });
}

// Entries at the end of the history that cannot take the focus are discarded for good. A
// remembered child that is itself a scope repeats the search in its own history; with no child
// left, the scope takes the focus itself.
void FocusScopeNode::doRequestFocus(bool findFirstFocus) {
  while (focusedChild() && !focusedChild()->canRequestFocus()) history_.pop_back();
  FocusNode* child = focusedChild();
  if (!findFirstFocus || !child) {
    FocusNode::doRequestFocus(false);
    return;
  }
  child->doRequestFocus(true);
}

// The request is queued, not carried out at once, and ignored when the scope already has a focused
// child.
void FocusScopeNode::autofocus(FocusNode& node) {
  if (focusedChild() || !manager()) return;
  manager()->requestAutofocus(*this, node);
}

// Moves no focus now: the node becomes the scope's remembered child and gets the focus when the
// scope is next asked to find one.
void FocusScopeNode::autofocusWhenFocused(FocusNode& node) {
  if (focusedChild() || node.enclosingScope() != this) return;
  history_.push_back(&node);
}

// A scope that sits elsewhere in a tree is left alone; one without a parent is attached here.
void FocusScopeNode::setFirstFocus(FocusScopeNode& scope) {
  if (scope.parent() != nullptr && !isAncestorOf(scope)) return;
  if (!scope.parent()) scope.attach(*this);
  if (hasFocus()) {
    scope.doRequestFocus(true);
  } else {
    // Without the focus here, the scope is just remembered as the most recent child.
    std::erase(history_, &scope);
    history_.push_back(&scope);
  }
}

// --- FocusManager ---

FocusManager::FocusManager() : rootScope_(std::make_unique<FocusScopeNode>(FocusNode::Args{.debugLabel = "Root Focus Scope"})) {
  // The root has no parent to attach to, so its manager is set directly, and it holds the focus
  // from the start.
  rootScope_->manager_ = this;
  primaryFocus_ = rootScope_.get();
}

FocusManager::~FocusManager() {
  // Cleared first, so that the detaching below finds no focus to hand on.
  primaryFocus_ = nullptr;
  pendingAutofocus_.clear();
  // Nodes still attached (held by others) are left without a manager.
  for (FocusNode* child : std::vector<FocusNode*>(rootScope_->children_)) child->detach();
  rootScope_->manager_ = nullptr;
}

FocusManager* FocusManager::instance() {
  WidgetsBinding* binding = WidgetsBinding::instance();
  return binding ? &binding->focusManager() : nullptr;
}

bool FocusManager::handleKeyEvent(const KeyEvent& event) {
  // Updated before the handlers run, so that they see the key state with this event included.
  HardwareKeyboard::instance().handleKeyEvent(event);
  std::weak_ptr<bool> alive = alive_;
  std::uint64_t detachCount = detachCount_;
  for (FocusNode* node = primaryFocus_; node; node = node->parent()) {
    if (!node->onKeyEvent) continue;
    // A copy, since the handler may replace the callback or destroy its node while it runs.
    FocusOnKeyEventCallback handler = node->onKeyEvent;
    KeyEventResult result = handler(*node, event);
    if (result == KeyEventResult::handled) return true;
    // `alive` is tested before `detachCount_` is read below, because a handler may have destroyed
    // the manager.
    if (result == KeyEventResult::skipRemainingHandlers || alive.expired()) return false;
    // The handler removed nodes, perhaps this one: the path is gone.
    if (detachCount != detachCount_) return false;
  }
  return false;
}

void FocusManager::setPrimaryFocus(FocusNode* node) {
  if (node == primaryFocus_) return;
  std::vector<FocusNode*> oldPath = pathToRoot(primaryFocus_);
  std::vector<FocusNode*> newPath = pathToRoot(node);
  FocusNode* old = primaryFocus_;
  primaryFocus_ = node;
  // Nodes whose state changes: the old and new primary, and ancestors on just one of the two
  // paths. Moving from A to its sibling B tells A and B but not their parent; moving from A to
  // that parent tells both.
  std::vector<FocusNode*> changed;
  for (FocusNode* n : oldPath) {
    if (n == old || !contains(newPath, n)) changed.push_back(n);
  }
  for (FocusNode* n : newPath) {
    if ((n == node || !contains(oldPath, n)) && !contains(changed, n)) changed.push_back(n);
  }
  for (FocusNode* n : changed) n->notifyListeners();
  notifyListeners();
}

void FocusManager::subtreeDetached(FocusScopeNode* formerScope, const std::vector<FocusNode*>& formerPath,
                                   const FocusNode* dying) {
  // Cleared so that the switch below does not start from a node that has left the tree.
  primaryFocus_ = nullptr;
  FocusScopeNode* scope = formerScope && formerScope->manager() == this ? formerScope : rootScope_.get();
  while (scope != rootScope_.get() && !scope->canRequestFocus()) {
    scope = scope->enclosingScope() ? scope->enclosingScope() : rootScope_.get();
  }
  scope->doRequestFocus(true);
  // The scope may have refused the focus; the root then holds it.
  if (!primaryFocus_) setPrimaryFocus(rootScope_.get());
  // The focus change above started from no focus, so it told only the new
  // path; the old one (the detached nodes and the ancestors they left) is
  // told here, or Focus widgets above the removed one would still believe
  // they hold the focus.
  std::vector<FocusNode*> losers;
  for (FocusNode* n : formerPath) {
    // Ancestors shared with the new holder still have the focus and are not told again.
    if (n != dying && !n->hasFocus()) losers.push_back(n);
  }
  for (FocusNode* n : losers) n->notifyListeners();
}

void FocusManager::forgetNode(FocusNode& node) {
  // Tells a key event on its way up that the path it follows may be gone.
  ++detachCount_;
  std::erase_if(pendingAutofocus_, [&](const Autofocus& a) { return a.node == &node || a.scope == &node; });
}

void FocusManager::requestAutofocus(FocusScopeNode& scope, FocusNode& node) {
  bool first = pendingAutofocus_.empty();
  pendingAutofocus_.push_back({&scope, &node});
  // One microtask serves the whole batch; the first entry has scheduled it.
  if (!first) return;
  EventLoop::current().scheduleMicrotask([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) applyAutofocus();
  });
}

void FocusManager::applyAutofocus() {
  // Emptied before any request runs, so that an autofocus asked for by a listener starts a new
  // batch with its own microtask.
  auto pending = std::move(pendingAutofocus_);
  pendingAutofocus_.clear();
  for (const Autofocus& a : pending) {
    // Tested again for each entry: once one node of a scope has got the focus, later ones for that
    // scope are passed over.
    if (!a.scope->focusedChild() && a.node->manager() == this) a.node->requestFocus();
  }
}

}  // namespace ui
