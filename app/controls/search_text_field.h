#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/painting/color.h"
#include "ui/painting/geometry.h"
#include "ui/painting/text_style.h"
#include "ui/widgets/framework.h"

namespace ui {
class FocusNode;
class TextEditingController;
}  // namespace ui

namespace folivra {

// When the clear button at the right end of a search box shows.
enum class SearchSuffixMode { never, withText, withoutText, always };

// The rounded search box: a prefix (a magnifier unless given), a one-line
// field and a clear button shown by `suffixMode`. The owner keeps the text
// in its controller and clears it itself from `onSuffixTap`.
class MySearchTextField : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    // Required; it stays the owner's.
    std::shared_ptr<ui::TextEditingController> controller;
    ui::TextStyle style;
    std::string placeholder;
    ui::TextStyle placeholderStyle;
    // While enabled; a disabled box has the theme's dimmed field colour.
    ui::Color backgroundColor;
    // The colour and size of the prefix and suffix icons.
    ui::Color itemColor{0x993C3C43};
    double itemSize = 20;
    ui::WidgetRef prefix;  // unset: a magnifier
    ui::EdgeInsets prefixInsets{.left = 6, .bottom = 4};
    ui::WidgetRef suffixIcon;  // unset: a circled cross
    ui::EdgeInsets suffixInsets{.right = 5, .bottom = 2};
    SearchSuffixMode suffixMode = SearchSuffixMode::withText;
    // None: the clear button shows disabled.
    std::function<void()> onSuffixTap;
    ui::FocusNode* focusNode = nullptr;
    bool autofocus = false;
    std::function<void()> onTap;
    bool autocorrect = true;
    bool enabled = true;
    // Whether gaining the focus, by a click too, selects the whole text.
    bool selectAllOnFocus = false;
  };
  // The colour a disabled clear button takes, by appearance.
  static constexpr ui::Color kLightDisabledSuffixColor{0x14747480};
  static constexpr ui::Color kDarkDisabledSuffixColor{0x2D767680};

  explicit MySearchTextField(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

}  // namespace folivra
