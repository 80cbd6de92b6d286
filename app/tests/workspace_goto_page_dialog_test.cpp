// The go-to-page dialog over a document tab of ten pages on the fake engine.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/src/editor.h"
#include "pdf/src/viewport.h"
#include "tests/support/document_dialog_fixture.h"
#include "ui/widgets/editable_text.h"
#include "ui/widgets/text_editing_controller.h"
#include "workspace/arena/goto_page_dialog.h"

namespace folivra {
namespace {

class GotoPageDialogTest : public testing::DocumentDialogFixture {
 protected:
  // The dialog over a tab whose fifth page is the most visible.
  void open() {
    openTab(makeFile("report.pdf", 10));
    deliver(layout(std::vector<ui::Size>(10, kPortrait)));
    view().goToPage(4);
    showOver([this](ui::BuildContext& context) {
      ui::unawaited(showGotoPageDialogDialog(context, std::shared_ptr<Editor>(tab().shared_from_this(), &tab().editor())));
    });
  }
  PDFViewport& view() const { return *tab().viewport(); }
  bool dialogShown() const { return tester->any(ui::find::byType<GotoPageDialog>()); }
  GotoPageDialogState& state() const { return tester->state<GotoPageDialogState>(ui::find::byType<GotoPageDialog>()); }
  // The top of the page at `index`, as the view's position.
  double pageTop(int index) const { return tab().editor().document().pages().at(index)->rect().top * view().zoom(); }
};

TEST_F(GotoPageDialogTest, ShowsTheMostVisiblePageSelectedAndThePageCount) {
  open();
  EXPECT_EQ(state().pageField().text(), "5");
  EXPECT_EQ(state().pageField().selection().start(), 0);
  EXPECT_EQ(state().pageField().selection().end(), 1);
  EXPECT_TRUE(shows("/ 10"));
}

// Typed text, submitted with Enter or with Go: only a number closes the
// dialog, and only a page of the document moves the view.
TEST_F(GotoPageDialogTest, SubmittingMovesToThePageTopOrKeepsTheDialog) {
  struct Case {
    std::string text;
    bool withGo;
    bool closes;
    int page;  // the most visible page afterwards
  };
  for (const Case& c : {
           Case{"7", false, true, 6},
           Case{"+3", true, true, 2},
           Case{"", false, false, 4},
           Case{"seven", true, false, 4},
           Case{"0", false, true, 4},
           Case{"-2", false, true, 4},
           Case{"11", true, true, 4},
           Case{std::string(30, '9'), false, false, 4},
       }) {
    open();
    typeInto(0, c.text);
    if (c.withGo) {
      press("Go");
    } else {
      tester->state<ui::EditableTextState>(ui::find::byType<ui::EditableText>()).performAction(ui::TextInputAction::done);
      settle();
    }
    EXPECT_EQ(dialogShown(), !c.closes) << c.text;
    EXPECT_EQ(view().mostVisiblePage(), c.page) << c.text;
    EXPECT_DOUBLE_EQ(view().position().dy, pageTop(c.page)) << c.text;
  }
}

}  // namespace
}  // namespace folivra
