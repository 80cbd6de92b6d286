#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "choice_list.h"
#include "engine_harness.h"
#include "form_session.h"
#include "form_text_editor.h"
#include "mupdf_context.h"
#include "pdf_file.h"
#include "test_pdfs.h"

namespace zelk {
namespace {

using testing::kSamples;
using testing::TempFolder;
using testing::TestPage;
using testing::TestPdfOptions;
using testing::writeTestPdf;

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

// A click on a combo box drops its list down under it. A click on a row
// chooses and commits that option, and the rest of a double click on it
// reaches nothing under the list; a click on the box, or anywhere else,
// puts the list away. While the list is down, Up and Down move its mark
// and Enter commits.
TEST_F(FormSessionTest, AComboBoxsListDropsDownAndItsRowsChoose) {
  click(kNationality);
  ASSERT_TRUE(session_->choiceList());
  const ChoiceList list = *session_->choiceList();
  std::vector<std::string> rows;
  for (const ChoiceList::Row& row : list.rows()) rows.push_back(row.text);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[1], "German");
  EXPECT_GE(list.area().rect.y, kNationality.y) << "under the box";
  const auto row = [&](size_t index) {
    return PagePoint{0, list.area().rect.x + 10, list.area().rect.y + list.rowHeight() * (double(index) + 0.5)};
  };
  session_->pointer(pointerEvent(InputEvent::down, 1), row(1));
  session_->pointer(pointerEvent(InputEvent::up), row(1));
  session_->pointer(pointerEvent(InputEvent::down, 2), row(1));
  session_->pointer(pointerEvent(InputEvent::up), row(1));
  EXPECT_EQ(valueAt(kNationality), "German");
  EXPECT_EQ(valueAt(kGdpr), "Off") << "the check box the row lay over";
  EXPECT_EQ(host_.dirtyReports, 1);
  EXPECT_FALSE(session_->choiceList());
  EXPECT_EQ(focusedType(), 4) << "the box keeps the focus";

  click(kNationality);
  ASSERT_TRUE(session_->choiceList());
  EXPECT_EQ(session_->choiceList()->chosenRow(), std::optional<size_t>(1));
  click(kNationality);
  EXPECT_FALSE(session_->choiceList()) << "a click on the box puts its list away";

  click(kNationality);
  session_->key(keyDown(40));
  EXPECT_EQ(valueAt(kNationality), rows[2]);
  ASSERT_TRUE(session_->choiceList());
  EXPECT_EQ(session_->choiceList()->chosenRow(), std::optional<size_t>(2));
  session_->key(characterEvent("\r"));
  EXPECT_FALSE(session_->choiceList());
  EXPECT_EQ(host_.dirtyReports, 2);

  click(kNationality);
  click(kMargin);
  EXPECT_FALSE(session_->choiceList());
  EXPECT_EQ(focusedType(), 0);
}

// Quick clicks on the row that scrolls a long list each scroll it: the
// presses of a multiple click go to the list while it is down.
TEST(ChoiceListClicks, QuickClicksOnAScrollingRowEachScroll) {
  TempFolder temp;
  TestPdfOptions options;
  options.catalogEntries = "/AcroForm << /Fields [5 0 R] /DA (/Helv 12 Tf 0 g) >> ";
  std::string choices;
  for (int i = 0; i < 30; ++i) choices += "(o" + std::to_string(i) + ") ";
  options.extraObjects = {"<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 12 Tf 0 g) /FT /Ch /Ff 131072 "
                          "/T (many) /Opt [" + choices + "] /V (o0) /Rect [72 692 272 712] >>"};
  TestPage page;
  page.annots = {"5 0 R"};
  writeTestPdf(temp / "form.pdf", {page}, options);
  OpenError error;
  auto file = PdfFile::open((temp / "form.pdf").string(), error);
  ASSERT_TRUE(file);
  RecordingHost host;
  FormSession session(file, 1, host);
  const auto press = [&](const PagePoint& point, int clicks) {
    session.pointer(pointerEvent(InputEvent::down, clicks), point);
    session.pointer(pointerEvent(InputEvent::up), point);
  };
  press(at(172, 90), 1);
  ASSERT_TRUE(session.choiceList());
  const ChoiceList& list = *session.choiceList();
  const PagePoint lastRow{0, list.area().rect.x + 10, list.area().rect.bottom() - list.rowHeight() / 2};
  ASSERT_EQ(list.rowAt(lastRow)->kind, ChoiceList::Row::Kind::moreBelow);
  press(lastRow, 1);
  const std::string afterOne = session.choiceList()->rows().at(1).text;
  press(lastRow, 2);
  ASSERT_TRUE(session.choiceList());
  EXPECT_NE(session.choiceList()->rows().at(1).text, afterOne) << "the second quick click scrolled too";
}

// The list lies on the paper: under its box, above it where there is more
// room, shifted in from the paper's edge. A long list shows ten rows at a
// time, with a row at either end that scrolls it while options lie
// beyond, and scrolls to keep the chosen option in sight.
TEST(ChoiceList, StaysOnThePaperAndScrollsThroughALongList) {
  using Kind = ChoiceList::Row::Kind;
  const Rect paper{5, 3, 816, 1056};
  WidgetInfo box;
  box.id.pageIndex = 0;
  box.rect = {100, 100, 200, 20};
  const auto texts = [](const ChoiceList& list) {
    std::vector<std::string> out;
    for (const ChoiceList::Row& row : list.rows())
      out.push_back(row.kind == Kind::moreAbove ? "^" : row.kind == Kind::moreBelow ? "v" : row.text);
    return out;
  };

  const ChoiceList under(box, {{"a", "a"}, {"b", "b"}}, "b", paper);
  EXPECT_EQ(under.area().rect.y, 120);
  EXPECT_EQ(texts(under), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(under.chosenRow(), std::optional<size_t>(1));
  EXPECT_EQ(under.rowAt({0, 150, 120 + under.rowHeight() * 1.5})->text, "b");
  EXPECT_FALSE(under.rowAt({0, 150, 119}));
  EXPECT_FALSE(under.rowAt({1, 150, 125})) << "another page";

  std::vector<form_widgets::ChoiceOption> options;
  for (int i = 0; i < 20; ++i) options.push_back({std::to_string(i), std::to_string(i)});
  box.rect = {800, 1040, 20, 16};  // at the paper's bottom right corner
  ChoiceList above(box, options, "none of them", paper);
  EXPECT_LE(above.area().rect.bottom(), 1040);
  EXPECT_LE(above.area().rect.right(), paper.right());
  EXPECT_EQ(texts(above), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "v"}));
  EXPECT_EQ(above.chosenRow(), std::nullopt);
  above.follow("12");
  EXPECT_EQ(texts(above), (std::vector<std::string>{"^", "5", "6", "7", "8", "9", "10", "11", "12", "v"}));
  EXPECT_EQ(above.chosenRow(), std::optional<size_t>(8));
  above.scroll(Kind::moreBelow);
  EXPECT_EQ(texts(above), (std::vector<std::string>{"^", "11", "12", "13", "14", "15", "16", "17", "18", "19"}));
  above.scroll(Kind::moreAbove);
  EXPECT_EQ(texts(above), (std::vector<std::string>{"^", "2", "3", "4", "5", "6", "7", "8", "9", "v"}));
  above.scroll(Kind::moreAbove);
  EXPECT_EQ(texts(above).front(), "0");

  // A strip of paper one row high: one row, on the paper.
  const ChoiceList strip(box, options, "3", {5, 1030, 816, 30});
  EXPECT_EQ(texts(strip), (std::vector<std::string>{"3"}));
  EXPECT_GE(strip.area().rect.y, 1030);
  EXPECT_LE(strip.area().rect.bottom(), 1060);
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

// A one- or two-page file whose form is written out: the extra objects
// begin at 3 + 2 × pages, and each page lists the widgets given for it.
class WrittenForm {
 public:
  WrittenForm(const std::string& name, std::vector<std::vector<std::string>> widgets, std::vector<std::string> objects) {
    std::vector<testing::TestPage> pages(widgets.size());
    for (size_t i = 0; i < pages.size(); ++i) pages[i].annots = widgets[i];
    testing::TestPdfOptions options;
    options.extraObjects = std::move(objects);
    const auto path = std::filesystem::path(::testing::TempDir()) / name;
    testing::writeTestPdf(path, pages, options);
    OpenError error;
    file = PdfFile::open(path.string(), error);
    session = std::make_unique<FormSession>(file, static_cast<int>(pages.size()), host);
  }
  ~WrittenForm() { session.reset(); }

  void click(const PagePoint& point) {
    session->pointer(pointerEvent(InputEvent::down), point);
    session->pointer(pointerEvent(InputEvent::up), point);
  }
  std::string valueAt(const PagePoint& point) {
    auto lock = file->lock();
    const auto widget = form_widgets::widgetAt(file->document(), point);
    return widget ? form_widgets::value(file->document(), widget->id).value_or("?") : "?";
  }

  std::shared_ptr<PdfFile> file;
  RecordingHost host;
  std::unique_ptr<FormSession> session;
};

// A text field's widget, a child of field object `parent`, on the page
// object `page` (3 for the first page, 5 for the second).
std::string textWidget(int parent, int page) {
  return "<< /Type /Annot /Subtype /Widget /Parent " + std::to_string(parent) + " 0 R /Rect [100 600 300 630] /P " +
         std::to_string(page) + " 0 R /F 4 >>";
}
// The middle of that widget on page `pageIndex`.
PagePoint inWidget(int pageIndex) { return {pageIndex, 5 + 200 * kUnitsPerPoint, 3 + 177 * kUnitsPerPoint}; }

TEST(WrittenForms, AFieldOnTwoPagesIsRedrawnOnBoth) {
  WrittenForm form("two-pages.pdf", {{"8 0 R"}, {"9 0 R"}},
                   {"<< /FT /Tx /T (Name) /V (x) /Kids [8 0 R 9 0 R] /DA (/Helv 12 Tf 0 g) >>", textWidget(7, 3),
                    textWidget(7, 5)});
  // What the second page's widget draws, in MuPDF's own rendering.
  const auto secondPageInk = [&] {
    auto lock = form.file->lock();
    fz_context* ctx = threadContext();
    fz_pixmap* pixmap = fz_new_pixmap_from_page_number(ctx, reinterpret_cast<fz_document*>(form.file->document()), 1,
                                                       fz_identity, fz_device_gray(ctx), 0);
    int dark = 0;
    for (int y = 792 - 630; y < 792 - 600; ++y) {
      for (int x = 100; x < 300; ++x) dark += fz_pixmap_samples(ctx, pixmap)[y * fz_pixmap_stride(ctx, pixmap) + x] < 128;
    }
    fz_drop_pixmap(ctx, pixmap);
    return dark;
  };
  const int before = secondPageInk();
  form.click(inWidget(0));
  form.host.changedPages.clear();
  form.session->key(characterEvent("W"));
  EXPECT_EQ(form.valueAt(inWidget(1)), "xW");
  EXPECT_EQ(form.host.changedPages, (std::vector<int>{0, 1}));
  EXPECT_GT(secondPageInk(), before);
}

// Tab into a form with no field focused: the first field from the given
// page on, or with Shift the last from it back, round the document's ends.
TEST(WrittenForms, TabIntoTheFormFocusesTheFirstFieldFromAPageOn) {
  // Pages 1 and 3 of five hold fields, a read-only one first on page 1.
  const auto field = [](const std::string& name, int page, int left, const std::string& more = "") {
    return "<< /Type /Annot /Subtype /Widget /P " + std::to_string(3 + 2 * page) + " 0 R /F 4 /FT /Tx /T (" +
           name + ") /Rect [" + std::to_string(left) + " 600 " + std::to_string(left + 50) + " 630] " + more +
           ">>";
  };
  WrittenForm form(
      "tab-into.pdf", {{}, {"13 0 R", "14 0 R"}, {}, {"15 0 R", "16 0 R"}, {}},
      {field("locked", 1, 20, "/Ff 1 "), field("a", 1, 100), field("b", 3, 100), field("c", 3, 300)});
  const struct {
    int page;
    bool backward;
    int focusedPage;
    double left;  // points
  } cases[] = {
      {0, false, 1, 100}, {1, false, 1, 100}, {2, false, 3, 100}, {4, false, 1, 100},
      {3, true, 3, 300},  {2, true, 1, 100},  {0, true, 3, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + (c.backward ? " backward" : " forward"));
    form.session->handle(request("/Form.FocusFirstField", {{"pageIndex", c.page}, {"backward", c.backward}}));
    form.session->handle(request("/Form.GetFocusedAnnotationRect"));
    const Json rect = form.host.sent.back();
    ASSERT_TRUE(rect.value("_success", false));
    EXPECT_EQ(rect["pageIndex"], c.focusedPage);
    EXPECT_NEAR(rect["rect"][0].get<double>(), 5 + c.left * kUnitsPerPoint, 0.2);
    // A focused field keeps its place: its own Tab moves on.
    form.session->handle(request("/Form.FocusFirstField", {{"pageIndex", 0}}));
    form.session->handle(request("/Form.GetFocusedAnnotationRect"));
    EXPECT_EQ(form.host.sent.back()["rect"], rect["rect"]);
    form.session->handle(request("/Form.KillFocus"));
  }
}

TEST(WrittenForms, TypedAndPastedTextKeepsToTheFieldsLimitsAndCharacters) {
  const struct {
    std::string field;  // the field's own entries
    std::vector<std::string> input;  // typed, or pasted after "paste:"
    std::string value;
  } cases[] = {
      {"/V (ab) /MaxLen 3", {"c", "d", "paste:ef"}, "abc"},
      {"/V (ab) /MaxLen 4", {"paste:\xC3\xA9\xC3\xA9\xC3\xA9"}, "ab\xC3\xA9\xC3\xA9"},  // characters, not bytes
      {"/V ()", {"paste:a" + std::string(1, '\0') + "b\x01", "c"}, "abc"},  // a NUL would cut the value short
      {"/V ()", {"x", std::string(1, '\0'), "\x1b", "y"}, "xy"},
  };
  for (const auto& c : cases) {
    WrittenForm form("limits.pdf", {{"6 0 R"}},
                     {"<< /FT /Tx /T (Name) " + c.field + " /Kids [6 0 R] /DA (/Helv 12 Tf 0 g) >>", textWidget(5, 3)});
    form.click(inWidget(0));
    for (const std::string& input : c.input) {
      if (input.starts_with("paste:")) {
        form.session->handle(request("/Form.Paste", {{"text", input.substr(6)}}));
      } else {
        form.session->key(characterEvent(input));
      }
    }
    EXPECT_EQ(form.valueAt(inWidget(0)), c.value) << c.field;
  }
}

TEST(WrittenForms, ChoiceStepsOverOptionsWithoutText) {
  // Pairs give export values; a number and a one-element pair give no text.
  WrittenForm form("choice.pdf", {{"6 0 R"}},
                   {"<< /FT /Ch /Ff 131072 /T (c) /V (a) /Opt [[(a) (Apple)] 7 [(x)] [(b) (Banana)] ()] "
                    "/Kids [6 0 R] /DA (/Helv 12 Tf 0 g) >>",
                    textWidget(5, 3)});
  form.click(inWidget(0));
  const struct {
    int keyCode;
    std::string value;
    int modifiers = 0;
  } steps[] = {{40, "b"}, {40, "b"}, {38, "a"}, {40, "a", 2}};  // Control+Down scrolls the view instead
  for (const auto& step : steps) {
    form.session->key(keyDown(step.keyCode, step.modifiers));
    EXPECT_EQ(form.valueAt(inWidget(0)), step.value);
  }
}

// Options paired as a name and a code: the list shows the names, and a
// row gives the field its code.
TEST(WrittenForms, AComboBoxsListShowsPairedNamesAndChoosesTheirCodes) {
  WrittenForm form("paired-choice.pdf", {{"6 0 R"}},
                   {"<< /FT /Ch /Ff 131072 /T (c) /V (FR) /Opt [[(DE) (Germany)] [(FR) (France)] (Italy)] "
                    "/Kids [6 0 R] /DA (/Helv 12 Tf 0 g) >>",
                    textWidget(5, 3)});
  form.click(inWidget(0));
  ASSERT_TRUE(form.session->choiceList());
  const ChoiceList list = *form.session->choiceList();
  std::vector<std::string> shown;
  for (const ChoiceList::Row& row : list.rows()) shown.push_back(row.text);
  EXPECT_EQ(shown, (std::vector<std::string>{"Germany", "France", "Italy"}));
  EXPECT_EQ(list.chosenRow(), std::optional<size_t>(1));
  form.click({0, list.area().rect.x + 10, list.area().rect.y + list.rowHeight() / 2});
  EXPECT_EQ(form.valueAt(inWidget(0)), "DE");
  EXPECT_EQ(form.host.dirtyReports, 1);
  form.click(inWidget(0));
  ASSERT_TRUE(form.session->choiceList());
  EXPECT_EQ(form.session->choiceList()->chosenRow(), std::optional<size_t>(0));
}

TEST(WrittenForms, AComboBoxOneMayTypeIntoEditsItsTextAndStepsWithUpAndDown) {
  WrittenForm form("editable-choice.pdf", {{"6 0 R"}},
                   {"<< /FT /Ch /Ff 393216 /T (c) /V (Apple) /Opt [(Apple) (Banana)] /Kids [6 0 R] "
                    "/DA (/Helv 12 Tf 0 g) >>",
                    textWidget(5, 3)});
  form.click(inWidget(0));  // beyond the text: the caret at its end
  const struct {
    std::variant<int, std::string> key;  // a key pressed, or a character typed
    std::string value;
    int modifiers = 0;
  } steps[] = {
      {"s", "Apples"},
      {40, "Apple"},  // a text that is no option: Down takes the first, wholly selected
      {40, "Banana"},
      {"F", "F"},
      {"g", "Fg"},
      {37, "Fg"},  // Left
      {"i", "Fig"},
      {36, "Fig"},  // Home
      {46, "ig"},   // Delete
      {40, "ig", 2},   // Control+Down moves the caret, as in a text field
      {38, "Banana"},  // Up takes the last
  };
  for (const auto& step : steps) {
    if (const int* code = std::get_if<int>(&step.key)) {
      form.session->key(keyDown(*code, step.modifiers));
    } else {
      form.session->key(characterEvent(std::get<std::string>(step.key)));
    }
    EXPECT_EQ(form.valueAt(inWidget(0)), step.value);
  }
}

TEST(WrittenForms, AClickOnAListRowChoosesItsOptionWithRowsAsTallAsTheFont) {
  // A list box 100 points tall whose rows start 2 points below its top;
  // each row is 1.15 times the font size tall, counted from /TI.
  const struct {
    std::string entries;
    double fromTop;  // points below the box's top
    std::string value;
  } cases[] = {
      {"/DA (/Helv 20 Tf 0 g)", 10, "a"},
      {"/DA (/Helv 20 Tf 0 g)", 30, "b"},
      {"/DA (/Helv 20 Tf 0 g)", 50, "c"},
      {"/DA (/Helv 10 Tf 0 g)", 30, "c"},
      {"/DA (/Helv 10 Tf 0 g) /TI 1", 10, "b"},
      {"/DA (/Helv 20 Tf 0 g)", 97, "z"},   // below the last row
      {"/DA (/Helv 20 Tf 0 g)", 1, "z"},    // above the first
      {"/DA (/Helv 10 Tf 0 g)", 40, "z"},   // an option without text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries + " at " + std::to_string(c.fromTop));
    WrittenForm form("list.pdf", {{"5 0 R"}},
                     {"<< /Type /Annot /Subtype /Widget /P 3 0 R /F 4 /FT /Ch /T (l) /Opt [(a) (b) (c) ()] /V (z) "
                      "/Rect [100 500 300 600] " + c.entries + " >>"});
    const PagePoint row{0, 5 + 200 * kUnitsPerPoint, 3 + (792 - 600 + c.fromTop) * kUnitsPerPoint};
    form.click(row);
    EXPECT_EQ(form.valueAt(row), c.value);
    EXPECT_EQ(form.host.dirtyReports, c.value == "z" ? 0 : 1) << "a chosen row is committed at once";
  }
}

// Escape after Down in a list box of several chosen options brings the
// committed options back, not the one Down stepped to.
TEST(WrittenForms, EscapeRestoresTheOptionsAListBoxHadChosen) {
  WrittenForm form(
      "multi-list.pdf", {{"5 0 R"}},
      {"<< /Type /Annot /Subtype /Widget /P 3 0 R /F 4 /FT /Ch /Ff 2097152 /T (l) /Opt [(a) (b) (c)] "
       "/V [(a) (c)] /Rect [100 500 300 600] /DA (/Helv 20 Tf 0 g) >>"});
  const PagePoint rowB{0, 5 + 200 * kUnitsPerPoint, 3 + (792 - 600 + 2 + 23 * 1.5) * kUnitsPerPoint};
  const auto chosen = [&] {
    auto lock = form.file->lock();
    return form_widgets::chosenValues(form.file->document(),
                                      form_widgets::widgetAt(form.file->document(), rowB)->id);
  };
  form.session->pointer(pointerEvent(InputEvent::down, 1, kControl), rowB);
  form.session->pointer(pointerEvent(InputEvent::up), rowB);
  EXPECT_EQ(chosen(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(form.host.dirtyReports, 1);
  form.session->key(keyDown(40));
  EXPECT_EQ(chosen(), (std::vector<std::string>{"a"}));
  form.session->key(keyDown(27));
  EXPECT_EQ(chosen(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(form.host.dirtyReports, 1);
}

TEST(FormTextEditor, MovesAndDeletesWholeCharactersWithTheirMarks) {
  const std::string eAcute = "e\xCC\x81";                          // e, combining acute
  const std::string family = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // woman, joiner, girl
  const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";     // thumbs up, skin tone
  for (const std::string& character : {eAcute, family, thumb}) {
    FormTextEditor editor("a" + character + "b");
    editor.moveTo(editor.value().size() - 1, false);
    editor.moveByCharacter(-1, false);
    EXPECT_EQ(editor.caret(), 1u);
    editor.moveTo(2, false);  // inside the character: back to its start
    EXPECT_EQ(editor.caret(), 1u);
    editor.moveByCharacter(1, false);
    EXPECT_EQ(editor.caret(), 1 + character.size());
    EXPECT_TRUE(editor.deleteBackward());
    EXPECT_EQ(editor.value(), "ab");
  }
}

TEST(FormTextEditor, UndoHistoryKeepsTheLatestStepsWithinItsBounds) {
  FormTextEditor small("");
  for (size_t i = 0; i < FormTextEditor::kHistorySteps + 20; ++i) small.insert("x");
  size_t undone = 0;
  while (small.undo()) ++undone;
  EXPECT_EQ(undone, FormTextEditor::kHistorySteps);
  EXPECT_EQ(small.value().size(), 20u);

  // Large values: fewer steps, but always the last one.
  FormTextEditor large(std::string(FormTextEditor::kHistoryBytes, 'a'));
  for (int i = 0; i < 3; ++i) large.insert("x");
  undone = 0;
  while (large.undo()) ++undone;
  EXPECT_EQ(undone, 1u);
  EXPECT_EQ(large.value().size(), FormTextEditor::kHistoryBytes + 2);
}

}  // namespace
}  // namespace zelk
