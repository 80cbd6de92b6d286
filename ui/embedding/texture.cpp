/*
 * Draws the pictures a TextureRegistrar hands out and repaints when a new one is marked. The
 * widget creates a render object and passes later argument changes to its configure(), which
 * listens to the notifier of the texture's id. A notification only marks a repaint; the pixels are
 * fetched in paint().
 */
#include "ui/embedding/texture.h"

#include "ui/rendering/render_box.h"

namespace ui {

namespace {

class RenderTexture : public RenderBox {
 public:
  RenderTexture(TextureRegistrar* registrar, std::int64_t id) { configure(registrar, id); }
  ~RenderTexture() override { unsubscribe(); }

  void configure(TextureRegistrar* registrar, std::int64_t id) {
    // An unknown id leaves frames_ null, so the same arguments are looked up again at the next
    // update and find a texture registered meanwhile.
    if (registrar == registrar_ && id == id_ && frames_) return;
    // Must come before the fields change: listener_ is an id of the old notifier.
    unsubscribe();
    registrar_ = registrar;
    id_ = id;
    frames_ = registrar_ ? registrar_->frames(id_) : nullptr;
    if (frames_) {
      listener_ = frames_->addListener([this] {
        // Unregistering destroys the notifier right after it notified, and
        // the registrar may be going away.
        if (!registrar_->isRegistered(id_)) {
          // With both null, unsubscribe() leaves the dying notifier alone and paint() draws
          // nothing.
          frames_ = nullptr;
          registrar_ = nullptr;
        }
        markNeedsPaint();
      });
    }
    markNeedsPaint();
  }
  const char* debugName() const override { return "RenderTexture"; }
  // A new frame re-records only the texture, not what lies around it.
  bool isRepaintBoundary() const override { return true; }

 protected:
  bool sizedByParent() const override { return true; }
  Size computeDryLayout(const BoxConstraints& constraints) const override { return constraints.biggest(); }
  void performLayout() override {}
  bool hitTestSelf(Offset) override { return true; }
  void paint(PaintingContext& context, Offset offset) override {
    if (!registrar_ || size().isEmpty()) return;
    Image frame = registrar_->currentFrame(id_, std::size_t(size().width), std::size_t(size().height));
    if (frame.isNull()) return;
    Rect source = Rect::fromLTWH(0, 0, frame.width(), frame.height());
    // The whole frame fills the box whatever its proportions: 200×100 pixels in a 300×300 box grow
    // 1.5 times in width and 3 times in height.
    context.canvas().drawImageRect(frame, source, Rect::fromOffsetSize(offset, size()));
  }

 private:
  void unsubscribe() {
    if (frames_) frames_->removeListener(listener_);
    frames_ = nullptr;
  }

  TextureRegistrar* registrar_ = nullptr;
  std::int64_t id_ = 0;
  Listenable* frames_ = nullptr;
  ListenerId listener_{};
};

TextureRegistrar* registrarOf(const Texture::Args& args) {
  return args.registrar ? args.registrar : TextureRegistrar::instance();
}

}  // namespace

Texture::Texture(Args a) : LeafRenderObjectWidget(std::move(a.key)), args(std::move(a)) {}

std::unique_ptr<RenderObject> Texture::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderTexture>(registrarOf(args), args.textureId);
}

void Texture::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  static_cast<RenderTexture&>(renderObject).configure(registrarOf(args), args.textureId);
}

}  // namespace ui
