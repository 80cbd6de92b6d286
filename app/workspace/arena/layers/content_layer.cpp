#include "workspace/arena/layers/content_layer.h"

#include <map>
#include <vector>

#include "controls/crop_box.h"
#include "pdf/src/bucket.h"
#include "pdf/src/content/content_image.h"
#include "pdf/src/content/content_text.h"
#include "pdf/src/draggable_area.h"
#include "pdf/src/editor.h"
#include "pdf/src/mode.h"
#include "pdf/src/page.h"
#include "pdf/src/para/para.h"
#include "pdf/src/viewport.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/key.h"
#include "ui/widgets/listenable_builder.h"
#include "ui/widgets/stack_widgets.h"
#include "workspace/arena/draggable.h"
#include "workspace/arena/layers/layer_geometry.h"
#include "workspace/arena/para/para_editing_view.h"

namespace folivra {

namespace {

// The crop box lies this far outside the image so that its corner marks
// are not cut by the image's edge.
constexpr double kCropBoxMargin = 1;
constexpr double kCropMarkWidth = 4;

ui::WidgetRef stackOf(ui::Widgets children) {
  return ui::Stack({.fit = ui::StackFit::expand, .children = std::move(children)});
}

class ContentLayerState : public ui::State<DocumentScrollViewContentLayer> {
 public:
  void dispose() override {
    for (auto& [store, waiting] : waitingStores_)
      if (!waiting.storeAlive.expired()) store->removeListener(waiting.listener);
    waitingStores_.clear();
  }

  ui::WidgetRef build(ui::BuildContext&) override {
    if (!editor().mode().isContent()) return stackOf({});
    return ui::ListenableBuilder({
        .listenables = {&editor().selectionCounter()},
        .builder = [this](ui::BuildContext&, const ui::WidgetRef&) { return doBuild(); },
    });
  }

 private:
  Editor& editor() const { return *widget().editor; }

  ui::WidgetRef doBuild() {
    PDFViewport* viewport = framedViewport(editor());
    if (!viewport) return stackOf({});
    ui::Widgets children;
    for (const BucketBase::ElementPtr& element : collectLoadedItems(*viewport))
      for (ui::WidgetRef& child : wrapContent(element, *viewport)) children.push_back(std::move(child));
    return stackOf(std::move(children));
  }

  // The elements of the visible pages whose content has loaded, page by
  // page; every text block among them opens for editing on a second click.
  std::vector<BucketBase::ElementPtr> collectLoadedItems(const PDFViewport& viewport) {
    std::vector<BucketBase::ElementPtr> items;
    for (const std::shared_ptr<PDFPage>& page : viewport.visiblePages()) {
      BucketBase& store = page->contents();
      if (!store.isLoaded()) {
        waitFor(store);
        continue;
      }
      for (const BucketBase::ElementPtr& element : store.elementsNow()) {
        if (auto text = std::dynamic_pointer_cast<ContentText>(element)) {
          std::weak_ptr<ContentText> weak = text;
          // The block keeps the handler after the layer has gone.
          text->setTapHandler([alive = std::weak_ptr<int>(alive_), this, weak](ui::Offset documentPoint) {
            std::shared_ptr<ContentText> tapped = weak.lock();
            if (alive.expired() || !tapped) return;
            ui::unawaited(handleTapOnPara(std::move(tapped), documentPoint), "ContentLayer.handleTapOnPara");
          });
        }
        items.push_back(element);
      }
    }
    return items;
  }

  ui::Widgets wrapContent(const BucketBase::ElementPtr& element, const PDFViewport& viewport) {
    if (!element->isEditing()) return {};
    if (auto text = std::dynamic_pointer_cast<ContentText>(element)) {
      Para* para = paragraphOf(*text);
      if (!para) return {};
      Editor* ed = &editor();
      return {placed(viewport.documentToViewportRect(text->documentRect()),
                     ParaEditingView({
                         .key = ui::ValueKey<const void*>(text.get()),
                         .para = para,
                         .onDismiss = [ed] { ui::unawaited(ed->select(nullptr), "ContentLayer.dismiss"); },
                     }))};
    }
    if (auto image = std::dynamic_pointer_cast<ContentImage>(element)) return buildCropWidgets(image, viewport);
    return {};
  }

  // The crop box draws the frame and the corner marks; the handles over it
  // only take the pointer.
  ui::Widgets buildCropWidgets(const std::shared_ptr<ContentImage>& image, const PDFViewport& viewport) {
    ui::Widgets controls;
    const ui::Rect outer = viewport.documentToViewportRect(image->documentRect()).inflate(kCropBoxMargin);
    controls.push_back(placed(outer,
                              CropBox({.lineWidth = kCropMarkWidth,
                                       .outerRect = outer,
                                       .cropRect = image->croppingScreenRect().inflate(kCropBoxMargin)}),
                              ui::ValueKey("CropBox")));
    std::weak_ptr<ContentImage> weak = image;
    for (const std::shared_ptr<DraggableArea>& handle : image->cropHandles()) {
      controls.push_back(placed(viewport.pageToViewportRect(handle->rect(), handle->page()),
                                DraggableAreaWidget({
                                    .area = handle,
                                    .editor = &editor(),
                                    .sessionMaker = [weak](std::shared_ptr<DraggableArea> pressed) {
                                      std::shared_ptr<ContentImage> cropped = weak.lock();
                                      return cropped ? cropped->createCropDragSession(std::move(pressed)) : nullptr;
                                    },
                                    .hidden = true,
                                }),
                                ui::ValueKey("CropDraggableHandle-" + handle->name())));
    }
    return controls;
  }

  // The first click on a block arms it; a second click on the armed block,
  // however late, opens it with the caret under the pointer.
  ui::Future<void> handleTapOnPara(std::shared_ptr<ContentText> text, ui::Offset documentPoint) {
    if (armed_.lock() != text) {
      armed_ = text;
      co_return;
    }
    armed_.reset();
    std::weak_ptr<int> alive = alive_;
    ContentParagraph& paragraph = text->paragraph();
    if (!paragraph.inited()) {
      const bool loaded = co_await paragraph.init();
      if (alive.expired() || !mounted()) co_return;
      // Editing an empty mirror of the block would lose its text.
      if (!loaded) co_return;
    }
    Editor& ed = editor();
    // Another element selected meanwhile, or an edit already open, is not
    // this block's to start.
    if (ed.selectedElement() != text || ed.editingElement()) co_return;
    ed.startEditSelectedElement();
    if (PDFViewport* viewport = framedViewport(ed); viewport && paragraphOf(*text)) {
      Para& para = *paragraphOf(*text);
      const ui::Offset local = viewport->documentToViewport(documentPoint) -
                               viewport->documentToViewportRect(text->documentRect()).topLeft();
      para.setSelection(ui::TextSelection::collapsed(para.getPositionForOffset(local).offset));
    }
    setState();
  }

  // A page's content that loads after this build would leave its blocks
  // without the tap handler, and the first click on one would not arm it:
  // the layer builds again once the store reports.
  void waitFor(BucketBase& store) {
    auto found = waitingStores_.find(&store);
    if (found != waitingStores_.end()) {
      if (!found->second.storeAlive.expired()) return;
      // A store at the address of one that has gone.
      waitingStores_.erase(found);
    }
    const ui::ListenerId listener = store.addListener([this, &store] { onWaitingStoreReported(store); });
    waitingStores_[&store] = WaitingStore{store.lifetime(), listener};
  }

  void onWaitingStoreReported(BucketBase& store) {
    auto found = waitingStores_.find(&store);
    if (found == waitingStores_.end()) return;
    store.removeListener(found->second.listener);
    waitingStores_.erase(found);
    if (mounted() && editor().mode().isContent()) setState();
  }

  struct WaitingStore {
    std::weak_ptr<int> storeAlive;
    ui::ListenerId listener{};
  };
  std::map<BucketBase*, WaitingStore> waitingStores_;
  // The text block that took the last single click.
  std::weak_ptr<ContentText> armed_;
  // Expires with the state: handlers and awaits check it before touching it.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace

Para* paragraphOf(ContentText& text) { return dynamic_cast<Para*>(&text.paragraph()); }

std::unique_ptr<ui::StateBase> DocumentScrollViewContentLayer::createState() const {
  return std::make_unique<ContentLayerState>();
}

}  // namespace folivra
