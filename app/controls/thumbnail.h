#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pdf/src/thumb.h"
#include "ui/painting/image.h"
#include "ui/widgets/framework.h"

namespace folivra {

// The picture of one page in a frame, with an optional page-number badge, a
// selected look and a tap action: the sidebar's thumbnails, the page
// organizer's grid and the link dialog's preview. It redraws whenever its
// thumbnail reports a load, and keeps the thumbnail's dark flag in step with
// the window's brightness.
class Thumbnail : public ui::StatefulWidget {
 public:
  static constexpr double kSelectedBadgeSize = 48;
  static constexpr double kBadgeSize = 36;
  static constexpr auto kBadgeDuration = std::chrono::milliseconds(300);
  static constexpr auto kTintDuration = std::chrono::milliseconds(200);
  static constexpr ui::Color kUnselectedBadgeColor{0xCCF5F5F5};  // RGB 245 at 80 %
  static constexpr ui::Color kLoadingColor{0x61000000};          // black at 38 %

  struct Args {
    ui::Key key;
    std::shared_ptr<ThumbData> thumb;
    // Zero-based; the badge shows index + 1.
    int index = 0;
    bool selected = false;
    // Taps are ignored without it, and while selected.
    std::function<void()> onTap;
    // A flat frame with a thin border instead of a raised card.
    bool bordered = false;
    bool showPageNumber = false;
  };
  explicit Thumbnail(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

class ThumbnailState : public ui::State<Thumbnail> {
 public:
  void initState() override;
  void didUpdateWidget(const Thumbnail& oldWidget) override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  void listenTo(const std::shared_ptr<ThumbData>& thumb);
  ui::WidgetRef badge(ui::BuildContext& context, bool hasFocus) const;
  ui::WidgetRef contents(ui::BuildContext& context);
  ui::WidgetRef picture(ui::BuildContext& context);

  std::shared_ptr<ThumbData> listened_;
  ui::ListenerId listener_{};
  bool building_ = false;
  // The picture file decoded last, read again only when the file changes.
  std::optional<std::string> decodedFile_;
  ui::Image decoded_;
};

}  // namespace folivra
