#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/src/content/content_element.h"

namespace folivra {

class DragSession;

// An image of the page content. The engine holds the pixels and does the
// image work; the element keeps the geometry of a crop while the user edits
// it and tells the engine the results as properties: "cropRegion",
// "degrees" and "filePath". The engine's "rect" is the whole, uncropped
// image; what the user moves and resizes is the visible part.
class ContentImage : public ContentElement {
 public:
  // The crop handles' padding and radius, in document units.
  static constexpr double kCropHandlePadding = 1;
  static constexpr double kCropHandleRadius = 8;

  ContentImage(BucketBase& bucket, nlohmann::json props);

  std::string clipboardFormat() const override { return "image/*"; }
  // The crop handles take over while the image is being edited.
  bool draggableAreasEnabled() const override { return !isEditing(); }

  // The visible part: the crop region when there is one.
  ui::Rect rect() const override;
  // Moves or resizes the visible part; a cropped image's whole rectangle
  // follows it by the same scale and offset.
  ui::Future<void> setRect(const ui::Rect& rect) override;
  // The whole rectangle set directly, as an undone or redone nudge does: the
  // visible part goes along by the same scale and offset.
  void onAttributeChanged(Attribute attribute) override;

  const std::optional<ui::Rect>& cropRegion() const { return cropRegion_; }
  const std::optional<ui::Rect>& fullRect() const { return fullRect_; }
  int rotation() const { return rotation_; }

  // --- Cropping ---
  // The editor edits the image: a crop starts from the visible part.
  void startCrop();
  // The rectangle being cropped to, else the crop region, else the element's.
  ui::Rect croppingRect() const;
  // Clipped to the crop region: a crop only shrinks the visible part; one
  // that would leave nothing visible is ignored.
  void setCroppingRect(const ui::Rect& rect);
  ui::Rect croppingScreenRect() const;
  // The body (which neither moves nor resizes) and the four corners, on
  // the cropping rectangle; each keeps its identity from read to read.
  const std::vector<std::shared_ptr<DraggableArea>>& cropHandles();
  std::shared_ptr<DragSession> createCropDragSession(std::shared_ptr<DraggableArea> area);
  // Ends the edit; nothing changes.
  void cancelCrop();
  // Ends the edit and commits the cropping rectangle as the crop region.
  ui::Future<void> submitCrop();

  // --- Image operations ---
  // Adds to the total rotation, which is committed whole, not reduced mod 360.
  // An undo step turns it back.
  ui::Future<void> rotate(int degrees);
  // The engine puts that file's pixels in place of the image's. An undo step
  // puts the earlier pixels back.
  ui::Future<void> replace(std::string path);
  // Whether the engine wrote the image's own pixels to `path` and the file is there.
  ui::Future<bool> exportTo(std::string path);
  // Exports to a new file in the temporary folder: its path, none when the
  // export failed, so that no clipboard item names a missing file.
  ui::Future<std::optional<std::string>> copy() override;
  // Whether the image has an alpha channel or soft mask.
  ui::Future<bool> hasAphlaChannel();

  // "[Image][17] [l, t, r, b]": the visible rectangle.
  std::string debugText() const;

 private:
  // The current picture exported to a new file in the run's pictures folder,
  // removed when the last reference goes; none when it cannot be kept.
  ui::Future<std::shared_ptr<const std::string>> keepPicture();
  // Pushes an undo step that runs `inverse` on this image while it lives.
  void pushUndoStep(const std::string& action, std::function<ui::Future<void>(ContentImage&)> inverse);

  int rotation_ = 0;
  std::optional<ui::Rect> fullRect_;
  std::optional<ui::Rect> cropRegion_;
  std::optional<ui::Rect> croppingRect_;
  std::vector<std::shared_ptr<DraggableArea>> cropHandles_;
};

}  // namespace folivra
