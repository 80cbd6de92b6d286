/*
 * Checks how the Thumbnail control looks, takes taps and listens to the ThumbData it shows. A test
 * gets a ThumbData from the thumbnail service, and its picture arrives when the test answers the
 * host's "/Thumb.Load" request with a file and a success reply. show() mounts the control in a
 * theme and a focus scope, and the helpers for badge, tint, box and frame read its look back from
 * the mounted widgets.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "controls/thumbnail.h"
#include "pdf/src/thumb.h"
#include "tests/support/app_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/temporary_folder_scope.h"
#include "theme.h"
#include "ui/material/card.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/image_widgets.h"
#include "ui/widgets/implicit_animations.h"
#include "ui/widgets/text.h"
#include "test_paths.h"

namespace folivra {
namespace {

using nlohmann::json;
using ui::WidgetRef;

// A started window on the fake host, the thumbnail service writing into a
// scratch folder, and a tester that shows thumbnails in a theme.
class ThumbnailTest : public testing::AppFixture {
 protected:
  ThumbnailTest() {
    startWindow();
  }
  ~ThumbnailTest() override {
    // An empty tree unmounts the thumbnails, which drop their listeners, while the window still
    // exists. A test that never called show() has no tester to clean up.
    if (tester) tester->pumpWidget(ui::SizedBox::shrink());
    tester.reset();
    dropWindow();
  }

  // The thumbnail of `page`, its picture (a small grey PNG) rendered.
  std::shared_ptr<ThumbData> loadedThumb(int page) {
    std::shared_ptr<ThumbData> thumb = thumbService().get(false, file, page, /*loadNow=*/true);
    runUntilIdle();
    // The newest request is taken to be the one for this page, so no other load may be sent in
    // between. Its "output" names the file the picture has to be written to.
    json load = host.receivedNamed("/Thumb.Load").back();
    // The file has to exist before the success reply goes out, since the reply announces it. "_to"
    // carries the request's id, which ties the reply to it.
    ui::Image::filled(20, 26, ui::Color(0xFF9E9E9E)).savePng(load["output"].get<std::string>());
    host.send(json{{"_name", "RE:/Thumb.Load"}, {"_to", load["_id"]}, {"_success", true}});
    runUntilIdle();
    return thumb;
  }
  // Runs the fixture's loop until the first show() has made a tester, and the tester's own loop
  // from then on.
  void runUntilIdle() {
    if (tester) {
      tester->pump();
      tester->loop().runUntilIdle();
    } else {
      loop.runUntilIdle();
    }
  }

  void show(WidgetRef thumbnail, bool dark = false, bool focused = false) {
    if (!tester) tester = std::make_unique<ui::WidgetTester>(ui::Size{600, 900});
    auto screen = [&] {
      return ui::Theme({
          .data = dark ? MyThemeManager::dark() : MyThemeManager::light(),
          .child = ui::Align({.alignment = ui::Alignment::topLeft(),
                              .child = ui::FocusScope({.node = &scope, .child = thumbnail})}),
      });
    };
    tester->pumpWidget(screen());
    // Focus is changed after the first pumpWidget, when the scope node belongs to a mounted
    // FocusScope. The other branch matters too: the node outlives each call and would keep the
    // focus of an earlier one.
    if (focused) {
      scope.requestFocus();
    } else {
      scope.unfocus();
    }
    // The owner rebuilds its thumbnails when its list gains or loses focus.
    tester->pump();
    tester->pumpWidget(screen());
    tester->pumpAndSettle();
  }

  // The badge's circle, if shown.
  const ui::AnimatedContainer* badge() const {
    auto found = tester->elements(ui::find::byWidgetPredicate([](const ui::Widget& w) {
      auto* c = dynamic_cast<const ui::AnimatedContainer*>(&w);
      return c && c->args.decoration && c->args.decoration->shape == ui::BoxShape::circle;
    }));
    return found.empty() ? nullptr : &static_cast<const ui::AnimatedContainer&>(found[0]->widget());
  }
  // The tint layer is the AnimatedContainer with a plain colour and no decoration. A missing layer
  // makes at() throw, which fails the test.
  ui::Color tint() const {
    auto found = tester->elements(ui::find::byWidgetPredicate([](const ui::Widget& w) {
      auto* c = dynamic_cast<const ui::AnimatedContainer*>(&w);
      return c && !c->args.decoration && c->args.color;
    }));
    return static_cast<const ui::AnimatedContainer&>(found.at(0)->widget()).args.color.value();
  }
  bool showsBoxOf(ui::Color color) const {
    return tester->any(ui::find::byWidgetPredicate([color](const ui::Widget& w) {
      auto* c = dynamic_cast<const ui::Container*>(&w);
      return c && c->args.color == color && c->args.width == kThumbWidth;
    }));
  }
  // None covers two cases: no rectangular decorated container at all, or one whose decoration has
  // no border.
  std::optional<ui::Border> frameBorder() const {
    auto found = tester->elements(ui::find::byWidgetPredicate([](const ui::Widget& w) {
      auto* c = dynamic_cast<const ui::Container*>(&w);
      return c && c->args.decoration && c->args.decoration->shape == ui::BoxShape::rectangle;
    }));
    return found.empty() ? std::nullopt
                         : static_cast<const ui::Container&>(found[0]->widget()).args.decoration->border;
  }

  testing::ScratchFolder scratch;
  // Takes its path from `scratch`, so it must be declared after it; being destroyed first, it also
  // ends before the folder object goes.
  testing::TemporaryFolderScope temporaryFolderScope{scratch.path()};
  URI file{"/docs/a.pdf"};
  ui::FocusScopeNode scope;
  std::unique_ptr<ui::WidgetTester> tester;
};

// Shows each row on the same tester and compares the control with the row's look, badge and frame.
// Whether a badge is wanted also decides showPageNumber, so the bordered rows ask for none.
TEST_F(ThumbnailTest, LooksFollowSelectionFocusPageAndFrame) {
  const std::shared_ptr<ThumbData> picture = loadedThumb(0);
  // No reply is sent for page 1, so this one stays without a picture for the whole test.
  const std::shared_ptr<ThumbData> loading = thumbService().get(false, file, 1);
  const std::shared_ptr<ThumbData> blank = ThumbData::blank(false);
  const ui::ThemeData light = MyThemeManager::light();
  enum Look { kPicture, kLoading, kBlank };
  struct Case {
    const char* name;
    std::shared_ptr<ThumbData> thumb;
    bool selected, focused, bordered, dark;
    Look look;
    std::optional<ui::Color> badgeColor;  // none: no badge
    double badgeSize;
  };
  const ui::Color active = light.toggleableActiveColor();
  // Focus changes the badge of a selected thumbnail only: active colour when focused, the theme's
  // unselected colour otherwise, 48 wide both times. An unselected badge is 36 wide and keeps its
  // colour with or without focus.
  const Case cases[] = {
      {"selected, focused", picture, true, true, false, false, kPicture, active, 48},
      {"selected, unfocused", picture, true, false, false, false, kPicture, light.unselectedWidgetColor, 48},
      {"unselected, focused", picture, false, true, false, false, kPicture, Thumbnail::kUnselectedBadgeColor,
       36},
      {"loading", loading, false, false, false, false, kLoading, Thumbnail::kUnselectedBadgeColor, 36},
      {"blank page", blank, false, false, false, false, kBlank, Thumbnail::kUnselectedBadgeColor, 36},
      {"unselected, dark", picture, false, false, false, true, kPicture, Thumbnail::kUnselectedBadgeColor,
       36},
      {"bordered, light", picture, false, false, true, false, kPicture, std::nullopt, 0},
      {"bordered, dark", picture, false, false, true, true, kPicture, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    show(Thumbnail({.thumb = c.thumb,
                    .index = 2,
                    .selected = c.selected,
                    .onTap = [] {},
                    .bordered = c.bordered,
                    .showPageNumber = c.badgeColor.has_value()}),
         c.dark, c.focused);
    const ThemeEx& ex = c.dark ? ThemeEx::dark : ThemeEx::light;
    EXPECT_EQ(tester->any(ui::find::byType<ui::RawImage>()), c.look == kPicture) << c.name;
    EXPECT_EQ(showsBoxOf(Thumbnail::kLoadingColor), c.look == kLoading) << c.name;
    EXPECT_EQ(showsBoxOf(ex.thumbnailColor), c.look == kBlank) << c.name;
    // A selected thumbnail is tinted at alpha 85 of 255, a third opaque, whether focused or not.
    // `active` comes from the light theme, which fits because both selected rows are light.
    EXPECT_EQ(tint(), c.selected ? active.withAlpha(85) : ui::Colors::transparent) << c.name;
    const ui::AnimatedContainer* circle = badge();
    ASSERT_EQ(circle != nullptr, c.badgeColor.has_value()) << c.name;
    if (circle) {
      EXPECT_EQ(circle->args.decoration->color, c.badgeColor) << c.name;
      EXPECT_EQ(circle->args.width, c.badgeSize) << c.name;
      // The index counts from 0 and the badge from 1, so index 2 reads "3".
      const ui::TextStyle& style = tester->widget<ui::Text>(ui::find::text("3")).args.style;
      // The unselected badge is the same light grey in both themes, and so is its number.
      EXPECT_EQ(style.color, c.selected ? ui::Colors::white : ThemeEx::light.tertiaryTextColor) << c.name;
      EXPECT_EQ(style.fontSize, c.selected ? 20 : 14) << c.name;
    }
    EXPECT_EQ(tester->any(ui::find::byType<ui::Card>()), !c.bordered) << c.name;
    if (c.bordered) {
      std::optional<ui::Border> border = frameBorder();
      EXPECT_EQ(border.has_value(), !c.dark) << c.name;
      if (border) EXPECT_EQ(border->top->width, 0.5) << c.name;
    }
  }
}

TEST_F(ThumbnailTest, TakesTapsOnlyWhenUnselectedWithACallback) {
  const std::shared_ptr<ThumbData> thumb = loadedThumb(0);
  struct Case {
    bool selected, withTap;
    int taps;
  };
  // A callback alone is not enough: the selected row has one and still expects 0 taps.
  for (const Case& c : {Case{false, true, 1}, Case{true, true, 0}, Case{false, false, 0}}) {
    int taps = 0;
    show(Thumbnail({.thumb = thumb,
                    .selected = c.selected,
                    .onTap = c.withTap ? std::function<void()>([&] { ++taps; }) : nullptr,
                    .showPageNumber = true}));
    // On the picture, beside the badge.
    tester->tapAt(tester->getTopLeft(ui::find::byType<ui::RawImage>()) + ui::Offset{20, 20});
    tester->pumpAndSettle();
    EXPECT_EQ(taps, c.taps) << c.selected << c.withTap;
  }
}

// Checks that the listener follows the ThumbData on show: `first` loses it when `second` takes its
// place, and `second` loses it when the tree is emptied.
TEST_F(ThumbnailTest, FollowsTheWindowBrightnessAndMovesItsSubscription) {
  const std::shared_ptr<ThumbData> first = loadedThumb(0);
  const std::shared_ptr<ThumbData> second = thumbService().get(false, file, 1);
  auto thumbnail = [&](std::shared_ptr<ThumbData> thumb) { return Thumbnail({.thumb = thumb, .bordered = true}); };
  show(thumbnail(first));
  EXPECT_TRUE(first->hasListeners());
  EXPECT_FALSE(first->isDark());

  window->brightnessNotifier().setValue(Brightness::dark);
  show(thumbnail(first), /*dark=*/true);
  EXPECT_TRUE(first->isDark());
  EXPECT_FALSE(frameBorder().has_value());

  show(thumbnail(second), /*dark=*/true);
  EXPECT_FALSE(first->hasListeners());
  EXPECT_TRUE(second->hasListeners());
  EXPECT_TRUE(second->isDark());
  EXPECT_TRUE(showsBoxOf(Thumbnail::kLoadingColor));
  // The picture arrives: the control shows it without its owner's rebuild.
  json load = host.receivedNamed("/Thumb.Load").back();
  // Makes sure the reply below answers the request of `second`, page 1, and not the earlier one
  // for page 0.
  ASSERT_EQ(load["pageIndex"], 1);
  ui::Image::filled(20, 26, ui::Colors::grey).savePng(load["output"].get<std::string>());
  host.send(json{{"_name", "RE:/Thumb.Load"}, {"_to", load["_id"]}, {"_success", true}});
  runUntilIdle();
  tester->pump();
  EXPECT_TRUE(tester->any(ui::find::byType<ui::RawImage>()));

  tester->pumpWidget(ui::SizedBox::shrink());
  EXPECT_FALSE(second->hasListeners());
}

// Saves one picture per theme; the only check is that the image could be saved, as no pixels are
// compared.
TEST_F(ThumbnailTest, RendersAColumnOfThumbnails) {
  const std::shared_ptr<ThumbData> picture = loadedThumb(0);
  const std::shared_ptr<ThumbData> loading = thumbService().get(false, file, 1);
  for (bool dark : {false, true}) {
    show(ui::Column({.children = {
                         Thumbnail({.thumb = picture, .index = 0, .selected = true, .showPageNumber = true}),
                         Thumbnail({.thumb = loading, .index = 1, .onTap = [] {}, .showPageNumber = true}),
                         Thumbnail({.thumb = ThumbData::blank(false), .index = 2, .bordered = true}),
                     }}),
         dark, /*focused=*/true);
    EXPECT_TRUE(tester->saveImage(std::string(test_paths::buildDir()) + (dark ? "/thumbnails_dark.png" : "/thumbnails_light.png")));
  }
}

}  // namespace
}  // namespace folivra
