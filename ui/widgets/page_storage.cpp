/*
 * Keeps a bucket of values in a state object, which outlives rebuilds of its widget; a pointer
 * from the lookup is valid only while that state lives.
 */
#include "ui/widgets/page_storage.h"

namespace ui {

namespace {
class PageStorageState : public State<PageStorage> {
 public:
  WidgetRef build(BuildContext&) override { return widget().child; }
  PageStorageBucket bucket;
};
}  // namespace

std::unique_ptr<StateBase> PageStorage::createState() const { return std::make_unique<PageStorageState>(); }

PageStorageBucket* PageStorage::of(const BuildContext& context) {
  auto* state = context.findAncestorStateOfType<PageStorageState>();
  return state ? &state->bucket : nullptr;
}

}  // namespace ui
