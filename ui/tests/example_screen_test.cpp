// A small screen written the way the application's screens are written:
// immutable widgets made from parameter structs, children in braces, a
// stateless widget as one class and a stateful one as two.

#include <gtest/gtest.h>

#include "ui/painting/svg_picture.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "test_paths.h"

namespace ui {
namespace {

// The star is filled with black, so white pixels in the rendered icon can only come from the tint
// that the button applies.
const char* kStarSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
    R"(<path d="M12 2l3 7h7l-5.5 4.5 2 7.5-6.5-4.5-6.5 4.5 2-7.5L2 9h7z" fill="#000"/></svg>)";

constexpr Color kAccent{0xFF3069FE};

// A push button: an icon and a label on a raised, rounded card.
class ExampleButton : public StatelessWidget {
 public:
  // Callers fill this with designated initializers, which C++ requires in the order of
  // declaration: key, label, icon, active.
  struct Args {
    Key key;
    std::string label;
    std::shared_ptr<const SvgPicture> icon;
    bool active = false;
  };
  // The base class is initialized first, so the key is read before the parameter is moved into the
  // member of the same name.
  explicit ExampleButton(Args args) : StatelessWidget(args.key), args(std::move(args)) {}

  WidgetRef build(BuildContext&) const override {
    // One colour serves both icon and label. The outer padding of 4 plus the inner 16 and 12 puts
    // the content 20 from the button's left edge and at least 16 from its top, which the pixel
    // checks below rely on.
    Color foreground = args.active ? Colors::white : Color(0xFF212121);
    return Padding({
        .padding = EdgeInsets::all(4),
        .child = PhysicalModel({
            .color = args.active ? kAccent : Colors::white,
            .elevation = 3,
            .borderRadius = BorderRadius::circular(4),
            .child = Padding({
                .padding = EdgeInsets::symmetric(16, 12),
                .child = Row({
                    .mainAxisSize = MainAxisSize::min,
                    .children = {
                        SvgImage({.picture = args.icon, .width = 16, .height = 16, .color = foreground}),
                        SizedBox({.width = 8}),
                        Text(args.label, {.style = {.color = foreground, .fontSize = 14}}),
                    },
                }),
            }),
        }),
    });
  }

  Args args;
};

// The screen: a title that counts presses, two buttons and greetings.
class ExampleScreen : public StatefulWidget {
 public:
  struct Args {
    Key key;
    std::shared_ptr<const SvgPicture> icon;
  };
  explicit ExampleScreen(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

class ExampleScreenState : public State<ExampleScreen> {
 public:
  // The count changes inside setState, which marks the state for rebuilding; the title shows the
  // new number after the next pump.
  void press() { setState([&] { ++presses; }); }

  WidgetRef build(BuildContext&) override {
    const auto& icon = widget().args.icon;
    return ColoredBox({
        .color = Color(0xFFEEEEEE),
        .child = Padding({
            .padding = EdgeInsets::all(16),
            .child = Column({
                .crossAxisAlignment = CrossAxisAlignment::start,
                .children = {
                    Text("Pressed " + std::to_string(presses) + " times",
                         {.style = {.fontSize = 18, .fontWeight = FontWeight::bold}}),
                    SizedBox({.height = 12}),
                    Row({.children = {
                             ExampleButton({.key = ValueKey("cancel"), .label = "Cancel", .icon = icon}),
                             ExampleButton({.key = ValueKey("ok"), .label = "OK", .icon = icon, .active = true}),
                         }}),
                    SizedBox({.height = 12}),
                    Directionality({
                        .textDirection = TextDirection::rtl,
                        .child = SizedBox({.width = 288, .child = Text("مرحبا بالعالم", {.style = {.fontSize = 16}})}),
                    }),
                    Text("你好，世界", {.style = {.fontSize = 16}}),
                },
            }),
        }),
    });
  }

  int presses = 0;
};

// Defined down here because make_unique needs the complete state class, which in turn names the
// widget class.
std::unique_ptr<StateBase> ExampleScreen::createState() const { return std::make_unique<ExampleScreenState>(); }

TEST(ExampleScreen, RendersCardsIconAndScripts) {
  // 320 × 200 logical pixels at a ratio of 2 give an image of 640 × 400.
  WidgetTester tester(Size{320, 200}, 2);
  auto icon = SvgPicture::fromBytes(kStarSvg);
  ASSERT_TRUE(icon);
  tester.pumpWidget(ExampleScreen({.icon = icon}));
  // Calls the state's method directly instead of tapping, since neither button has a handler.
  tester.state<ExampleScreenState>(find::byType<ExampleScreen>()).press();
  tester.pump();
  EXPECT_EQ(tester.count(find::text("Pressed 1 times")), 1);

  Image image = tester.renderImage();
  ASSERT_TRUE(tester.saveImage(std::string(test_paths::buildDir()) + "/ui_example_screen.png"));
  // Turns a logical position into an image pixel by doubling it and dropping any fraction, so 10.5
  // becomes pixel 21.
  auto pixel = [&](Offset logical) { return image.pixelAt(int(logical.dx * 2), int(logical.dy * 2)); };

  // The key belongs to the whole button, so this rectangle includes the 4 of padding around the
  // card. A point 6 in from the corner is therefore 2 inside the card, within its corner radius of
  // 4.
  Rect cancel = tester.getRect(find::byKey(ValueKey("cancel")));
  Rect ok = tester.getRect(find::byKey(ValueKey("ok")));
  EXPECT_EQ(pixel({cancel.left + 6, cancel.top + 6}), Colors::white);  // inside the card, past its corner
  EXPECT_EQ(pixel({ok.left + 6, ok.top + 6}), kAccent);
  // The elevation shadow darkens the background just below the card.
  Color below = pixel({cancel.center().dx, cancel.bottom - 2});
  // Two above the button's bottom is still in the padding below the card, where the plain
  // background would have a red of exactly 0xEE.
  EXPECT_LT(below.red(), 0xEE);
  // The icon on the accent card is tinted white.
  int whiteIconPixels = 0;
  // Covers the icon's 16 × 16 square in steps of half a logical pixel, one image pixel each, so 32
  // × 32 samples. The low threshold leaves room for the star's shape and its blended edges.
  for (double x = ok.left + 20; x < ok.left + 36; x += 0.5)
    for (double y = ok.top + 16; y < ok.top + 32; y += 0.5) whiteIconPixels += pixel({x, y}) == Colors::white;
  EXPECT_GT(whiteIconPixels, 20);

  // Right-to-left text hugs the right edge of its box; both scripts have ink.
  Rect arabic = tester.getRect(find::text("مرحبا بالعالم"));
  Rect chinese = tester.getRect(find::text("你好，世界"));
  // The fixed width makes the text's rectangle as wide as its box, 320 less 16 of padding on each
  // side, so the rectangle alone cannot tell where the glyphs lie.
  EXPECT_EQ(arabic.width(), 288);
  // Counts dark pixels as ink: a red below 0x80 is far from the 0xEE background, so faint edge
  // pixels are left out.
  auto ink = [&](Rect r) {
    int dark = 0;
    for (double x = r.left; x < r.right; x += 0.5)
      for (double y = r.top; y < r.bottom; y += 0.5) dark += pixel({x, y}).red() < 0x80;
    return dark;
  };
  // Ink in the right 100 and none in the left 100 shows that the line starts at the right edge;
  // left-aligned text would fail both checks.
  EXPECT_GT(ink(Rect::fromLTRB(arabic.right - 100, arabic.top, arabic.right, arabic.bottom)), 50);
  EXPECT_EQ(ink(Rect::fromLTRB(arabic.left, arabic.top, arabic.left + 100, arabic.bottom)), 0);
  EXPECT_GT(ink(chinese), 50);
}

}  // namespace
}  // namespace ui
