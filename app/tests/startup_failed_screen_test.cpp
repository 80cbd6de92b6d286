#include <gtest/gtest.h>

#include "app.h"
#include "failed_start_closing.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fake_host.h"
#include "tests/support/log_capture.h"
#include "ui/services/clipboard.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/selectable_text.h"
#include "window.h"

namespace folivra {
namespace {

// The user copies both texts of the screen to pass them on to support.
TEST(StartupFailedScreenTest, BothTextsCanBeSelectedAndCopied) {
  ui::Clipboard::setPlatform(nullptr);
  ui::WidgetTester tester;
  tester.pumpWidget(std::make_shared<StartupFailedScreen>("help@example.com", "no window", "#0 start"));
  auto selectable = [](const std::string& data) {
    return ui::find::byWidgetPredicate([data](const ui::Widget& w) {
      auto* text = dynamic_cast<const ui::SelectableText*>(&w);
      return text && text->data == data;
    });
  };
  for (const std::string text :
       {"Error launching Folivra ( contact help@example.com )", "no window\n\n#0 start"}) {
    tester.tap(selectable(text));
    tester.pump();
    tester.sendKey(ui::LogicalKeyboardKey::keyA, {.control = true});
    tester.sendKey(ui::LogicalKeyboardKey::keyC, {.control = true});
    EXPECT_EQ(ui::Clipboard::getText().value(), text);
  }
}

// After the host's start reply the close button reaches the application; a
// start that failed then has no tabs to close, and the window must still go,
// without replacing the state the host kept from the previous run.
TEST(StartupFailedScreenTest, AfterTheStartReplyTheWindowClosesOnRequest) {
  ui::WidgetTester tester;
  testing::LogCapture log;
  ui::MessengerPair messengers;
  testing::FakeHost host{messengers.host()};
  auto window = std::make_unique<ApplicationWindow>(messengers.application(), WindowParts{});
  ui::unawaited(window->init());
  tester.loop().runUntilIdle();
  tester.pumpWidget(std::make_shared<FailedStartClosing>(FailedStartClosing::Args{
      .window = window.get(),
      .child = std::make_shared<StartupFailedScreen>("help@example.com", "no tabs", "#0 start")}));

  host.send({{"_name", "/Window.OnShouldClose"}});
  tester.loop().runUntilIdle();
  EXPECT_EQ(host.receivedNamed("/Close").size(), 1u);
  EXPECT_TRUE(host.receivedNamed("/Window.SaveAndHide").empty());

  tester.pumpWidget(std::make_shared<ui::SizedBox>(ui::SizedBox::Args{}));
  testing::dropWindowForTesting(window);
}

}  // namespace
}  // namespace folivra
