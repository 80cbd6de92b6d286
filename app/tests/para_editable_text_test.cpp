#include <gtest/gtest.h>

#include <QtGui/QInputMethodEvent>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/standard_key_map.h"
#include "pdf/src/channel.h"
#include "pdf/src/para/para.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_para_owner.h"
#include "tests/support/fake_para_service.h"
#include "ui/foundation/utf.h"
#include "ui/services/qt_input_method.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/scroll_action.h"
#include "workspace/arena/para/para_editable_text.h"

namespace folivra {
namespace {

using Cause = ui::SelectionChangedCause;
using Key = ui::LogicalKeyboardKey;
using ui::TextSelection;
using nlohmann::json;

constexpr std::int64_t kBlock = 17;
constexpr ui::Rect kBlockRect = ui::Rect::fromLTRB(100, 200, 400, 260);

// A block being edited inside the paragraph's key and action tables, below
// stand-ins for the document view's tables: its standard key map, with the
// scroll and activate commands recorded, and a handler that records every
// key reaching beyond them (where the application's table lies).
struct Rig {
  Rig() { ui::TextInput::setPlatform(&platform); }
  ~Rig() {
    tester.pumpWidget(ui::SizedBox({}));
    ui::TextInput::setPlatform(nullptr);
  }

  void show(const std::u16string& text, std::optional<TextSelection> selection = std::nullopt) {
    service.addBlock(kBlock, kBlockRect, text);
    ui::Future<bool> loaded = para.init();
    settle();
    ASSERT_TRUE(loaded.isCompleted() && loaded.value());
    ui::unawaited(para.onStartEdit());
    settle();
    if (selection) para.setSelection(*selection);
    tester.pumpWidget(ui::Focus({
        .onKeyEvent = [this](ui::FocusNode&, const ui::KeyEvent& e) {
          if (e.type == ui::KeyEventType::down) beyond.push_back(e.logicalKey);
          return ui::KeyEventResult::ignored;
        },
        .child = ui::Actions({
            .actions =
                {
                    ui::onIntent<ui::ScrollIntent>([this](const ui::ScrollIntent& i) { scrolls.push_back(i); }),
                    ui::onIntent<ui::ActivateIntent>([this](const ui::ActivateIntent&) { ++activations; }),
                },
            .child = ui::Shortcuts({
                .shortcuts = standardKeyMap(),
                .child = ParaDefaultTextEditingShortcuts({
                    .child = ParaTextEditingActions({
                        .child = ParaEditableText({
                            .para = &para,
                            .onSelectionChanged =
                                [this](TextSelection s, std::optional<Cause> cause) {
                                  selections.push_back(s);
                                  causes.push_back(cause);
                                },
                            .onDismiss =
                                [this] {
                                  ++dismissals;
                                  para.focusNode().unfocus();
                                },
                        }),
                    }),
                }),
            }),
        }),
    }));
    settle();
  }
  ParaEditableTextState& state() {
    return tester.state<ParaEditableTextState>(ui::find::byType<ParaEditableText>());
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      tester.loop().runUntilIdle();
      tester.pump();
    }
  }
  // The "/Edit" commands the engine received, by name.
  std::vector<std::string> edits() const {
    std::vector<std::string> names;
    for (const json& message : engine.receivedNamed("/Edit")) names.push_back(message["command"].value("name", ""));
    return names;
  }
  std::string text() const { return ui::utf16ToUtf8(para.value().text); }
  void preedit(const QString& text) {
    QList<QInputMethodEvent::Attribute> attributes;
    platform.handleInputMethodEvent(QInputMethodEvent(text, attributes));
    settle();
  }
  void commit(const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    platform.handleInputMethodEvent(event);
    settle();
  }

  ui::QtTextInputPlatform platform;
  ui::WidgetTester tester;
  ui::MessengerPair messengers;
  testing::FakeEngine engine{messengers.host(), 3};
  PDFChannel channel{messengers.application(), 3, "Editor"};
  testing::FakeParaService service{engine};
  testing::FakeParaOwner owner{channel, kBlock, 2, kBlockRect};
  Para para{owner};

  std::vector<Key> beyond;
  std::vector<ui::ScrollIntent> scrolls;
  int activations = 0;
  int dismissals = 0;
  std::vector<TextSelection> selections;
  std::vector<std::optional<Cause>> causes;
};

}  // namespace

// --- The input method ---

TEST(ParaEditableText, InputMethodEventsReachTheParagraphAsDeltasAndTheCaretFollowsTheReplies) {
  struct Step {
    bool commit;
    QString text;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string text;
    int caret;
    std::vector<std::string> edits;
  };
  const Case cases[] = {
      {"pre-edit then commit", {{false, "n"}, {false, "ni"}, {true, "\u4f60"}}, "ab\u4f60", 3,
       {"INSERT", "REPLACE", "REPLACE"}},
      {"a surrogate pair", {{true, "\U0001F600"}}, "ab\U0001F600", 4, {"INSERT"}},
      {"an Arabic word", {{true, "\u0633\u0644\u0627\u0645"}}, "ab\u0633\u0644\u0627\u0645", 6, {"INSERT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.show(u"ab", TextSelection::collapsed(2));
    for (const Step& step : c.steps) step.commit ? r.commit(step.text) : r.preedit(step.text);
    EXPECT_EQ(r.text(), c.text);
    EXPECT_EQ(r.para.selection(), TextSelection::collapsed(c.caret));
    EXPECT_FALSE(r.para.value().composing.isValid());
    EXPECT_EQ(r.edits(), c.edits);
    EXPECT_EQ(ui::utf16ToUtf8(r.service.text(kBlock)), c.text);
  }
}

}  // namespace folivra
