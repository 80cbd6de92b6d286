/*
 * Builds two rows of icon buttons that act on one content image: the editing bar, and the shorter
 * one that confirms or cancels a crop. The editing bar rebuilds whenever its image notifies, and
 * moves its listener when it is given another image. Button callbacks reach the image through a
 * weak pointer locked at the press. Replace and export are coroutines that wait for file panels,
 * so they look at the image again after the wait, before they change or write anything.
 */
#include "workspace/arena/floatingbar/image_floatingbar.h"

#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/file_in_use_alert.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/key.h"
#include "ui/widgets/state_coroutine.h"
#include "window.h"

namespace folivra {

namespace {

// The icon name is also the button's key, so two buttons in one row must not share an icon. The
// traced name becomes the debug label; the crop bar passes none.
ui::WidgetRef barButton(const char* icon, const char* tooltip, std::optional<std::string> traced,
                        std::function<void()> action) {
  return MyIconButton({
      .key = ui::ValueKey(std::string(icon)),
      .icon = SVGIcon({.name = icon, .size = 16}),
      .onPressed = std::move(action),
      .tooltip = std::string(tooltip),
      .debugLabel = std::move(traced),
  });
}

class ImageFloatingbarState : public ui::State<ImageFloatingbar> {
 public:
  void initState() override { listen(); }
  void didUpdateWidget(const ImageFloatingbar& old) override {
    State::didUpdateWidget(old);
    // The listener sits on the image object, so a new object needs a new listener even when its id
    // is the same.
    if (old.image != widget().image) {
      unlisten();
      listen();
    }
  }
  void dispose() override {
    unlisten();
    State::dispose();
  }

  ui::WidgetRef build(ui::BuildContext&) override {
    std::shared_ptr<ContentImage> image = widget().image;
    std::weak_ptr<ContentImage> weak = image;
    // Wraps an action so that the image is looked up at the press, not at the build. A press after
    // the image has gone or been deleted does nothing.
    auto live = [weak](std::function<void(ContentImage&)> act) {
      return [weak, act] {
        if (auto shown = weak.lock(); shown && !shown->deleted()) act(*shown);
      };
    };
    return ui::Center({.child = ui::Row({
                           .mainAxisSize = ui::MainAxisSize::min,
                           .children =
                               {
                                   barButton("rotate-back", "Rotate back 90 degrees", "FLTB.Image.RotateBack",
                                             live([](ContentImage& shown) {
                                               // A positive step turns back and a negative one
                                               // forward: 90 here, -90 for the next button.
                                               ui::unawaited(shown.rotate(ImageFloatingbar::kRotateStep));
                                             })),
                                   barButton("rotate-forward", "Rotate forward 90 degrees", "FLTB.Image.RotateForward",
                                             live([](ContentImage& shown) {
                                               ui::unawaited(shown.rotate(-ImageFloatingbar::kRotateStep));
                                             })),
                                   barButton("common-file-rotate", "Replace", "FLTB.Image.Replace",
                                             [this] { ui::unawaited(replace(), "FLTB.Image.Replace"); }),
                                   barButton("artboard-expand", "Crop", "FLTB.Image.Crop",
                                             live([](ContentImage& shown) { shown.startCrop(); })),
                                   barButton("expand-7", "Export", "FLTB.Image.Export",
                                             [this] { ui::unawaited(exportPicture(), "FLTB.Image.Export"); }),
                                   barButton("bin-1", "Remove", "FLTB.Image.Delete", live([](ContentImage& shown) {
                                               ui::unawaited(shown.deleteElement());
                                             })),
                               },
                       })});
  }

 private:
  void listen() {
    // Kept apart from widget().image, which is already the new image when didUpdateWidget calls
    // unlisten.
    listened_ = widget().image;
    listener_ = listened_->addListener([this] {
      if (mounted()) setState();
    });
  }
  void unlisten() {
    if (listened_) listened_->removeListener(listener_);
    listened_.reset();
  }

  // A cancelled panel changes nothing.
  ui::Future<void> replace() {
    ApplicationWindow* window = ApplicationWindow::instanceOrNull();
    if (!window) co_return;
    // Taken before the wait, so the chosen file goes to the image the panel was opened for, even
    // if the bar shows another one by then. Being weak, it does not keep the image alive while the
    // panel is open.
    std::weak_ptr<ContentImage> weak = widget().image;
    OpenPanelOptions options;
    options.allowedFileTypes = ImageFloatingbar::replacementFileTypes();
    const std::vector<std::string> chosen = co_await window->showOpenPanel(std::move(options));
    auto image = weak.lock();
    // The list is tested for being empty before front() is read. Only the first chosen file is
    // used.
    if (chosen.empty() || chosen.front().empty() || !image || image->deleted()) co_return;
    co_await image->replace(chosen.front());
  }

  // Offers the one format that keeps the picture's transparency, or its
  // lack of it.
  ui::Future<void> exportPicture() {
    ApplicationWindow* window = ApplicationWindow::instanceOrNull();
    if (!window) co_return;
    std::weak_ptr<ContentImage> weak = widget().image;
    const bool alpha = co_await widget().image->hasAphlaChannel();
    // No save panel opens for an image that went away while its alpha channel was being looked up.
    if (weak.expired()) co_return;
    // A picture with an alpha channel is offered as png, one without as jpg.
    std::vector<std::string> types{alpha ? "png" : "jpg"};
    const std::optional<std::string> path = co_await window->showSavePanel(std::move(types));
    auto image = weak.lock();
    if (!path || path->empty() || !image || image->deleted()) co_return;
    // The question about an existing file is another wait. The image is held by a shared pointer
    // by now, so it cannot go away, but it can still be deleted from the page, which is why
    // deleted() is asked again.
    if (!co_await mayReplaceFile(*path) || image->deleted()) co_return;
    co_await image->exportTo(*path);
  }

  std::shared_ptr<ContentImage> listened_;
  ui::ListenerId listener_{};
};

class ImageCropFloatingbarState : public ui::State<ImageCropFloatingbar> {
 public:
  ui::WidgetRef build(ui::BuildContext&) override {
    std::weak_ptr<ContentImage> weak = widget().image;
    return ui::Center({.child = ui::Row({
                           .mainAxisSize = ui::MainAxisSize::min,
                           .children = {barButton("check-1", "Confirm", std::nullopt,
                                                  [weak] {
                                                    // The weak pointer was taken at the build; if the
                                                    // image has gone by the press, nothing is submitted.
                                                    if (auto image = weak.lock()) ui::unawaited(image->submitCrop());
                                                  }),
                                        ui::SizedBox({.width = 16}),
                                        barButton("close", "Cancel", std::nullopt,
                                                  [weak] {
                                                    if (auto image = weak.lock()) image->cancelCrop();
                                                  })},
                       })});
  }
};

}  // namespace

// The base is initialised before the member, so the id is read before the pointer is moved from.
ImageFloatingbar::ImageFloatingbar(std::shared_ptr<ContentImage> image)
    : Floatingbar(ui::ValueKey(image->id())), image(std::move(image)) {}

std::unique_ptr<ui::StateBase> ImageFloatingbar::createState() const {
  return std::make_unique<ImageFloatingbarState>();
}

const std::vector<std::string>& ImageFloatingbar::replacementFileTypes() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<std::string> types{"jpg", "png", "gif", "jp2", "bmp"};
  return types;
}

ImageCropFloatingbar::ImageCropFloatingbar(std::shared_ptr<ContentImage> image)
    : Floatingbar(ui::ValueKey(image->id())), image(std::move(image)) {}

std::unique_ptr<ui::StateBase> ImageCropFloatingbar::createState() const {
  return std::make_unique<ImageCropFloatingbarState>();
}

}  // namespace folivra
