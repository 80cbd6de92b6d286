/*
 * Ties focus nodes to places in the widget tree. The state of a Focus borrows the node it is given
 * or makes one, attaches it under the node named by the nearest marker above, and wraps its child
 * in a marker of its own, so the focus tree follows the nesting of the widgets. When a marker
 * changes node, the states that depend on it attach again under the new one.
 */
#include "ui/widgets/focus_scope.h"

#include "ui/widgets/routes.h"

namespace ui {

namespace {

// Tells the Focus widgets below which node is their parent.
class FocusMarker : public InheritedWidget {
 public:
  FocusMarker(FocusNode* node, WidgetRef child) : InheritedWidget({}, std::move(child)), node(node) {}
  bool updateShouldNotify(const InheritedWidget& oldWidget) const override {
    return static_cast<const FocusMarker&>(oldWidget).node != node;
  }
  FocusNode* node;
};

class FocusState : public State<Focus> {
 public:
  void initState() override {
    takeNode();
    listener_ = node_->addListener([this] { focusChanged(); });
  }

  // Runs after initState and again when the marker above names another node. Without a marker the
  // parent is the root scope; without a manager either, the node stays unattached.
  void didChangeDependencies() override {
    auto* marker = context().dependOnInheritedWidgetOfExactType<FocusMarker>();
    FocusManager* manager = FocusManager::instance();
    FocusNode* parent = marker ? marker->node : manager ? &manager->rootScope() : nullptr;
    if (parent && parent != node_) node_->attach(*parent);
    node_->setContext(&context());
    // Dependency changes lead back here, so the flag limits the request to one per state.
    if (widget().args.autofocus && !autofocusAsked_) {
      autofocusAsked_ = true;
      // A control built anew on a page under another route (a dialog whose
      // controls come back while an alert stands over it) takes no focus
      // from that route: its keys would go to a control nobody sees. It
      // takes the focus once its own route is on top again.
      const ModalRoute* route = ModalRoute::of(context());
      if (FocusScopeNode* scope = node_->enclosingScope()) {
        if (!route || route->isCurrent()) {
          scope->autofocus(*node_);
        } else {
          scope->autofocusWhenFocused(*node_);
        }
      }
    }
  }

  void didUpdateWidget(const Focus& oldWidget) override {
    if (oldWidget.args.focusNode != widget().args.focusNode) {
      // Read before releaseNode clears node_. An update does not by itself run
      // didChangeDependencies, so the new node is attached here.
      FocusNode* parent = node_->parent();
      releaseNode();
      takeNode();
      listener_ = node_->addListener([this] { focusChanged(); });
      if (parent) node_->attach(*parent);
      node_->setContext(&context());
    } else {
      applySettings();
    }
  }

  void dispose() override { releaseNode(); }

  WidgetRef build(BuildContext&) override { return FocusMarker(node_, widget().args.child); }

 private:
  void takeNode() {
    const Focus& w = widget();
    if (w.args.focusNode) {
      node_ = w.args.focusNode;
    } else {
      own_ = w.makesScope ? std::make_unique<FocusScopeNode>() : std::make_unique<FocusNode>();
      node_ = own_.get();
    }
    // A borrowed node may have the focus already; starting from that, onFocusChange reports only
    // later changes.
    hadFocus_ = node_->hasFocus();
    applySettings();
  }

  // The listener goes first, so that losing the focus while leaving the tree does not reach
  // onFocusChange. An owned node detaches in its destructor; a borrowed one is detached by hand.
  void releaseNode() {
    node_->removeListener(listener_);
    if (own_) {
      own_.reset();
    } else if (node_->context() == &context()) {
      // Unless another Focus took the node over meanwhile (a node moved
      // from one widget to another in the same frame).
      node_->setContext(nullptr);
      node_->detach();
    }
    node_ = nullptr;
  }

  // Runs at each update with the same node too, so the node holds the newest onKeyEvent closure.
  // An option that goes from set to unset leaves its last value on the node.
  void applySettings() {
    const auto& a = widget().args;
    if (!a.debugLabel.empty()) node_->setDebugLabel(a.debugLabel);
    if (a.onKeyEvent) node_->onKeyEvent = a.onKeyEvent;
    if (a.canRequestFocus) node_->setCanRequestFocus(*a.canRequestFocus);
    if (a.skipTraversal) node_->setSkipTraversal(*a.skipTraversal);
    if (a.descendantsAreFocusable) node_->setDescendantsAreFocusable(*a.descendantsAreFocusable);
    if (a.descendantsAreTraversable) node_->setDescendantsAreTraversable(*a.descendantsAreTraversable);
  }

  // The node also notifies when only the primary focus changes: if that moves from this node to
  // one below, hasFocus() stays true and nothing is reported. hadFocus_ is stored before the
  // callback, which may move the focus and lead back here.
  void focusChanged() {
    bool has = node_->hasFocus();
    if (has == hadFocus_) return;
    hadFocus_ = has;
    if (widget().args.onFocusChange) widget().args.onFocusChange(has);
  }

  std::unique_ptr<FocusNode> own_;
  FocusNode* node_ = nullptr;
  ListenerId listener_{};
  bool hadFocus_ = false;
  bool autofocusAsked_ = false;
};

}  // namespace

std::unique_ptr<StateBase> Focus::createState() const { return std::make_unique<FocusState>(); }

FocusNode* Focus::maybeOf(BuildContext& context) {
  auto* marker = context.dependOnInheritedWidgetOfExactType<FocusMarker>();
  return marker ? marker->node : nullptr;
}

FocusNode& Focus::of(BuildContext& context) {
  if (FocusNode* node = maybeOf(context)) return *node;
  return FocusManager::instance()->rootScope();
}

FocusScope::FocusScope(Args a)
    : Focus({.key = std::move(a.key),
             .focusNode = a.node,
             .autofocus = a.autofocus,
             .onKeyEvent = std::move(a.onKeyEvent),
             .onFocusChange = std::move(a.onFocusChange),
             .canRequestFocus = a.canRequestFocus,
             .skipTraversal = a.skipTraversal,
             .debugLabel = std::move(a.debugLabel),
             .child = std::move(a.child)}) {
  makesScope = true;
}

FocusScopeNode& FocusScope::of(BuildContext& context) {
  FocusNode& node = Focus::of(context);
  if (FocusScopeNode* scope = node.nearestScope()) return *scope;
  return FocusManager::instance()->rootScope();
}

// The Focus is built whether excluding or not, so flipping the flag updates it in place and the
// subtree keeps its state.
WidgetRef ExcludeFocus::build(BuildContext&) const {
  return Focus({
      .canRequestFocus = false,
      .skipTraversal = true,
      .descendantsAreFocusable = !args.excluding,
      .child = args.child,
  });
}

}  // namespace ui
