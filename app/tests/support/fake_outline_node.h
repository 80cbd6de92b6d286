#pragma once

#include <memory>
#include <vector>

#include "pdf/src/outline.h"

namespace folivra::testing {

// Stands in for the outline view's nodes: the item a node shows and its
// child nodes, made the way the view makes them, through the manager.
struct FakeOutlineNode : OutlineViewNode {
  OutlineItem data;
  std::vector<std::shared_ptr<FakeOutlineNode>> children;

  const OutlineItem& item() const override { return data; }
  std::size_t childCount() const override { return children.size(); }
  const OutlineViewNode& childAt(std::size_t index) const override { return *children.at(index); }

  // The view's tree of `item` and everything below it.
  static std::shared_ptr<FakeOutlineNode> tree(OutlineManager& manager, const OutlineItem& item) {
    auto node = std::make_shared<FakeOutlineNode>();
    node->data = item.clone();
    for (const OutlineItem& child : item.children) {
      auto below = tree(manager, child);
      below->data = manager.createNode(node.get(), std::nullopt, &child, std::nullopt);
      node->children.push_back(std::move(below));
    }
    return node;
  }
};

}  // namespace folivra::testing
