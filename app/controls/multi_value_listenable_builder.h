#pragma once

#include <functional>
#include <vector>

#include "ui/widgets/listenable_builder.h"

namespace folivra {

// Rebuilds part of a screen whenever any of several value holders changes.
// It listens while shown, moves its listener when given other holders, and
// owns none of them.
template <class T>
class MultiValueListenableBuilder : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    std::vector<ui::ValueListenable<T>*> valueListenables;
    // The child is always null; it is there for the builders' common shape.
    std::function<ui::WidgetRef(ui::BuildContext&, const ui::WidgetRef& child)> builder;
  };
  explicit MultiValueListenableBuilder(Args args) : StatelessWidget(args.key), args(std::move(args)) {}

  ui::WidgetRef build(ui::BuildContext&) const override {
    std::vector<ui::Listenable*> listenables(args.valueListenables.begin(), args.valueListenables.end());
    return ui::ListenableBuilder({.listenables = std::move(listenables), .builder = args.builder});
  }
  Args args;
};

}  // namespace folivra
