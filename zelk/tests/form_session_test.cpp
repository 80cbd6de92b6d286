#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine_harness.h"
#include "form_session.h"
#include "form_text_editor.h"
#include "pdf_file.h"

namespace zelk {
namespace {

using testing::kSamples;

// Records what a session reports, and runs its posted tasks on demand.
class RecordingHost : public FormSessionHost {
 public:
  void sendToApp(const Json& message) override { sent.push_back(message); }
  void formPageChanged(int pageIndex) override { changedPages.push_back(pageIndex); }
  void formMadeDirty() override { ++dirtyReports; }
  void formOverlayChanged() override {}
  void postToMessageThread(std::function<void()> task) override { posted.push_back(std::move(task)); }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Json& message : sent) out.push_back(message.value("_name", ""));
    return out;
  }

  std::vector<Json> sent;
  std::vector<int> changedPages;
  int dirtyReports = 0;
  std::vector<std::function<void()>> posted;
};

// A point of the sample form's first page, given in PDF points from the
// page's top-left corner, in page space.
PagePoint at(double x, double y) { return {0, 5 + x * kUnitsPerPoint, 3 + y * kUnitsPerPoint}; }

// Centres of some widgets of libreoffice-form.pdf, in points.
const PagePoint kFirstName = at(161, 127);
const PagePoint kBirthday = at(176, 143);
const PagePoint kFemaleLeft = at(63, 187);
const PagePoint kFemaleRight = at(120, 187);
const PagePoint kNationality = at(140, 247);
const PagePoint kGdpr = at(63, 281);
const PagePoint kMargin = at(400, 600);

InputEvent pointerEvent(int type, int clickCount = 1, int modifiers = 0) {
  InputEvent event;
  event.inputClass = InputEvent::pointer;
  event.inputType = type;
  event.button = InputEvent::primary;
  event.clickCount = clickCount;
  event.modifiers = modifiers;
  return event;
}

InputEvent keyDown(int keyCode, int modifiers = 0) {
  InputEvent event;
  event.inputClass = InputEvent::key;
  event.inputType = InputEvent::keyDown;
  event.keyCode = keyCode;
  event.modifiers = modifiers;
  return event;
}

InputEvent characterEvent(const std::string& text) {
  InputEvent event;
  event.inputClass = InputEvent::key;
  event.inputType = InputEvent::typed;
  event.character = text;
  return event;
}

Message request(const std::string& name, Json body = Json::object()) {
  static int64_t nextId = 1;
  body["_name"] = name;
  return {name, nextId++, "", body};
}

class FormSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto path = kSamples / "libreoffice-form.pdf";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no sample PDFs";
    OpenError error;
    file_ = PdfFile::open(path.string(), error);
    ASSERT_TRUE(file_);
    session_ = std::make_unique<FormSession>(file_, 1, host_);
  }
  void TearDown() override { session_.reset(); }

  void click(const PagePoint& point, int clickCount = 1, int modifiers = 0) {
    session_->pointer(pointerEvent(InputEvent::down, clickCount, modifiers), point);
    session_->pointer(pointerEvent(InputEvent::up), point);
  }
  void type(const std::string& text) {
    for (char c : text) session_->key(characterEvent(std::string(1, c)));
  }
  std::string valueAt(const PagePoint& point) {
    auto lock = file_->lock();
    const auto widget = form_widgets::widgetAt(file_->document(), point);
    return widget ? form_widgets::value(file_->document(), widget->id).value_or("?") : "?";
  }
  // The focused field's type as the last "/Focus.OnChanged" reported it.
  int focusedType() {
    for (auto it = host_.sent.rbegin(); it != host_.sent.rend(); ++it) {
      if (it->value("_name", "") == "/Focus.OnChanged") return it->value("focusedFormFieldType", -1);
    }
    return -1;
  }
  Json focusedRect() {
    session_->handle(request("/Form.GetFocusedAnnotationRect"));
    return host_.sent.back();
  }

  std::shared_ptr<PdfFile> file_;
  RecordingHost host_;
  std::unique_ptr<FormSession> session_;
};

TEST_F(FormSessionTest, FocusEventsComeInOrderAsFocusMovesBetweenFieldKinds) {
  using Names = std::vector<std::string>;
  const struct {
    PagePoint where;
    Names events;
    int type;  // of the last "/Focus.OnChanged"
  } steps[] = {
      {kFirstName, {"/Focus.OnChanged", "formFocusChange"}, 6},
      {kFirstName, {}, 6},  // the same field again: no change
      {kGdpr, {"formFocusChange", "/Focus.OnChanged", "/Focus.OnChanged"}, 2},
      {kBirthday, {"/Focus.OnChanged", "/Focus.OnChanged", "formFocusChange"}, 6},
      {kMargin, {"formFocusChange", "/Focus.OnChanged"}, 0},
  };
  for (const auto& step : steps) {
    host_.sent.clear();
    click(step.where);
    EXPECT_EQ(host_.names(), step.events);
    EXPECT_EQ(focusedType(), step.events.empty() ? -1 : step.type);
  }
}

TEST_F(FormSessionTest, TabAndShiftTabFollowThePageOrderAndWrapAround) {
  click(kFirstName);
  const double points = kUnitsPerPoint;
  const struct {
    int modifiers;
    int type;
    double left;  // the focused widget's left edge, points
  } steps[] = {
      {0, 6, 119.7},                      // Birthday
      {0, 3, 57.8},                       // the left "female" button
      {0, 3, 114.5},                      // the right one
      {0, 4, 59.4},                       // Nationality
      {kShift, 3, 114.5},     // back
      {kShift, 3, 57.8},
      {kShift, 6, 119.7},
      {kShift, 6, 119.5},     // First Name
      {kShift, 6, 273.3},     // Last Name, the page's first
      {kShift, 6, 77.2},      // wraps to the last, First Name_2
      {0, 6, 273.3},                      // and forth again to the first
  };
  for (const auto& step : steps) {
    session_->key(keyDown(9, step.modifiers));
    EXPECT_EQ(focusedType(), step.type);
    const Json rect = focusedRect();
    ASSERT_TRUE(rect.value("_success", false));
    EXPECT_NEAR(rect["rect"][0].get<double>(), 5 + step.left * points, 0.2);
    EXPECT_EQ(rect["pageIndex"], 0);
  }
}

TEST_F(FormSessionTest, CheckBoxesToggleOnUpAndSpaceAndRadioButtonsExcludeEachOther) {
  const struct {
    std::function<void()> act;
    std::string gdpr, female;
  } steps[] = {
      {[&] { click(kGdpr); }, "Yes", "Off"},
      {[&] { session_->key(characterEvent(" ")); }, "Off", "Off"},
      {[&] { session_->key(characterEvent(" ")); }, "Yes", "Off"},
      {[&] { click(kFemaleLeft); }, "Yes", "1"},
      {[&] { click(kFemaleRight); }, "Yes", "2"},
  };
  int step = 0;
  for (const auto& s : steps) {
    s.act();
    EXPECT_EQ(valueAt(kGdpr), s.gdpr) << step;
    EXPECT_EQ(valueAt(kFemaleLeft), s.female) << step;
    ++step;
  }
  // Each toggle is a committed value, and redraws its page.
  EXPECT_EQ(host_.dirtyReports, 5);
  EXPECT_FALSE(host_.changedPages.empty());
}

TEST_F(FormSessionTest, ReleasedOffTheBoxDoesNotToggle) {
  session_->pointer(pointerEvent(InputEvent::down), kGdpr);
  session_->pointer(pointerEvent(InputEvent::up), kMargin);
  EXPECT_EQ(valueAt(kGdpr), "Off");
  EXPECT_EQ(host_.dirtyReports, 0);
}

TEST_F(FormSessionTest, ComboBoxStepsThroughItsOptionsAndCommitsOnEnter) {
  click(kNationality);
  const struct {
    int keyCode;
    std::string value;
  } steps[] = {{40, "Unknown"}, {40, "German"}, {40, "Indonesian"}, {38, "German"}};
  for (const auto& step : steps) {
    session_->key(keyDown(step.keyCode));
    EXPECT_EQ(valueAt(kNationality), step.value);
  }
  EXPECT_EQ(host_.dirtyReports, 0);
  session_->key(characterEvent("\r"));
  EXPECT_EQ(host_.dirtyReports, 1);
  // Escape brings back the value of the last commit.
  session_->key(keyDown(40));
  session_->key(keyDown(27));
  EXPECT_EQ(valueAt(kNationality), "German");
  EXPECT_EQ(focusedType(), 0);
}

TEST_F(FormSessionTest, EscapeRevertsTheUncommittedTextWithoutMakingTheDocumentDirty) {
  click(kFirstName);
  type("xyz");
  EXPECT_EQ(valueAt(kFirstName), "Alicexyz");
  session_->key(keyDown(27));
  EXPECT_EQ(valueAt(kFirstName), "Alice");
  EXPECT_EQ(host_.dirtyReports, 0);
  EXPECT_EQ(host_.names().back(), "/Focus.OnChanged");
}

TEST_F(FormSessionTest, KeysWithControlOrMetaNeverEditOnlyMoveTheCaret) {
  click(kFirstName, 3);  // the whole value selected
  const struct {
    int keyCode;
    int modifiers;
  } ignored[] = {{'Z', 2}, {'Z', 3}, {'X', 2}, {'V', 8}, {'A', 2}, {8, 2}, {46, 8}, {9, 2}, {27, 2}};
  for (const auto& key : ignored) session_->key(keyDown(key.keyCode, key.modifiers));
  EXPECT_EQ(valueAt(kFirstName), "Alice");
  EXPECT_EQ(focusedType(), 6);
  // Control+Home is a caret move: typing then lands at the start.
  session_->key(keyDown(36, 2));
  type("<");
  EXPECT_EQ(valueAt(kFirstName), "<Alice");
}

TEST_F(FormSessionTest, CopyCutPasteUndoAndRedoActOnTheFocusedFieldAndMarkItDirty) {
  click(kFirstName, 3);
  session_->handle(request("/Form.Copy"));
  EXPECT_EQ(host_.sent.back()["text"], "Alice");
  EXPECT_EQ(host_.dirtyReports, 0);
  session_->handle(request("/Form.Cut"));
  EXPECT_EQ(host_.sent.back()["text"], "Alice");
  EXPECT_EQ(valueAt(kFirstName), "");
  session_->handle(request("/Form.Paste", {{"text", "Bob\r\nSmith"}}));
  EXPECT_EQ(valueAt(kFirstName), "Bob Smith");  // one line holds no break
  session_->handle(request("/Form.Undo"));
  EXPECT_EQ(valueAt(kFirstName), "");
  session_->handle(request("/Form.Undo"));
  EXPECT_EQ(valueAt(kFirstName), "Alice");
  session_->handle(request("/Form.Redo"));
  EXPECT_EQ(valueAt(kFirstName), "");
  EXPECT_EQ(host_.dirtyReports, 5);
  // With nothing focused there is no rectangle, and nothing to copy.
  session_->handle(request("/Form.KillFocus"));
  EXPECT_EQ(focusedRect()["_errorCode"], 9);
  session_->handle(request("/Form.Copy"));
  EXPECT_EQ(host_.sent.back()["text"], "");
}

TEST_F(FormSessionTest, CaretKeysMoveByCharacterWordAndLine) {
  click(kFirstName, 3);
  type("one two");
  const struct {
    int keyCode;
    int modifiers;
    std::string typed;
    std::string value;
  } steps[] = {
      {37, 0, "|", "one tw|o"},
      {37, 2, "^", "one ^tw|o"},
      {36, 0, "[", "[one ^tw|o"},
      {35, 0, "]", "[one ^tw|o]"},
      {39, 2, "", "[one ^tw|o]"},          // at the end already
      {37, 3, "#", "[one ^tw|#"},          // Control+Shift selects back to the word's start, typing replaces it
  };
  for (const auto& step : steps) {
    session_->key(keyDown(step.keyCode, step.modifiers));
    type(step.typed);
    EXPECT_EQ(valueAt(kFirstName), step.value) << step.keyCode << "+" << step.modifiers;
  }
}

TEST_F(FormSessionTest, UpAndDownMoveBetweenTheLinesOfAMultiLineField) {
  const PagePoint secondName = at(150, 346);  // First Name_2, multi-line
  click(secondName, 3);
  type("abc");
  session_->key(characterEvent("\r"));
  type("defgh");
  session_->key(keyDown(38));  // up from after "defgh": the end of "abc"
  type("1");
  session_->key(keyDown(40));
  session_->key(keyDown(36));  // Home of the second line
  type("2");
  EXPECT_EQ(valueAt(secondName), "abc1\n2defgh");
}

TEST_F(FormSessionTest, CaretBlinksOnEachTickOnlyWhileATextFieldHasFocus) {
  FormBlinkClock::instance().useManualTime();
  click(kFirstName);
  ASSERT_TRUE(session_->caret());
  const auto tick = [&] {
    FormBlinkClock::instance().advance(FormSession::kBlinkPeriod);
    for (auto& task : std::exchange(host_.posted, {})) task();
  };
  tick();
  EXPECT_FALSE(session_->caret());
  tick();
  EXPECT_TRUE(session_->caret());
  // Typing shows the caret at once and starts the period afresh.
  tick();
  type("a");
  EXPECT_TRUE(session_->caret());
  FormBlinkClock::instance().advance(FormSession::kBlinkPeriod / 2);
  EXPECT_TRUE(host_.posted.empty());
  click(kMargin);
  tick();
  EXPECT_FALSE(session_->caret());
  EXPECT_TRUE(host_.posted.empty());
}

TEST(FormTextEditor, WordMovesAndWordSelection) {
  const struct {
    std::string value;
    size_t from;
    int direction;
    size_t to;
  } moves[] = {
      {"one two  three", 14, -1, 9}, {"one two  three", 9, -1, 4}, {"one two  three", 0, 1, 4},
      {"one two  three", 5, 1, 9},   {"ab, cd", 2, 1, 4},           {"\xC3\xA9t\xC3\xA9 x", 0, 1, 6},
  };
  for (const auto& m : moves) {
    FormTextEditor editor(m.value);
    editor.moveTo(m.from, false);
    editor.moveByWord(m.direction, false);
    EXPECT_EQ(editor.caret(), m.to) << m.value << " from " << m.from;
  }
  FormTextEditor editor("hello big world");
  editor.selectWordAt(5);  // just after "hello"
  EXPECT_EQ(editor.selectedText(), "hello");
  editor.selectWordAt(7);
  EXPECT_EQ(editor.selectedText(), "big");
}

TEST(FormTextEditor, DeletesWholeCodePointsAndUndoesStepByStep) {
  FormTextEditor editor("a\xC3\xA9");
  EXPECT_TRUE(editor.deleteBackward());
  EXPECT_EQ(editor.value(), "a");
  editor.moveTo(0, false);
  EXPECT_FALSE(editor.deleteBackward());
  EXPECT_TRUE(editor.deleteForward());
  EXPECT_EQ(editor.value(), "");
  EXPECT_TRUE(editor.undo());
  EXPECT_TRUE(editor.undo());
  EXPECT_EQ(editor.value(), "a\xC3\xA9");
  EXPECT_FALSE(editor.undo());
  EXPECT_TRUE(editor.redo());
  EXPECT_EQ(editor.value(), "a");
  // A new edit ends the redo history.
  EXPECT_TRUE(editor.insert("b"));
  EXPECT_FALSE(editor.redo());
}

}  // namespace
}  // namespace zelk
