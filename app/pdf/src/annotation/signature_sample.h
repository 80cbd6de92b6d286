#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/src/load_once.h"
#include "base/src/storage.h"
#include "pdf/src/annotation/path_list.h"
#include "ui/painting/color.h"
#include "ui/widgets/framework.h"

namespace folivra {

class Channel;

// A hand-drawn signature the user keeps and places on pages: its strokes
// measured in their own bounding box, its colour and its width in points.
class SignatureSample {
 public:
  SignatureSample(ui::Color color, double thickness, PathList pathList)
      : color_(color), thickness_(thickness), pathList_(std::move(pathList)) {}

  // None unless "color" is an integer, "thickness" a number and "pathList"
  // a packed path list holding at least one stroke.
  static std::optional<SignatureSample> unpack(const nlohmann::json& object);
  // {"color": ARGB integer, "thickness", "pathList": packed}.
  nlohmann::json pack() const;

  ui::Color color() const { return color_; }
  double thickness() const { return thickness_; }
  const PathList& pathList() const { return pathList_; }
  void setColor(ui::Color color) { color_ = color; }
  void setThickness(double thickness) { thickness_ = thickness; }

  // The sample drawn in `color` inside a box of `size`, 4 in from every side.
  ui::WidgetRef buildWidget(ui::Color color, ui::Size size) const;

 private:
  ui::Color color_;
  double thickness_;
  PathList pathList_;
};

using SignatureSamplePtr = std::shared_ptr<SignatureSample>;

// The user's signature samples, kept in the store "signatures" under "data".
// One for the process: every document adds to and reads the same list, so
// that no document writes its list back over samples another one added.
// Listeners hear the end of the load and every change; a change is written
// to the store.
class SignatureSampleManager : public LoadOnce {
 public:
  static constexpr const char* kStoreName = "signatures";

  // The process's samples, on the window channel that System was set up with.
  static SignatureSampleManager& instance();
  static void resetForTesting();

  explicit SignatureSampleManager(Channel& channel);

  // In the order they were added; samples keep their identity.
  const std::vector<SignatureSamplePtr>& samples() const { return samples_; }
  // The sample's place in the list, or -1.
  int indexOf(const SignatureSample* sample) const;

  // Appends and saves, once the stored samples are in the list.
  ui::Future<void> add(SignatureSamplePtr sample);
  void updateColor(const SignatureSamplePtr& sample, ui::Color color);
  void updateThickness(const SignatureSamplePtr& sample, double thickness);
  // Takes the sample out of the list and saves; one that is not there is ignored.
  void remove(const SignatureSamplePtr& sample);

 protected:
  ui::Future<void> loadImpl() override;

 private:
  void save();

  Storage store_;
  std::vector<SignatureSamplePtr> samples_;
};

}  // namespace folivra
