#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>

#include "engine_harness.h"
#include "form_blink_clock.h"
#include "form_session.h"
#include "second_reader.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

// The view shows libreoffice-form.pdf's page at zoom 1 from its top-left
// corner, so that a view position is a document position.
class Forms : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto file = kSamples / "libreoffice-form.pdf";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no sample PDFs";
    FormBlinkClock::instance().useManualTime();
    // Every render request gives its own frame, in order.
    ZELK_SetTesting(1);
    ASSERT_TRUE(connection_.openDocument(file));
    ASSERT_EQ(connection_.waitForLoad().value("_name", ""), "documentDimensions");
    connection_.send(viewMessage(700, 600, 1, 1, 0, 0));
    first_ = connection_.waitForFrame();
    ASSERT_TRUE(first_);
  }
  void TearDown() override {
    if (!connection_.handle()) return;
    const int64_t id = connection_.post({{"_name", "/Close"}});
    connection_.waitForReply(id);
    connection_.close();
    runUntil([&] { return connection_.closedCalls() > 0; });
  }

  // A page point in PDF points from the page's top-left, as a view position.
  static double viewX(double points) { return 5 + points * 4 / 3; }
  static double viewY(double points) { return 3 + points * 4 / 3; }

  void pointer(int type, double x, double y, int clickCount = 1) {
    connection_.send({{"_name", "/Input"}, {"inputClass", 1}, {"inputType", type}, {"timeStamp", 1.0},
                      {"modifiers", 0}, {"button", type == 2 ? 255 : 0}, {"positionX", viewX(x)},
                      {"positionY", viewY(y)}, {"movementX", 0}, {"movementY", 0}, {"clickCount", clickCount}});
  }
  void click(double x, double y, int clickCount = 1) {
    pointer(0, x, y, clickCount);
    pointer(1, x, y);
  }
  void key(int type, int keyCode, int modifiers = 0) {
    connection_.send({{"_name", "/Input"}, {"inputClass", 2}, {"inputType", type}, {"timeStamp", 1e9},
                      {"modifiers", modifiers}, {"keyCode", keyCode}});
  }
  void character(const std::string& text) {
    connection_.send({{"_name", "/Input"}, {"inputClass", 2}, {"inputType", 9}, {"timeStamp", 1e9},
                      {"modifiers", 0}, {"keyCode", 0}, {"character", text}});
  }
  // A key as the application sends it: down, its character, up.
  void press(int keyCode, const std::string& text) {
    key(7, keyCode);
    character(text);
    key(8, keyCode);
  }
  void typeText(const std::string& text) {
    for (char c : text) press(0, std::string(1, c));
  }

  // The messages that come after the ones seen so far, up to and with the
  // reply to a request posted now.
  std::vector<Json> messagesUntilReplyTo(const std::string& name) {
    const size_t before = connection_.messages().size();
    const int64_t id = connection_.post({{"_name", name}});
    connection_.waitForReply(id);
    return {connection_.messages().begin() + static_cast<std::ptrdiff_t>(before), connection_.messages().end()};
  }
  static std::vector<std::string> names(const std::vector<Json>& messages) {
    std::vector<std::string> out;
    for (const Json& m : messages) out.push_back(m.value("_name", ""));
    return out;
  }
  // The focused field's whole text, read as the application copies it;
  // the caret goes back to the end.
  std::string fieldText() {
    connection_.send({{"_name", "selectAll"}});
    const auto messages = messagesUntilReplyTo("/Form.Copy");
    key(7, 35);
    return messages.back().value("text", "?");
  }

  // Waits for a frame that `holds`; false after the harness's hang limit.
  bool frameWhere(const std::function<bool(const ZELKFrame*)>& holds) {
    if (first_ && holds(std::exchange(first_, nullptr).get())) return true;
    for (;;) {
      FramePtr frame = connection_.waitForFrame();
      if (!frame) return false;
      if (holds(frame.get())) return true;
    }
  }
  // The frame of a view change sent now, one pixel taller or shorter than
  // the last: the engine handles messages in order and renders in request
  // order, so every frame that the messages before it asked for comes
  // first, and the next frame is the next state's.
  FramePtr frameAfterEverythingSent() {
    viewHeight_ = viewHeight_ == 600 ? 601 : 600;
    connection_.send(viewMessage(700, viewHeight_, 1, 1, 0, 0));
    first_.reset();
    for (;;) {
      FramePtr frame = connection_.waitForFrame();
      if (!frame || ZELKFrame_GetHeight(frame.get()) == viewHeight_) return frame;
    }
  }
  // Dark pixels inside a rectangle given in points.
  static int darkPixels(const ZELKFrame* frame, double left, double top, double right, double bottom) {
    int count = 0;
    for (int y = static_cast<int>(viewY(top)); y < static_cast<int>(viewY(bottom)); ++y) {
      const uint8_t* row = ZELKFrame_GetBuffer(frame) + static_cast<size_t>(y) * ZELKFrame_GetStride(frame);
      for (int x = static_cast<int>(viewX(left)); x < static_cast<int>(viewX(right)); ++x) {
        if (row[x * 4] < 160 && row[x * 4 + 1] < 160 && row[x * 4 + 2] < 160) ++count;
      }
    }
    return count;
  }

  HostConnection connection_;
  FramePtr first_;  // the document as loaded
  int viewHeight_ = 600;
};

TEST_F(Forms, TypingBackspaceTheUndoKeyAndFormUndoInATextField) {
  click(161, 127);  // "First Name"
  EXPECT_EQ(names(messagesUntilReplyTo("/Form.GetFocusedAnnotationRect")),
            (std::vector<std::string>{"/Focus.OnChanged", "formFocusChange", "RE:/Form.GetFocusedAnnotationRect"}));
  const auto& focus = connection_.messages();
  EXPECT_EQ(focus[focus.size() - 3]["focusedFormFieldType"], 6);
  EXPECT_EQ(focus[focus.size() - 2]["focused"], true);

  connection_.send({{"_name", "selectAll"}});
  typeText("ab");
  EXPECT_EQ(fieldText(), "ab");
  press(8, "");
  EXPECT_EQ(fieldText(), "a");
  key(7, 'Z', 2);  // Control+Z as a key: the application sends "/Form.Undo" for it
  key(8, 'Z', 2);
  EXPECT_EQ(fieldText(), "a");
  connection_.send({{"_name", "/Form.Undo"}});
  EXPECT_EQ(fieldText(), "ab");
}

TEST_F(Forms, KillFocusCommitsBeforeTheNextRequestIsAnswered) {
  click(161, 127);
  typeText("x");
  // Typing alone commits nothing.
  for (const Json& m : messagesUntilReplyTo("/Form.Copy")) EXPECT_NE(m.value("_name", ""), "/Document.OnDirtyChanged");
  connection_.send({{"_name", "/Form.KillFocus"}});
  const auto messages = messagesUntilReplyTo("/Form.GetFocusedAnnotationRect");
  EXPECT_EQ(names(messages), (std::vector<std::string>{"/Document.OnDirtyChanged", "formFocusChange", "/Focus.OnChanged",
                                                       "RE:/Form.GetFocusedAnnotationRect"}));
  EXPECT_EQ(messages[0]["dirty"], true);
  EXPECT_EQ(messages[2]["focusType"], 0);
  EXPECT_EQ(messages[3]["_errorCode"], 9);  // nothing has the focus now
}

TEST_F(Forms, CommittedValuesSendTheDirtyEventOnceAndTheDimensionsCarryIt) {
  click(161, 127);
  typeText("x");
  press(9, "\t");  // commits "First Name" and moves on
  typeText("y");
  connection_.send({{"_name", "/Form.KillFocus"}});
  messagesUntilReplyTo("/Selection.IsEmpty");
  std::vector<Json> dirty;
  for (const Json& m : connection_.messages()) {
    if (m.value("_name", "") == "/Document.OnDirtyChanged") dirty.push_back(m);
  }
  ASSERT_EQ(dirty.size(), 1u);
  EXPECT_EQ(dirty[0]["dirty"], true);

  connection_.send({{"_name", "viewport"}, {"zoom", 1.0}, {"layoutOptions", {{"twoUpViewEnabled", true}}}});
  EXPECT_EQ(connection_.waitForMessage("documentDimensions")["documentDirty"], true);
}

TEST_F(Forms, SelectAllTakesTheFocusedFieldElseTheDocument) {
  const auto documentSelectionEmpty = [&] { return messagesUntilReplyTo("/Selection.IsEmpty").back()["isEmpty"]; };
  connection_.send({{"_name", "selectAll"}});
  EXPECT_EQ(documentSelectionEmpty(), false);
  click(161, 127);  // a down in a field leaves the document's text
  EXPECT_EQ(documentSelectionEmpty(), true);
  connection_.send({{"_name", "selectAll"}});
  EXPECT_EQ(documentSelectionEmpty(), true);
  typeText("ab");  // over the field's whole text
  connection_.send({{"_name", "selectAll"}});
  EXPECT_EQ(messagesUntilReplyTo("/Form.Copy").back()["text"], "ab");
  connection_.send({{"_name", "/Form.KillFocus"}});
  connection_.send({{"_name", "selectAll"}});
  EXPECT_EQ(documentSelectionEmpty(), false);
}

TEST_F(Forms, CheckBoxTogglesOnUpAndOnSpaceInTheFramesEachTime) {
  // Inside the "gdpr" box, whose check mark is a thin dark stroke.
  const auto ink = [](const ZELKFrame* f) { return darkPixels(f, 59.5, 277, 67.5, 285); };
  const int empty = ink(first_.get());
  const auto marked = [&](const ZELKFrame* f) { return ink(f) > empty + 5; };
  const auto clear = [&](const ZELKFrame* f) { return ink(f) == empty; };
  pointer(0, 63, 281);
  pointer(1, 63, 281);
  EXPECT_TRUE(frameWhere([&](const ZELKFrame* f) { return marked(f); }));
  press(0, " ");
  EXPECT_TRUE(frameWhere(clear));
  press(0, " ");
  EXPECT_TRUE(frameWhere(marked));
}

TEST_F(Forms, CaretShowsOverTheTextAndBlinksEveryHalfSecond) {
  // Around "First Name", text and caret included.
  const auto ink = [](const ZELKFrame* f) { return darkPixels(f, 117, 118, 206, 136); };

  const int textOnly = ink(first_.get());
  click(140, 127);
  ASSERT_GT(textOnly, 0) << "the field's value is drawn";
  // Once the click is handled its caret shows, and its blink timer runs
  // before the clock is moved on.
  FramePtr clicked = frameAfterEverythingSent();
  ASSERT_TRUE(clicked);
  ASSERT_GT(ink(clicked.get()), textOnly);
  for (int blink = 0; blink < 4; ++blink) {
    FormBlinkClock::instance().advance(FormSession::kBlinkPeriod);
    // Nothing else renders: the next frame is the blink's. The caret lies
    // over the text, which each caret frame may cover a little differently:
    // shown is more ink than the text alone.
    FramePtr frame = connection_.waitForFrame();
    ASSERT_TRUE(frame) << blink;
    const bool shown = blink % 2 != 0;
    if (shown) EXPECT_GT(ink(frame.get()), textOnly) << blink;
    else EXPECT_EQ(ink(frame.get()), textOnly) << blink;
  }
}

// A radio button, check box or choice field shows no caret: Tab to one
// frames its box in the accent colour, the only accent in the frame, in
// both themes; a text field, which shows its caret, and no focus show none.
TEST_F(Forms, AFocusedFieldWithoutACaretIsFramedInBothThemes) {
  const auto accentPixels = [](const ZELKFrame* f, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, ZELKFrame_GetHeight(f)); ++y) {
      const uint8_t* row = ZELKFrame_GetBuffer(f) + static_cast<size_t>(y) * ZELKFrame_GetStride(f);
      for (int x = std::max(left, 0); x < std::min(right, ZELKFrame_GetWidth(f)); ++x) {
        count += row[x * 4] == 0xfe && row[x * 4 + 1] == 0x69 && row[x * 4 + 2] == 0x30;
      }
    }
    return count;
  };
  const auto tab = [&] {
    key(7, 9);
    key(8, 9);
  };
  // The accent pixels of the frame shown once everything sent is handled,
  // all of them and those of a ring two pixels wide around the focused box.
  const auto framed = [&]() -> std::pair<int, int> {
    const Json rect = messagesUntilReplyTo("/Form.GetFocusedAnnotationRect").back();
    FramePtr frame = frameAfterEverythingSent();
    if (!frame) return {-1, -1};
    const int all = accentPixels(frame.get(), 0, 0, 100000, 100000);
    if (!rect.value("_success", false)) return {all, 0};
    const int l = static_cast<int>(std::lround(rect["rect"][0].get<double>()));
    const int t = static_cast<int>(std::lround(rect["rect"][1].get<double>()));
    const int r = static_cast<int>(std::lround(rect["rect"][2].get<double>()));
    const int b = static_cast<int>(std::lround(rect["rect"][3].get<double>()));
    const int ring = (r - l + 4) * (b - t + 4) - (r - l) * (b - t);
    const int inRing =
        accentPixels(frame.get(), l - 2, t - 2, r + 2, b + 2) - accentPixels(frame.get(), l, t, r, b);
    return {all, inRing == ring ? ring : -inRing};
  };
  click(176, 143);  // "Birthday"
  EXPECT_EQ(framed().first, 0) << "a text field shows its caret instead";
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    connection_.send({{"_name", "/SetBrightness"}, {"isDark", dark}});
    tab();  // the left radio button, then the right one
    auto [all, ring] = framed();
    EXPECT_GT(ring, 0);
    EXPECT_EQ(all, ring);
  }
  tab();  // "Nationality", a combo box
  auto [all, ring] = framed();
  EXPECT_GT(ring, 0);
  EXPECT_EQ(all, ring);
  key(7, 27);  // Escape leaves the field
  EXPECT_EQ(framed().first, 0);
}

// A form whose file asks readers to build the appearances: "Alice" has no
// appearance at all, "Bob" an empty one that the file does not trust, and
// the list box has chosen its second row. Values are drawn as they are in
// the frames and in the saved file, the chosen row highlighted.
struct Box {
  double left, top, right, bottom;
};
class FormAppearances : public ::testing::Test {
 protected:
  // A press and release at a view position, as the application sends a click.
  static void clickAt(HostConnection& connection, double x, double y, int modifiers = 0) {
    for (const int type : {0, 1}) {
      connection.send({{"_name", "/Input"},
                       {"inputClass", 1},
                       {"inputType", type},
                       {"timeStamp", 1.0},
                       {"modifiers", modifiers},
                       {"button", 0},
                       {"positionX", x},
                       {"positionY", y},
                       {"movementX", 0},
                       {"movementY", 0},
                       {"clickCount", 1}});
    }
  }
  // Characters typed one by one, as the application sends them.
  static void typeChars(HostConnection& connection, const std::string& text) {
    for (char c : text) typeCharacter(connection, std::string(1, c));
  }
  static void writeForm(const std::filesystem::path& file, int rotate = 0) {
    TestPdfOptions options;
    options.catalogEntries =
        "/AcroForm << /Fields [5 0 R 6 0 R 7 0 R] /NeedAppearances true /DA (/Helv 0 Tf 0 g) "
        "/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >> ";
    const std::string widget = "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 18 Tf 0 g) ";
    options.extraObjects = {
        "<< " + widget + "/FT /Tx /T (first) /V (Alice) /Rect [72 672 272 702] >>",
        "<< " + widget + "/FT /Tx /T (second) /V (Bob) /Rect [72 612 272 642] /AP << /N 8 0 R >> >>",
        "<< " + widget + "/FT /Ch /T (list) /Opt [(One) (Two) (Three)] /V (Two) /I [1] /Rect [72 480 272 580] >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 200 30] /Length 0 >>\nstream\n\nendstream",
    };
    TestPage page;
    page.rotate = rotate;
    page.annots = {"5 0 R", "6 0 R", "7 0 R"};
    writeTestPdf(file, {page}, options);
  }
  // A form of one field, `field`, object 5, on the first page, with
  // Helvetica as the form's font; `more` are the objects after it.
  static void writeOneFieldForm(const std::filesystem::path& file, const std::string& field,
                                const std::vector<std::string>& more = {}) {
    writeFieldsForm(file, {field}, more);
  }
  // The same for several fields, objects 5 on, in the page's order.
  static void writeFieldsForm(const std::filesystem::path& file, const std::vector<std::string>& fields,
                              const std::vector<std::string>& more = {}) {
    TestPdfOptions options;
    std::string references;
    TestPage page;
    for (size_t i = 0; i < fields.size(); ++i) {
      references += std::to_string(5 + i) + " 0 R ";
      page.annots.push_back(std::to_string(5 + i) + " 0 R");
    }
    options.catalogEntries =
        "/AcroForm << /Fields [" + references +
        "] /DA (/Helv 0 Tf 0 g) "
        "/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >> ";
    options.extraObjects = fields;
    options.extraObjects.insert(options.extraObjects.end(), more.begin(), more.end());
    writeTestPdf(file, {page}, options);
  }
  // The frame of a view change sent now, `width` wide and one pixel taller
  // or shorter than the last (`height` holds the last): the engine handles
  // messages in order, so it is the first frame drawn after all sent before.
  static FramePtr frameAfterAllSent(HostConnection& connection, int width, int& height) {
    height = height == 1000 ? 1001 : 1000;
    connection.send(viewMessage(width, height, 1, 1, 0, 0));
    for (;;) {
      FramePtr frame = connection.waitForFrame();
      if (!frame || ZELKFrame_GetHeight(frame.get()) == height) return frame;
    }
  }
  // A form of one text field, "name", on a page turned by `rotate`, the
  // field turned inside its box by `turn`; `entries` give its box and look.
  static void writeTurnedField(const std::filesystem::path& file, int rotate, int turn,
                               const std::string& entries) {
    TestPdfOptions options;
    options.catalogEntries =
        "/AcroForm << /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) "
        "/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >> ";
    options.extraObjects = {"<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /FT /Tx /T (name) /MK << /R " +
                            std::to_string(turn) + " >> " + entries + " >>"};
    TestPage page;
    page.rotate = rotate;
    page.annots = {"5 0 R"};
    writeTestPdf(file, {page}, options);
  }
  // Opens `file` and shows its first page; the first frame, null when the
  // document did not load or no frame came.
  static FramePtr firstFrame(HostConnection& connection, const std::filesystem::path& file) {
    if (!connection.openDocument(file)) return nullptr;
    const std::string loaded = connection.waitForLoad().value("_name", "");
    EXPECT_EQ(loaded, "documentDimensions");
    if (loaded != "documentDimensions") return nullptr;
    connection.send(viewMessage(700, 600, 1, 1, 0, 0));
    return connection.waitForFrame();
  }
  // In points from the page's top-left: each field's box, and the list
  // box's rows.
  static constexpr Box kAlice{72, 90, 272, 120}, kBob{72, 150, 272, 180};
  static constexpr Box kFirstRow{74, 214, 270, 230}, kSecondRow{74, 236, 270, 250};

  // A password field ("secret", in kAlice's box) whose value the file
  // carries, with an appearance that shows it, over a plain field of eight
  // stars (in kBob's box).
  static void writePasswordForm(const std::filesystem::path& file) {
    TestPdfOptions options;
    options.catalogEntries =
        "/AcroForm << /Fields [5 0 R 6 0 R] /DA (/Helv 0 Tf 0 g) "
        "/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >> ";
    const std::string widget = "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 18 Tf 0 g) /FT /Tx ";
    options.extraObjects = {
        "<< " + widget + "/Ff 8192 /T (secret) /V (Opened42) /Rect [72 672 272 702] /AP << /N 7 0 R >> >>",
        "<< " + widget + "/T (stars) /V (********) /Rect [72 612 272 642] >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 200 30] /Resources << /Font << /Helv << /Type /Font /Subtype "
        "/Type1 /BaseFont /Helvetica >> >> >> /Length 48 >>\nstream\nBT /Helv 18 Tf 2 8 Td (Opened42) Tj ET          "
        "\nendstream",
    };
    TestPage page;
    page.annots = {"5 0 R", "6 0 R"};
    writeTestPdf(file, {page}, options);
  }

  // Types `text` over the password field: a click gives it the focus, and
  // all its text is selected first.
  // The engine's picture of the first page, written to `output`; `url`
  // empty draws the open document, else the file it names.
  static Json drawThumbnail(HostConnection& connection, const std::string& url, int width, int height,
                            const std::filesystem::path& output) {
    return connection.waitForReply(
        connection.post({{"_name", "/Thumb.Load"}, {"url", url}, {"password", ""}, {"pageIndex", 0},
                         {"width", width}, {"height", height}, {"isDark", false}, {"output", output.string()}}));
  }

  // A key pressed and released, and a character typed, as the application
  // sends them.
  static void pressKey(HostConnection& connection, int keyCode) {
    for (const int type : {7, 8}) {
      connection.send({{"_name", "/Input"},
                       {"inputClass", 2},
                       {"inputType", type},
                       {"timeStamp", 1e9},
                       {"modifiers", 0},
                       {"keyCode", keyCode}});
    }
  }
  static void typeCharacter(HostConnection& connection, const std::string& character) {
    connection.send({{"_name", "/Input"},
                     {"inputClass", 2},
                     {"inputType", 9},
                     {"timeStamp", 1e9},
                     {"modifiers", 0},
                     {"keyCode", 0},
                     {"character", character}});
  }

  // Each field's value in a saved file as qpdf reads it, by full name.
  static std::map<std::string, std::string> savedValues(const std::filesystem::path& file) {
    const second_reader::Output fields =
        second_reader::run({"qpdf", "--json", "--json-key=acroform", file.string()});
    const Json form = Json::parse(fields.out, nullptr, false);
    EXPECT_TRUE(form.contains("acroform")) << fields.err;
    std::map<std::string, std::string> values;
    if (!form.contains("acroform")) return values;
    for (const Json& field : form["acroform"]["fields"]) {
      if (field["value"].is_string()) values[field["fullname"]] = field["value"];
    }
    return values;
  }

  static void typeOverSecret(HostConnection& connection, const std::string& text) {
    const auto send = [&](Json message) {
      message.update({{"timeStamp", 1e9}, {"modifiers", 0}});
      connection.send(message);
    };
    for (int type : {0, 1}) {
      send({{"_name", "/Input"}, {"inputClass", 1}, {"inputType", type}, {"button", 0}, {"positionX", pageX(100)},
            {"positionY", pageY(792 - 105)}, {"movementX", 0}, {"movementY", 0}, {"clickCount", 1}});
    }
    connection.send({{"_name", "selectAll"}});
    typeChars(connection, text);
  }
};

// Pixels of a frame in a box of points, counted by `counts`.
int framePixels(const ZELKFrame* frame, Box box,
                const std::function<bool(const uint8_t* bgr)>& counts) {
  int count = 0;
  for (int y = static_cast<int>(pageY(792 - box.top)); y < static_cast<int>(pageY(792 - box.bottom)); ++y) {
    const uint8_t* row = ZELKFrame_GetBuffer(frame) + static_cast<size_t>(y) * ZELKFrame_GetStride(frame);
    for (int x = static_cast<int>(pageX(box.left)); x < static_cast<int>(pageX(box.right)); ++x) {
      if (counts(row + x * 4)) ++count;
    }
  }
  return count;
}

// A view wide enough for a US Letter page turned sideways at zoom 1.
constexpr int kWideView = 1100;

// Where a point of a US Letter page's own space (points) is shown in the
// wide view at zoom 1, the page turned by `rotate`; the page is centred in
// the view.
std::pair<double, double> shownAt(int rotate, double x, double y) {
  const double w = 612, h = 792;
  const double centred = (kWideView - ((rotate % 180 ? h : w) * 4 / 3 + 10)) / 2;
  const auto [sx, sy] = rotate == 90    ? std::pair{y, x}
                        : rotate == 180 ? std::pair{w - x, y}
                        : rotate == 270 ? std::pair{h - y, w - x}
                                        : std::pair{x, h - y};
  return {centred + 5 + sx * 4 / 3, 3 + sy * 4 / 3};
}

// Pixels of a frame of the wide view over a box of the page's own space.
int shownPixels(const ZELKFrame* frame, int rotate, Box box,
                const std::function<bool(const uint8_t* bgr)>& counts) {
  const auto [x0, y0] = shownAt(rotate, box.left, box.top);
  const auto [x1, y1] = shownAt(rotate, box.right, box.bottom);
  int count = 0;
  for (int y = static_cast<int>(std::min(y0, y1)); y < std::max(y0, y1); ++y) {
    const uint8_t* row = ZELKFrame_GetBuffer(frame) + static_cast<size_t>(y) * ZELKFrame_GetStride(frame);
    for (int x = static_cast<int>(std::min(x0, x1)); x < std::max(x0, x1); ++x) count += counts(row + x * 4);
  }
  return count;
}

bool isDark(const uint8_t* bgr) { return bgr[0] < 128 && bgr[1] < 128 && bgr[2] < 128; }
// Tinted: neither white nor grey nor black.
bool isTinted(const uint8_t* bgr) {
  const int low = std::min({bgr[0], bgr[1], bgr[2]}), high = std::max({bgr[0], bgr[1], bgr[2]});
  return high - low > 24;
}

TEST_F(FormAppearances, ValuesAndTheChosenRowShowInFramesAndInTheSavedFile) {
  TempFolder temp;
  writeForm(temp / "form.pdf");
  HostConnection connection;
  FramePtr frame = firstFrame(connection, temp / "form.pdf");
  ASSERT_TRUE(frame);
  EXPECT_GT(framePixels(frame.get(), kAlice, isDark), 40);
  EXPECT_GT(framePixels(frame.get(), kBob, isDark), 40);
  EXPECT_GT(framePixels(frame.get(), kSecondRow, isTinted), 500);
  EXPECT_EQ(framePixels(frame.get(), kFirstRow, isTinted), 0);

  const auto saved = temp / "saved.pdf";
  ASSERT_TRUE(connection.saveAs(saved));
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  const second_reader::Picture picture = second_reader::popplerPicture(saved.string(), 1, 144);
  ASSERT_FALSE(picture.empty());
  EXPECT_GT(picture.inkIn(kAlice.left, kAlice.top, kAlice.right, kAlice.bottom), 40);
  EXPECT_GT(picture.inkIn(kBob.left, kBob.top, kBob.right, kBob.bottom), 40);
  const std::vector<double> row =
      picture.meanInkIn(kSecondRow.left, kSecondRow.top, kSecondRow.right, kSecondRow.bottom);
  EXPECT_GT(*std::max_element(row.begin(), row.end()) - *std::min_element(row.begin(), row.end()), 24)
      << "the chosen row is tinted";
  EXPECT_GT(picture.inkFractionIn(kSecondRow.left, kSecondRow.top, kSecondRow.right, kSecondRow.bottom), 0.5);
  EXPECT_LT(picture.inkFractionIn(kFirstRow.left, kFirstRow.top, kFirstRow.right, kFirstRow.bottom), 0.3);

  const int64_t close = connection.post({{"_name", "/Close"}});
  connection.waitForReply(close);
}

// Nationality's options are written in UTF-16, and the form asks readers
// to build its appearances: poppler draws the box from the option whose
// bytes the value has, and so draws nothing for "German" written in the
// one-byte encoding MuPDF prefers.
TEST_F(Forms, AChosenOptionIsSavedInItsOwnBytesSoOtherReadersShowIt) {
  click(140, 247);
  for (int step = 0; step < 2; ++step) {  // Unknown, then German
    key(7, 40);
    key(8, 40);
  }
  press(13, "\r");
  TempFolder temp;
  const auto saved = temp / "chosen.pdf";
  ASSERT_TRUE(connection_.saveAs(saved));
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  EXPECT_NE(second_reader::popplerText(saved.string(), 1).find("German"), std::string::npos);
  const second_reader::Picture picture = second_reader::popplerPicture(saved.string(), 1, 144);
  ASSERT_FALSE(picture.empty());
  EXPECT_GT(picture.inkIn(62, 241, 221, 253), 40) << "inside the box's border";
}

// Appearances the file draws better than a value alone: rich text and a
// formatted number keep theirs (red and blue here), and a check box without
// one is left to the readers, so the form keeps asking them to build it.
TEST_F(FormAppearances, TheFilesOwnAppearancesStayAndWhatIsLeftUnbuiltStaysAskedFor) {
  TempFolder temp;
  TestPdfOptions options;
  options.catalogEntries =
      "/AcroForm << /Fields [5 0 R 6 0 R 7 0 R 8 0 R] /NeedAppearances true /DA (/Helv 0 Tf 0 g) "
      "/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
      "/ZaDb << /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >> >> >> >> ";
  const std::string widget = "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 18 Tf 0 g) ";
  const std::string filled = "<< /Type /XObject /Subtype /Form /BBox [0 0 200 30] /Length 24 >>\nstream\n";
  options.extraObjects = {
      "<< " + widget + "/FT /Tx /T (plain) /V (Carol) /Rect [72 672 272 702] >>",
      "<< " + widget + "/FT /Tx /T (rich) /V (Rich) /RV (<p><b>Rich</b></p>) /Ff 33554432 "
                       "/Rect [72 612 272 642] /AP << /N 9 0 R >> >>",
      "<< " + widget + "/FT /Tx /T (amount) /V (1234.5) /Rect [72 552 272 582] /AP << /N 10 0 R >> "
                       "/AA << /F << /S /JavaScript /JS (AFNumber_Format\\(2, 0, 0, 0, \"$ \", true\\);) >> >> >>",
      "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/ZaDb 0 Tf 0 g) /FT /Btn /T (check) /V /Yes /AS /Yes "
      "/MK << /CA (4) >> /Rect [72 492 92 512] >>",
      filled + "1 0 0 rg 0 0 200 30 re f\nendstream",
      filled + "0 0 1 rg 0 0 200 30 re f\nendstream",
  };
  TestPage page;
  page.annots = {"5 0 R", "6 0 R", "7 0 R", "8 0 R"};
  writeTestPdf(temp / "form.pdf", {page}, options);
  constexpr Box kPlain{72, 90, 272, 120}, kRich{72, 150, 272, 180}, kAmount{72, 210, 272, 240},
      kCheck{72, 280, 92, 300};
  const auto isRed = [](const uint8_t* bgr) { return bgr[2] > 200 && bgr[1] < 60 && bgr[0] < 60; };
  const auto isBlue = [](const uint8_t* bgr) { return bgr[0] > 200 && bgr[1] < 60 && bgr[2] < 60; };

  HostConnection connection;
  FramePtr frame = firstFrame(connection, temp / "form.pdf");
  ASSERT_TRUE(frame);
  EXPECT_GT(framePixels(frame.get(), kPlain, isDark), 40);
  EXPECT_GT(framePixels(frame.get(), kRich, isRed), 5000);
  EXPECT_GT(framePixels(frame.get(), kAmount, isBlue), 5000);

  const auto saved = temp / "saved.pdf";
  ASSERT_TRUE(connection.saveAs(saved));
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  // The form still asks, so poppler builds the check mark itself.
  const second_reader::Picture poppler = second_reader::popplerPicture(saved.string(), 1, 144);
  ASSERT_FALSE(poppler.empty());
  EXPECT_GT(poppler.inkIn(kCheck.left, kCheck.top, kCheck.right, kCheck.bottom), 20);
  EXPECT_GT(poppler.inkIn(kPlain.left, kPlain.top, kPlain.right, kPlain.bottom), 40);
  // Ghostscript draws the appearances as the file has them.
  const second_reader::Picture ghostscript = second_reader::ghostscriptPicture(saved.string(), 1, 144);
  ASSERT_FALSE(ghostscript.empty());
  const auto red = ghostscript.meanInkIn(kRich.left + 2, kRich.top + 2, kRich.right - 2, kRich.bottom - 2);
  const auto blue = ghostscript.meanInkIn(kAmount.left + 2, kAmount.top + 2, kAmount.right - 2, kAmount.bottom - 2);
  EXPECT_GT(red[0], 200);
  EXPECT_LT(red[2], 60);
  EXPECT_GT(blue[2], 200);
  EXPECT_LT(blue[0], 60);
  EXPECT_GT(ghostscript.inkFractionIn(kRich.left + 2, kRich.top + 2, kRich.right - 2, kRich.bottom - 2), 0.9);

  const int64_t close = connection.post({{"_name", "/Close"}});
  connection.waitForReply(close);
}

// A check box whose "on" state is given as something other than an
// appearance stream would draw nothing once checked: the box checked in the
// file and the one the user checks both show a mark, in the frames and for
// every reader of the saved file, and the file's own "off" border stays.
TEST_F(FormAppearances, ACheckBoxWhoseOnStateDrawsNothingShowsAMarkOnceChecked) {
  TempFolder temp;
  TestPdfOptions options;
  options.catalogEntries =
      "/AcroForm << /Fields [5 0 R 6 0 R 9 0 R 10 0 R 11 0 R] /NeedAppearances true /DR << /Font << /ZaDb << /Type /Font /Subtype /Type1 "
      "/BaseFont /ZapfDingbats >> >> >> >> ";
  options.extraObjects = {
      "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/ZaDb 0 Tf 0 g) /FT /Btn /T (checked) /V /Yes /AS /Yes "
      "/MK << /CA (4) >> /Rect [72 492 92 512] /AP << /N << /Yes << >> >> >> >>",
      "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/ZaDb 0 Tf 0 g) /FT /Btn /T (unchecked) /V /Off /AS /Off "
      "/MK << /CA (4) >> /Rect [172 492 192 512] /AP << /N << /Yes << >> /Off 7 0 R >> >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 31 >>\nstream\n1 0 0 RG 1 w 0.5 0.5 19 19 re S\nendstream",
      // Two boxes of different sizes sharing one dictionary of blank states.
      "<< /Yes << >> /Off << >> >>",
      "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/ZaDb 0 Tf 0 g) /FT /Btn /T (shared checked) /V /Yes "
      "/AS /Yes /Rect [272 492 292 512] /AP << /N 8 0 R >> >>",
      "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/ZaDb 0 Tf 0 g) /FT /Btn /T (shared unchecked) /V /Off "
      "/AS /Off /Rect [372 452 452 532] /AP << /N 8 0 R >> >>",
      // Checked, with a picture for "off" only.
      "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/ZaDb 0 Tf 0 g) /FT /Btn /T (off only) /V /Yes /AS /Yes "
      "/Rect [472 492 492 512] /AP << /N << /Off 7 0 R >> >> >>"};
  TestPage page;
  page.annots = {"5 0 R", "6 0 R", "9 0 R", "10 0 R", "11 0 R"};
  writeTestPdf(temp / "form.pdf", {page}, options);
  constexpr Box kChecked{72, 280, 92, 300};
  constexpr Box kUnchecked{172, 280, 192, 300};
  constexpr Box kUncheckedInside{176, 284, 188, 296};
  constexpr Box kSharedChecked{272, 280, 292, 300};
  constexpr Box kSharedUnchecked{372, 260, 452, 340};
  constexpr Box kOffOnlyInside{476, 284, 488, 296};

  HostConnection connection;
  FramePtr frame = firstFrame(connection, temp / "form.pdf");
  ASSERT_TRUE(frame);
  EXPECT_GT(framePixels(frame.get(), kChecked, isDark), 10);
  EXPECT_EQ(framePixels(frame.get(), kUncheckedInside, isDark), 0);
  EXPECT_GT(framePixels(frame.get(), kUnchecked, isTinted), 20) << "the file's red border";
  EXPECT_GT(framePixels(frame.get(), kSharedChecked, isDark), 10);
  EXPECT_GT(framePixels(frame.get(), kOffOnlyInside, isDark), 10);
  clickAt(connection, pageX(182), pageY(502));
  const auto saved = temp / "saved.pdf";
  ASSERT_TRUE(connection.saveAs(saved));
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  for (const auto& picture : {second_reader::popplerPicture(saved.string(), 1, 144),
                              second_reader::ghostscriptPicture(saved.string(), 1, 144)}) {
    ASSERT_FALSE(picture.empty());
    EXPECT_GT(picture.inkIn(kChecked.left, kChecked.top, kChecked.right, kChecked.bottom), 20);
    EXPECT_GT(picture.inkIn(kUncheckedInside.left, kUncheckedInside.top, kUncheckedInside.right,
                            kUncheckedInside.bottom), 20);
    EXPECT_GT(picture.inkIn(kSharedChecked.left, kSharedChecked.top, kSharedChecked.right, kSharedChecked.bottom), 20);
    EXPECT_GT(picture.inkIn(kOffOnlyInside.left, kOffOnlyInside.top, kOffOnlyInside.right, kOffOnlyInside.bottom), 20);
    EXPECT_EQ(picture.inkIn(kSharedUnchecked.left, kSharedUnchecked.top, kSharedUnchecked.right,
                            kSharedUnchecked.bottom), 0);
  }

  const int64_t close = connection.post({{"_name", "/Close"}});
  connection.waitForReply(close);
}

// A check box without appearances of its own, or with an "off" one only,
// names no "on" state: one the user checks must still show checked to
// readers that draw it from its state, whether it holds its value itself
// or its parent field does; one the user unchecks shows unchecked.
TEST_F(FormAppearances, ACheckBoxWithoutAppearancesShowsTheStateItsValueNames) {
  TempFolder temp;
  TestPdfOptions options;
  options.catalogEntries =
      "/AcroForm << /Fields [5 0 R 6 0 R 7 0 R 9 0 R] /NeedAppearances true /DR << /Font << /ZaDb << /Type "
      "/Font "
      "/Subtype /Type1 /BaseFont /ZapfDingbats >> >> >> >> ";
  const std::string box =
      "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/ZaDb 0 Tf 0 g) /MK << /CA (4) >> ";
  options.extraObjects = {
      "<< " + box + "/FT /Btn /T (unchecked) /V /Off /AS /Off /Rect [72 492 92 512] >>",
      "<< " + box + "/FT /Btn /T (checked) /V /Yes /AS /Yes /Rect [172 492 192 512] >>",
      "<< /FT /Btn /T (parent) /V /Off /Kids [8 0 R] >>",
      "<< " + box + "/Parent 7 0 R /AS /Off /Rect [272 492 292 512] >>",
      "<< " + box +
          "/FT /Btn /T (off only) /V /Off /AS /Off /Rect [372 492 392 512] /AP << /N << /Off 10 0 R >> >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>\nstream\n\nendstream",
  };
  TestPage page;
  page.annots = {"5 0 R", "6 0 R", "8 0 R", "9 0 R"};
  writeTestPdf(temp / "form.pdf", {page}, options);
  struct Case {
    const char* field;
    double x;
    const char* state;  // the value and the widget's state once clicked
  };
  const Case cases[] = {{"unchecked", 82, "/Yes"},
                        {"checked", 182, "/Off"},
                        {"parent", 282, "/Yes"},
                        {"off only", 382, "/Yes"}};

  HostConnection connection;
  ASSERT_TRUE(firstFrame(connection, temp / "form.pdf"));
  for (const Case& c : cases) {
    clickAt(connection, pageX(c.x), pageY(502));
  }
  const auto saved = temp / "saved.pdf";
  ASSERT_TRUE(connection.saveAs(saved));
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  const std::vector<FormWidget> widgets = qpdfFormWidgets(saved);
  const QpdfObjects objects(saved);
  const second_reader::Picture poppler = second_reader::popplerPicture(saved.string(), 1, 144);
  ASSERT_FALSE(poppler.empty());
  for (const Case& c : cases) {
    const auto widget = std::ranges::find(widgets, std::string(c.field), &FormWidget::name);
    ASSERT_NE(widget, widgets.end()) << c.field;
    EXPECT_EQ(widget->value, c.state) << c.field;
    EXPECT_EQ(objects.value(widget->object).value("/AS", nlohmann::ordered_json()), c.state) << c.field;
    const int ink = poppler.inkIn(c.x - 6, 286, c.x + 6, 298);
    if (std::string(c.state) == "/Yes")
      EXPECT_GT(ink, 20) << c.field;
    else
      EXPECT_EQ(ink, 0) << c.field;
  }

  const int64_t close = connection.post({{"_name", "/Close"}});
  connection.waitForReply(close);
}

// One field, two boxes: one without appearances (checked as "Yes"), one
// whose "on" state is /A. Each click checks the box clicked and no other:
// the box without appearances shows unchecked while the other holds the
// value, and a click on it then checks it rather than unchecking the field.
TEST_F(FormAppearances, ACheckBoxWithoutAppearancesSharingItsFieldShowsOnlyItsOwnState) {
  TempFolder temp;
  TestPdfOptions options;
  options.catalogEntries =
      "/AcroForm << /Fields [5 0 R] /NeedAppearances true /DR << /Font << /ZaDb << /Type /Font "
      "/Subtype /Type1 /BaseFont /ZapfDingbats >> >> >> >> ";
  const std::string box =
      "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/ZaDb 0 Tf 0 g) /MK << /CA (4) >> ";
  options.extraObjects = {
      "<< /FT /Btn /T (group) /V /Off /Kids [6 0 R 7 0 R] >>",
      "<< " + box + "/Parent 5 0 R /AS /Off /Rect [72 492 92 512] >>",
      "<< " + box +
          "/Parent 5 0 R /AS /Off /Rect [172 492 192 512] /AP << /N << /A 8 0 R /Off 9 0 R >> >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 14 >>\nstream\n0 0 20 20 re f\nendstream",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>\nstream\n\nendstream",
  };
  TestPage page;
  page.annots = {"6 0 R", "7 0 R"};
  writeTestPdf(temp / "form.pdf", {page}, options);
  struct Step {
    const char* clicked;
    double x;
    const char* value;
    const char* plainState;  // the box without appearances
    const char* ownState;    // the box with the /A state
  };
  const Step steps[] = {{"the /A box", 182, "/A", "/Off", "/A"},
                        {"the plain box", 82, "/Yes", "/Yes", "/Off"}};

  HostConnection connection;
  ASSERT_TRUE(firstFrame(connection, temp / "form.pdf"));
  for (const Step& step : steps) {
    SCOPED_TRACE(step.clicked);
    clickAt(connection, pageX(step.x), pageY(502));
    const auto saved = temp / "saved.pdf";
    ASSERT_TRUE(connection.saveAs(saved));
    const QpdfObjects objects(saved);
    const auto state = [&](const char* object) {
      return objects.value(object).value("/AS", nlohmann::ordered_json());
    };
    for (const FormWidget& widget : qpdfFormWidgets(saved)) EXPECT_EQ(widget.value, step.value);
    EXPECT_EQ(state("6 0 R"), step.plainState);
    EXPECT_EQ(state("7 0 R"), step.ownState);
    const second_reader::Picture poppler = second_reader::popplerPicture(saved.string(), 1, 144);
    ASSERT_FALSE(poppler.empty());
    const int plainInk = poppler.inkIn(76, 286, 88, 298);
    if (std::string(step.plainState) == "/Off")
      EXPECT_EQ(plainInk, 0);
    else
      EXPECT_GT(plainInk, 20);
  }

  const int64_t close = connection.post({{"_name", "/Close"}});
  connection.waitForReply(close);
}

// A password field's value is the user's secret: drawn masked (as a plain
// field of as many stars is), never copied or cut, and never written to a
// file, while the session keeps it.
TEST_F(FormAppearances, APasswordFieldIsMaskedNotCopiedAndNotSaved) {
  TempFolder temp;
  writePasswordForm(temp / "form.pdf");

  HostConnection connection;
  FramePtr frame = firstFrame(connection, temp / "form.pdf");
  ASSERT_TRUE(frame);
  const int stars = framePixels(frame.get(), kBob, isDark);
  EXPECT_GT(stars, 40);
  EXPECT_EQ(framePixels(frame.get(), kAlice, isDark), stars);

  typeOverSecret(connection, "Typed7");
  const auto send = [&](Json message) {
    message.update({{"timeStamp", 1e9}, {"modifiers", 0}});
    connection.send(message);
  };
  const double y = pageY(792 - 105);
  for (const char* name : {"/Form.Copy", "/Form.Cut"}) {
    const Json reply = connection.waitForReply(connection.post({{"_name", name}}));
    EXPECT_EQ(reply.value("_success", true), false) << name;
    EXPECT_FALSE(reply.contains("text")) << name;
  }
  connection.send({{"_name", "/Form.KillFocus"}});

  const auto saved = temp / "saved.pdf";
  ASSERT_TRUE(connection.saveAs(saved));
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  std::ifstream savedFile(saved, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(savedFile)), {}).find("Typed7"), std::string::npos);
  const auto expanded = temp / "expanded.pdf";
  ASSERT_EQ(second_reader::run({"qpdf", "--qdf", "--object-streams=disable", saved.string(), expanded.string()})
                .exitCode,
            0);
  std::ifstream file(expanded, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), {});
  EXPECT_EQ(bytes.find("Typed7"), std::string::npos);
  EXPECT_EQ(bytes.find("Opened42"), std::string::npos);
  EXPECT_NE(bytes.find("/T (secret)"), std::string::npos) << "the field itself stays";
  const second_reader::Picture picture = second_reader::popplerPicture(saved.string(), 1, 144);
  ASSERT_FALSE(picture.empty());
  EXPECT_EQ(picture.inkIn(kAlice.left + 2, kAlice.top + 2, kAlice.right - 2, kAlice.bottom - 2), 0);
  EXPECT_GT(picture.inkIn(kBob.left, kBob.top, kBob.right, kBob.bottom), 40);

  // The session still has the value: one more character shows seven stars,
  // where a lost value would show one.
  for (int type : {0, 1}) {
    send({{"_name", "/Input"}, {"inputClass", 1}, {"inputType", type}, {"button", 0}, {"positionX", pageX(260)},
          {"positionY", y}, {"movementX", 0}, {"movementY", 0}, {"clickCount", 1}});
  }
  send({{"_name", "/Input"}, {"inputClass", 2}, {"inputType", 7}, {"keyCode", 35}});
  send({{"_name", "/Input"}, {"inputClass", 2}, {"inputType", 9}, {"keyCode", 0}, {"character", "8"}});
  connection.send({{"_name", "/Form.KillFocus"}});
  // A view one pixel taller: its frame is the first drawn after all of the above.
  connection.send(viewMessage(700, 601, 1, 1, 0, 0));
  for (;;) {
    frame = connection.waitForFrame();
    ASSERT_TRUE(frame);
    if (ZELKFrame_GetHeight(frame.get()) == 601) break;
  }
  EXPECT_GT(framePixels(frame.get(), kAlice, isDark), stars * 6 / 8);
  EXPECT_LT(framePixels(frame.get(), kAlice, isDark), stars);

  const int64_t close = connection.post({{"_name", "/Close"}});
  connection.waitForReply(close);
}

// Every picture of the page masks a password field as the page does: the
// thumbnail of the page being edited, while the field is typed in and
// after, and of the file itself, whose own appearance shows its value,
// draw the value as the page draws a plain field of as many stars.
TEST_F(FormAppearances, APasswordFieldIsMaskedInThePagesThumbnails) {
  TempFolder temp;
  const auto form = temp / "form.pdf";
  writePasswordForm(form);
  HostConnection connection;
  ASSERT_TRUE(firstFrame(connection, form));
  typeOverSecret(connection, "Typed789");
  const struct {
    std::string name;
    std::string url;
    bool focused;
  } cases[] = {{"being typed in", "", true}, {"typed in", "", false}, {"the file", form.string(), false}};
  int stars = -1;
  for (const auto& c : cases) {
    if (!c.focused) connection.send({{"_name", "/Form.KillFocus"}});
    // A point a pixel: both boxes fall on whole pixels alike.
    const auto output = temp / "thumbnail.png";
    const Json reply = drawThumbnail(connection, c.url, 612, 792, output);
    ASSERT_EQ(reply.value("_success", false), true) << reply;
    const Png png = readPng(output);
    ASSERT_EQ(png.width, 612);
    const auto ink = [&](Box box) {
      int count = 0;
      for (int y = static_cast<int>(box.top); y < static_cast<int>(box.bottom); ++y) {
        for (int x = static_cast<int>(box.left); x < static_cast<int>(box.right); ++x) {
          count += isDark(&png.rgb[(static_cast<size_t>(y) * png.width + x) * 3]);
        }
      }
      return count;
    };
    // The plain field draws in the file only once this program built its appearance.
    if (stars < 0) stars = ink(kBob);
    EXPECT_GT(stars, 20);
    EXPECT_EQ(ink(kAlice), stars) << c.name;
  }
  const int64_t close = connection.post({{"_name", "/Close"}});
  connection.waitForReply(close);
}

// Drawing a page again builds no new masked appearance for a value it
// already shows: pictures of the page leave the saved file as it was.
TEST_F(FormAppearances, PicturesOfAPasswordFieldAddNothingToTheFile) {
  TempFolder temp;
  const auto form = temp / "form.pdf";
  writePasswordForm(form);
  HostConnection connection;
  ASSERT_TRUE(firstFrame(connection, form));
  const auto drawThumbnails = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const Json reply = drawThumbnail(connection, "", 200, 260, temp / "thumbnail.png");
      ASSERT_EQ(reply.value("_success", false), true) << reply;
    }
  };
  drawThumbnails(1);
  ASSERT_TRUE(connection.saveAs(temp / "once.pdf"));
  drawThumbnails(10);
  ASSERT_TRUE(connection.saveAs(temp / "again.pdf"));
  EXPECT_EQ(std::filesystem::file_size(temp / "again.pdf"), std::filesystem::file_size(temp / "once.pdf"));
  EXPECT_EQ(second_reader::qpdfProblems((temp / "again.pdf").string()), "");
  connection.waitForReply(connection.post({{"_name", "/Close"}}));
}

// A combo box whose options pair a name with a code is drawn with the
// name, as other readers draw it, both as the file left it and once
// another option is chosen; the value stays the code.
// A combo box one may type into as well, once it is left: while typed
// into it shows its text as typed.
TEST_F(FormAppearances, AComboBoxOfPairedOptionsShowsTheNameInTheSavedFile) {
  for (const std::string flags : {"131072", "393216"}) {
    SCOPED_TRACE(flags);
    TempFolder temp;
    writeOneFieldForm(
        temp / "form.pdf",
        "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 18 Tf 0 g) /FT /Ch /Ff " + flags +
            " /T (country) /Opt [[(DE) (Germany)] [(FR) (France)]] /V (FR) /Rect [72 672 272 702] >>");
    HostConnection connection;
    ASSERT_TRUE(firstFrame(connection, temp / "form.pdf"));
    const auto savedText = [&](const std::string& name) {
      const auto saved = temp / name;
      EXPECT_TRUE(connection.saveAs(saved));
      EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
      return second_reader::popplerText(saved.string(), 1);
    };
    std::string text = savedText("as-left.pdf");
    EXPECT_NE(text.find("France"), std::string::npos) << text;

    const auto send = [&](Json message) {
      message.update({{"timeStamp", 1e9}, {"modifiers", 0}});
      connection.send(message);
    };
    for (int type : {0, 1}) {
      send({{"_name", "/Input"},
            {"inputClass", 1},
            {"inputType", type},
            {"button", 0},
            {"positionX", pageX(100)},
            {"positionY", pageY(687)},
            {"movementX", 0},
            {"movementY", 0},
            {"clickCount", 1}});
    }
    send({{"_name", "/Input"}, {"inputClass", 2}, {"inputType", 7}, {"keyCode", 38}});  // Up: Germany
    send({{"_name", "/Input"}, {"inputClass", 2}, {"inputType", 9}, {"keyCode", 0}, {"character", "\r"}});
    // The application leaves a focused field before it saves.
    send({{"_name", "/Form.KillFocus"}});
    text = savedText("chosen.pdf");
    EXPECT_NE(text.find("Germany"), std::string::npos) << text;
    EXPECT_NE(
        second_reader::run({"qpdf", "--show-object=5", (temp / "chosen.pdf").string()}).out.find("/V (DE)"),
        std::string::npos);
    connection.waitForReply(connection.post({{"_name", "/Close"}}));
  }
}

// Text typed past a single-line field's end scrolls sideways inside its
// box, so that the caret and what was just typed stay in sight: here four
// W's after a run of dots. A click finds the character drawn under it, Home
// scrolls back, and once the field is left it is drawn, and saved, from its
// start as before.
TEST_F(FormAppearances, TextLongerThanItsFieldScrollsToKeepTheCaretInSight) {
  TempFolder temp;
  writeOneFieldForm(temp / "form.pdf",
                    "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 18 Tf 0 g) "
                    "/FT /Tx /T (name) /Rect [72 672 272 702] >>");
  HostConnection connection;
  ASSERT_TRUE(firstFrame(connection, temp / "form.pdf"));
  const auto click = [&](double x) { clickAt(connection, pageX(x), pageY(687)); };
  const auto type = [&](const std::string& text) { typeChars(connection, text); };
  const auto keyDown = [&](int keyCode) {
    connection.send({{"_name", "/Input"},
                     {"inputClass", 2},
                     {"inputType", 7},
                     {"timeStamp", 1e9},
                     {"modifiers", 0},
                     {"keyCode", keyCode}});
  };
  int height = 600;
  // The frame of a view one pixel taller or shorter: the first drawn after all sent before.
  const auto frameNow = [&] {
    height = height == 600 ? 601 : 600;
    connection.send(viewMessage(700, height, 1, 1, 0, 0));
    for (;;) {
      FramePtr frame = connection.waitForFrame();
      if (!frame || ZELKFrame_GetHeight(frame.get()) == height) return frame;
    }
  };
  // Two strips of the box as wide, on its left and right, and the page
  // right of the box.
  constexpr Box kLeft{80, 92, 130, 118}, kRight{215, 92, 265, 118}, kBeyond{276, 90, 500, 120};
  const auto ink = [](const FramePtr& frame, Box box) {
    return frame ? framePixels(frame.get(), box, isDark) : -1;
  };
  const std::string dots(40, '.');

  click(100);
  type(dots + "WWWW");
  FramePtr frame = frameNow();
  EXPECT_GT(ink(frame, kRight), 2 * ink(frame, kLeft)) << "the W's show";
  EXPECT_EQ(ink(frame, kBeyond), 0) << "the caret stays in the box";

  click(230);  // on the second W
  type("Z");
  keyDown(36);  // Home
  frame = frameNow();
  EXPECT_LT(ink(frame, kRight), 2 * ink(frame, kLeft)) << "back at the start";
  connection.send({{"_name", "selectAll"}});
  const std::string text =
      connection.waitForReply(connection.post({{"_name", "/Form.Copy"}})).value("text", "");
  EXPECT_EQ(text.substr(0, 40), dots);
  EXPECT_GE(text.find('Z'), 41u) << text;
  EXPECT_LE(text.find('Z'), 43u) << text;

  keyDown(35);  // End: scrolled to the W's again, then left
  connection.send({{"_name", "/Form.KillFocus"}});
  frame = frameNow();
  EXPECT_LT(ink(frame, kRight), 2 * ink(frame, kLeft));
  const auto saved = temp / "saved.pdf";
  ASSERT_TRUE(connection.saveAs(saved));
  const second_reader::Picture picture = second_reader::popplerPicture(saved.string(), 1, 144);
  ASSERT_FALSE(picture.empty());
  const auto savedInk = [&](Box b) { return picture.inkIn(b.left, b.top, b.right, b.bottom); };
  EXPECT_GT(savedInk(kLeft), 0);
  EXPECT_LT(savedInk(kRight), 2 * savedInk(kLeft));
  connection.waitForReply(connection.post({{"_name", "/Close"}}));
}

// A comb's characters keep to their cells however wide they are drawn:
// text typed past its end is drawn while typed as once the field is left.
TEST_F(FormAppearances, ACombFieldDoesNotScroll) {
  TempFolder temp;
  writeOneFieldForm(temp / "form.pdf",
                    "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /FT /Tx /T (name) /DA (/Helv 28 Tf 0 g) "
                    "/Ff 16777216 /MaxLen 10 /Rect [72 672 272 702] >>");
  HostConnection connection;
  ASSERT_TRUE(firstFrame(connection, temp / "form.pdf"));
  int height = 1000;
  const auto inkNow = [&] {
    const FramePtr frame = frameAfterAllSent(connection, 700, height);
    return frame ? framePixels(frame.get(), {72, 90, 110, 120}, isDark) : -1;  // the first cells
  };
  clickAt(connection, pageX(100), pageY(687));
  typeChars(connection, "WWWWWWWWWW");
  const int typed = inkNow();
  connection.send({{"_name", "/Form.KillFocus"}});
  const int left = inkNow();
  EXPECT_GT(left, 100);
  EXPECT_EQ(typed, left);
  connection.waitForReply(connection.post({{"_name", "/Close"}}));
}

// Text typed past the end of a field turned inside its box, or of a field
// on a turned page, scrolls along the text as it runs there: the W's typed
// after a run of dots show at the box's far end, and the caret stays in the
// box. Once the field is left it is drawn from its start again.
TEST_F(FormAppearances, TextOfATurnedFieldScrollsAlongItsLines) {
  const struct {
    int rotate;  // the page's /Rotate
    int turn;    // the field's /MK /R
    const char* rect;
    // In the page's own points: the parts of the box near the text's start
    // and its end, and the page past that end.
    Box start, end, beyond;
  } cases[] = {
      {0, 90, "/Rect [72 400 102 600]", {72, 410, 102, 460}, {72, 540, 102, 590}, {72, 604, 102, 700}},
      {90, 0, "/Rect [72 672 272 702]", {80, 674, 130, 700}, {215, 674, 265, 700}, {276, 672, 400, 702}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rotate) + " " + std::to_string(c.turn));
    TempFolder temp;
    writeTurnedField(temp / "form.pdf", c.rotate, c.turn, "/DA (/Helv 18 Tf 0 g) " + std::string(c.rect));
    HostConnection connection;
    ASSERT_TRUE(firstFrame(connection, temp / "form.pdf"));
    int height = 1000;
    const auto frameNow = [&] { return frameAfterAllSent(connection, kWideView, height); };
    const auto ink = [&](const FramePtr& frame, Box box) {
      return frame ? shownPixels(frame.get(), c.rotate, box, isDark) : -1;
    };
    ASSERT_TRUE(frameNow());
    const auto [x, y] =
        shownAt(c.rotate, (c.start.left + c.start.right) / 2, (c.start.top + c.start.bottom) / 2);
    clickAt(connection, x, y);
    typeChars(connection, std::string(40, '.') + "WWWW");
    FramePtr frame = frameNow();
    EXPECT_GT(ink(frame, c.end), 2 * ink(frame, c.start)) << "the W's show";
    EXPECT_EQ(ink(frame, c.beyond), 0) << "the caret stays in the box";
    connection.send({{"_name", "/Form.KillFocus"}});
    frame = frameNow();
    EXPECT_GT(ink(frame, c.start), 0);
    EXPECT_LT(ink(frame, c.end), 2 * ink(frame, c.start));
    connection.waitForReply(connection.post({{"_name", "/Close"}}));
  }
}

// Lines typed past a multi-line field's bottom scroll up into its box, so
// that the caret and what was just typed stay in sight (a long last line
// under four short ones), and a click finds the line drawn under it. Once
// the field is left it is drawn, and saved, from its first line, with its
// whole value.
TEST_F(FormAppearances, AMultiLineFieldScrollsItsLinesToKeepTheCaretInSight) {
  TempFolder temp;
  writeOneFieldForm(temp / "form.pdf",
                    "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 12 Tf 0 g) "
                    "/FT /Tx /Ff 4096 /T (notes) /Rect [72 600 272 660] >>");
  HostConnection connection;
  ASSERT_TRUE(firstFrame(connection, temp / "form.pdf"));
  int height = 1000;
  const auto frameNow = [&] { return frameAfterAllSent(connection, 700, height); };
  // In points from the page's top: the box's right part, where only the
  // long line reaches, its top-left corner, and the page below the box.
  constexpr Box kRight{150, 134, 265, 190}, kTopLeft{74, 134, 90, 146}, kBelow{72, 194, 272, 260};
  const auto ink = [](const FramePtr& frame, Box box) {
    return frame ? framePixels(frame.get(), box, isDark) : -1;
  };

  clickAt(connection, pageX(172), pageY(630));
  typeChars(connection, "a\rb\rc\rd\re\rf\rWWWWWWWWWW");
  FramePtr frame = frameNow();
  EXPECT_GT(ink(frame, kRight), 50) << "the last line shows";
  EXPECT_EQ(ink(frame, kBelow), 0) << "the caret stays in the box";

  // The box shows the fourth line at its top now.
  clickAt(connection, pageX(150), pageY(660 - 10));
  typeChars(connection, "|");
  connection.send({{"_name", "/Form.KillFocus"}});
  frame = frameNow();
  EXPECT_EQ(ink(frame, kRight), 0) << "drawn from the first line";
  EXPECT_GT(ink(frame, kTopLeft), 0);

  const auto saved = temp / "saved.pdf";
  ASSERT_TRUE(connection.saveAs(saved));
  connection.waitForReply(connection.post({{"_name", "/Close"}}));
  EXPECT_EQ(savedValues(saved)["notes"], "u:a\nb\nc\nd|\ne\nf\nWWWWWWWWWW");
  EXPECT_NE(second_reader::popplerText(saved.string(), 1).find("d|\ne\nf\nWWWWWWWWWW"), std::string::npos);
  const second_reader::Picture picture = second_reader::popplerPicture(saved.string(), 1, 144);
  ASSERT_FALSE(picture.empty());
  EXPECT_GT(picture.inkIn(kTopLeft.left, kTopLeft.top, kTopLeft.right, kTopLeft.bottom), 0);
  EXPECT_EQ(picture.inkIn(kRight.left, kRight.top, kRight.right, kRight.bottom), 0);
}

// A click that focuses a field whose value runs past its box lands where
// the value was drawn, from its start: not in the value scrolled to its end,
// where the caret first goes, which the frames had not shown yet.
TEST_F(FormAppearances, AClickFocusingALongValuePutsTheCaretUnderThePointer) {
  TempFolder temp;
  const std::string widget = "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /FT /Tx ";
  writeFieldsForm(
      temp / "form.pdf",
      {widget + "/DA (/Helv 18 Tf 0 g) /T (line) /V (abcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvwxyz) "
                "/Rect [72 672 272 702] >>",
       widget + "/DA (/Helv 12 Tf 0 g) /Ff 4096 /T (notes) /V (a\\nb\\nc\\nd\\ne\\nf) "
                "/Rect [72 600 272 660] >>"});
  HostConnection connection;
  ASSERT_TRUE(firstFrame(connection, temp / "form.pdf"));
  // Before the first letter of each value.
  clickAt(connection, pageX(74), pageY(687));
  typeCharacter(connection, "Q");
  clickAt(connection, pageX(74), pageY(651));
  typeCharacter(connection, "Q");
  connection.send({{"_name", "/Form.KillFocus"}});
  const auto saved = temp / "saved.pdf";
  ASSERT_TRUE(connection.saveAs(saved));
  connection.waitForReply(connection.post({{"_name", "/Close"}}));
  const auto values = savedValues(saved);
  EXPECT_EQ(values.at("line"), "u:Qabcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(values.at("notes"), "u:Qa\nb\nc\nd\ne\nf");
}

// On a turned page, and in a field turned inside its box, a click in the
// middle of a word puts the caret there, the caret is drawn across the line
// where it stands, and a double-clicked word's selection is drawn over the
// box. The field's text space runs 50 points along its text to the click,
// 15 across from the text's top.
TEST_F(FormAppearances, TheCaretAndSelectionFollowATurnedPageAndATurnedField) {
  FormBlinkClock::instance().useManualTime();
  constexpr const char* kFlat = "/Rect [72 672 272 702]";
  constexpr const char* kUpright = "/Rect [72 500 102 700]";
  const struct {
    int rotate;  // the page's /Rotate
    int turn;    // the field's /MK /R
    const char* rect;
    double x, y;  // the click, in the page's own points
  } cases[] = {
      {0, 0, kFlat, 122, 687},     {90, 0, kFlat, 122, 687},    {180, 0, kFlat, 122, 687},
      {270, 0, kFlat, 122, 687},   {0, 180, kFlat, 222, 687},   {0, 90, kUpright, 87, 550},
      {0, 270, kUpright, 87, 650}, {90, 90, kUpright, 87, 550},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rotate) + " " + std::to_string(c.turn));
    TempFolder temp;
    writeTurnedField(temp / "form.pdf", c.rotate, c.turn,
                     "/DA (/Helv 18 Tf 0 g) /V (ABCDEFGH) " + std::string(c.rect));
    HostConnection connection;
    ASSERT_TRUE(firstFrame(connection, temp / "form.pdf"));
    int height = 1000;
    const auto frameNow = [&] { return frameAfterAllSent(connection, kWideView, height); };
    const auto [clickX, clickY] = shownAt(c.rotate, c.x, c.y);
    const auto press = [&](int clickCount) {
      for (const int type : {0, 1}) {
        connection.send({{"_name", "/Input"},
                         {"inputClass", 1},
                         {"inputType", type},
                         {"timeStamp", 1.0},
                         {"modifiers", 0},
                         {"button", 0},
                         {"positionX", clickX},
                         {"positionY", clickY},
                         {"movementX", 0},
                         {"movementY", 0},
                         {"clickCount", clickCount}});
      }
    };

    ASSERT_TRUE(frameNow());  // the view's size, which the clicks' positions take
    press(1);
    const FramePtr withCaret = frameNow();
    FormBlinkClock::instance().advance(FormSession::kBlinkPeriod);
    const FramePtr withoutCaret = frameNow();
    ASSERT_TRUE(withCaret && withoutCaret);
    // The caret is what the blink took away: a thin bar across the line.
    // The two frames are a pixel apart in height.
    const auto pixel = [](const FramePtr& frame, int x, int y) {
      return ZELKFrame_GetBuffer(frame.get()) + static_cast<size_t>(y) * ZELKFrame_GetStride(frame.get()) +
             x * 4;
    };
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = 0; y < 1000; ++y) {
      for (int x = 0; x < kWideView; ++x) {
        if (std::memcmp(pixel(withCaret, x, y), pixel(withoutCaret, x, y), 3) == 0) continue;
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x),
        bottom = std::max(bottom, y);
      }
    }
    EXPECT_GE(right, 0) << "a caret is drawn";
    EXPECT_LE(std::min(right - left, bottom - top), 3);
    EXPECT_GE(std::max(right - left, bottom - top), 20);
    EXPECT_NEAR((left + right) / 2.0, clickX, 10);
    EXPECT_NEAR((top + bottom) / 2.0, clickY, 10);

    typeChars(connection, "|");
    connection.send({{"_name", "selectAll"}});
    EXPECT_EQ(connection.waitForReply(connection.post({{"_name", "/Form.Copy"}})).value("text", ""),
              "ABCD|EFGH");

    press(2);  // selects a word, drawn over the text
    const FramePtr selected = frameNow();
    ASSERT_TRUE(selected);
    int tinted = 0;
    for (int y = static_cast<int>(clickY) - 12; y < clickY + 12; ++y) {
      for (int x = static_cast<int>(clickX) - 12; x < clickX + 12; ++x)
        tinted += isTinted(pixel(selected, x, y));
    }
    EXPECT_GT(tinted, 100) << "the selection is drawn";
    connection.waitForReply(connection.post({{"_name", "/Close"}}));
  }
}

// A combo box one may type into shows its code as typed while focused; left
// with its value as it was, it shows the file's own appearance again (a red
// name in a red frame), in the frames and in a saved copy, and the document
// is not changed.
TEST_F(FormAppearances, FocusingAComboBoxOneMayTypeIntoKeepsTheFilesOwnLook) {
  TempFolder temp;
  const std::string look = "1 0 0 RG 2 w 1 1 198 28 re S BT /TiRo 18 Tf 1 0 0 rg 6 9 Td (France) Tj ET";
  writeOneFieldForm(
      temp / "form.pdf",
      "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 18 Tf 0 g) /FT /Ch /Ff 393216 "
      "/T (country) /Opt [[(DE) (Germany)] [(FR) (France)]] /V (FR) /Rect [72 672 272 702] "
      "/AP << /N 6 0 R >> >>",
      {"<< /Type /XObject /Subtype /Form /BBox [0 0 200 30] /Resources << /Font << /TiRo << /Type "
       "/Font /Subtype /Type1 /BaseFont /Times-Roman >> >> >> /Length " +
       std::to_string(look.size()) + " >>\nstream\n" + look + "\nendstream"});
  HostConnection connection;
  FramePtr frame = firstFrame(connection, temp / "form.pdf");
  ASSERT_TRUE(frame);
  constexpr Box kCombo{72, 90, 272, 120};
  const auto isRed = [](const uint8_t* bgr) { return bgr[2] > 180 && bgr[1] < 90 && bgr[0] < 90; };
  const int red = framePixels(frame.get(), kCombo, isRed);
  ASSERT_GT(red, 200);

  clickAt(connection, pageX(100), pageY(687));
  clickAt(connection, pageX(400), pageY(400));  // off the box and its list
  connection.send(viewMessage(700, 601, 1, 1, 0, 0));
  for (;;) {
    frame = connection.waitForFrame();
    ASSERT_TRUE(frame);
    if (ZELKFrame_GetHeight(frame.get()) == 601) break;
  }
  EXPECT_EQ(framePixels(frame.get(), kCombo, isRed), red);
  for (const Json& message : connection.messages()) {
    EXPECT_NE(message.value("_name", ""), "/Document.OnDirtyChanged");
  }

  const auto saved = temp / "saved.pdf";
  ASSERT_TRUE(connection.saveAs(saved));
  const second_reader::Picture picture = second_reader::popplerPicture(saved.string(), 1, 72);
  ASSERT_FALSE(picture.empty());
  int savedRed = 0;
  for (int y = static_cast<int>(kCombo.top); y < static_cast<int>(kCombo.bottom); ++y) {
    for (int x = static_cast<int>(kCombo.left); x < static_cast<int>(kCombo.right); ++x) {
      const uint8_t* rgb = picture.pixel(x, y);
      savedRed += rgb[0] > 180 && rgb[1] < 90 && rgb[2] < 90;
    }
  }
  EXPECT_GT(savedRed, 100);
  connection.waitForReply(connection.post({{"_name", "/Close"}}));
}

TEST_F(FormAppearances, AClickedListRowIsChosenInTheSavedFile) {
  TempFolder temp;
  writeForm(temp / "form.pdf");
  HostConnection connection;
  ASSERT_TRUE(firstFrame(connection, temp / "form.pdf"));
  constexpr Box kThirdRow{74, 258, 270, 274};
  clickAt(connection, pageX(150), pageY(792 - 266));
  const auto saved = temp / "saved.pdf";
  ASSERT_TRUE(connection.saveAs(saved));
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  const second_reader::Picture picture = second_reader::popplerPicture(saved.string(), 1, 144);
  ASSERT_FALSE(picture.empty());
  EXPECT_GT(picture.inkFractionIn(kThirdRow.left, kThirdRow.top, kThirdRow.right, kThirdRow.bottom), 0.5);
  EXPECT_LT(picture.inkFractionIn(kSecondRow.left, kSecondRow.top, kSecondRow.right, kSecondRow.bottom), 0.3);
  EXPECT_EQ(connection.waitForReply(connection.post({{"_name", "/Close"}}))["_success"], true);
}

// In a list box that may choose several options, Control+click adds or
// removes one and Shift+click chooses the rows from the last one clicked;
// a plain click chooses one alone. Another reader finds the choice in /V
// and draws it.
TEST_F(FormAppearances, ControlAndShiftClicksChooseSeveralRowsOfAListBox) {
  TempFolder temp;
  writeOneFieldForm(
      temp / "form.pdf",
      "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 12 Tf 0 g) /FT /Ch /Ff 2097152 "
      "/T (list) /Opt [(One) (Two) (Three) (Four)] /V (One) /Rect [72 480 272 580] >>");
  HostConnection connection;
  ASSERT_TRUE(firstFrame(connection, temp / "form.pdf"));
  // Rows 13.8 points tall from 2 points below the box's top, 212 points
  // down the page.
  const auto rowTop = [](int row) { return 214 + 13.8 * row; };
  const auto click = [&](int row, int modifiers) {
    clickAt(connection, pageX(150), pageY(792 - rowTop(row) - 6.9), modifiers);
  };
  constexpr int kShiftHeld = 1, kControlHeld = 2;
  const struct {
    std::vector<std::pair<int, int>> clicks;  // row, modifiers
    std::string value;
    std::vector<int> rows;  // drawn as chosen
  } stages[] = {
      {{{2, kControlHeld}}, "[ (One) (Three) ]", {0, 2}},  // the first option stays as it was
      {{{1, 0}, {3, kShiftHeld}, {2, kControlHeld}, {0, kControlHeld}}, "[ (One) (Two) (Four) ]", {0, 1, 3}},
  };
  int stage = 0;
  for (const auto& s : stages) {
    SCOPED_TRACE(s.value);
    for (const auto& [row, modifiers] : s.clicks) click(row, modifiers);
    const auto saved = temp / ("saved" + std::to_string(stage++) + ".pdf");
    ASSERT_TRUE(connection.saveAs(saved));
    EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
    const auto shown = second_reader::run({"qpdf", "--show-object=5", saved.string()}).out;
    EXPECT_NE(shown.find("/V " + s.value), std::string::npos) << shown;
    EXPECT_EQ(shown.find("/I "), std::string::npos) << "no stale row indexes: " << shown;
    const second_reader::Picture picture = second_reader::popplerPicture(saved.string(), 1, 144);
    ASSERT_FALSE(picture.empty());
    for (const int row : {0, 1, 2, 3}) {
      const double ink = picture.inkFractionIn(74, rowTop(row) + 1, 270, rowTop(row) + 12.8);
      if (std::find(s.rows.begin(), s.rows.end(), row) != s.rows.end())
        EXPECT_GT(ink, 0.5) << row;
      else
        EXPECT_LT(ink, 0.3) << row;
    }
  }
  EXPECT_EQ(connection.waitForReply(connection.post({{"_name", "/Close"}}))["_success"], true);
}

TEST_F(FormAppearances, AClickOnAListRowOfATurnedPageChoosesTheRowDrawnThere) {
  // The middle of the first row ("One") in the page's own points: the box
  // is [72 480 272 580], its rows 1.15 times 18 points tall from 2 points
  // below its top. Turned upside down the point lies below the last row.
  constexpr double kX = 172, kY = 580 - 2 - 0.5 * 18 * 1.15;
  const struct {
    int rotate;
    double shownX, shownY;  // points from the top-left of the page as shown
  } cases[] = {
      {0, kX, 792 - kY},
      {90, kY, kX},
      {180, 612 - kX, kY},
      {270, 792 - kY, 612 - kX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotate);
    TempFolder temp;
    writeForm(temp / "form.pdf", c.rotate);
    HostConnection connection;
    ASSERT_TRUE(firstFrame(connection, temp / "form.pdf"));
    clickAt(connection, 5 + c.shownX * 4 / 3, 3 + c.shownY * 4 / 3);
    const auto saved = temp / "saved.pdf";
    ASSERT_TRUE(connection.saveAs(saved));
    EXPECT_EQ(connection.waitForReply(connection.post({{"_name", "/Close"}}))["_success"], true);
    EXPECT_EQ(savedValues(saved)["list"], "u:One");
  }
}

// A field the form keeps out of sight (hidden, or not to be viewed) between
// two shown ones: Tab passes it by and a click where it lies focuses
// nothing, so what the user types lands in the field they see and the
// hidden one keeps its value in the saved file.
TEST_F(FormAppearances, AFieldNotShownTakesNeitherTabNorClick) {
  for (const std::string flags : {"2", "32"}) {
    SCOPED_TRACE(flags);
    TempFolder temp;
    const std::string widget = "/Type /Annot /Subtype /Widget /P 3 0 R /DA (/Helv 18 Tf 0 g) /FT /Tx ";
    writeFieldsForm(temp / "form.pdf",
                    {"<< " + widget + "/F 4 /T (first) /Rect [72 672 272 702] >>",
                     "<< " + widget + "/F " + flags + " /T (unseen) /V (kept) /Rect [72 612 272 642] >>",
                     "<< " + widget + "/F 4 /T (next) /Rect [72 552 272 582] >>"});
    HostConnection connection;
    ASSERT_TRUE(firstFrame(connection, temp / "form.pdf"));
    clickAt(connection, pageX(172), pageY(687));  // "first"
    pressKey(connection, 9);                      // Tab
    typeCharacter(connection, "a");
    clickAt(connection, pageX(172), pageY(627));  // where the unseen field lies
    typeCharacter(connection, "b");
    connection.send({{"_name", "/Form.KillFocus"}});
    const auto saved = temp / "saved.pdf";
    ASSERT_TRUE(connection.saveAs(saved));
    EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
    auto values = savedValues(saved);
    EXPECT_EQ(values["unseen"], "u:kept");
    EXPECT_EQ(values["next"], "u:a");
    EXPECT_EQ(values["first"], "");
    EXPECT_EQ(connection.waitForReply(connection.post({{"_name", "/Close"}}))["_success"], true);
  }
}

// A field with a widget on a second page the user never looks at: the
// saved file shows the value typed on the first page there too.
TEST_F(FormAppearances, AValueTypedOnOnePageIsSavedOnTheFieldsOtherPage) {
  TempFolder temp;
  const auto widget = [](int page) {
    return "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /P " + std::to_string(page) +
           " 0 R /F 4 /Rect [72 672 272 702] >>";
  };
  TestPdfOptions options;
  options.catalogEntries =
      "/AcroForm << /Fields [7 0 R] /DA (/Helv 0 Tf 0 g) "
      "/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >> ";
  options.extraObjects = {"<< /FT /Tx /T (name) /V (x) /Kids [8 0 R 9 0 R] /DA (/Helv 18 Tf 0 g) >>",
                          widget(3), widget(5)};
  TestPage first, second;
  first.annots = {"8 0 R"};
  second.annots = {"9 0 R"};
  writeTestPdf(temp / "form.pdf", {first, second}, options);
  HostConnection connection;
  ASSERT_TRUE(firstFrame(connection, temp / "form.pdf"));
  clickAt(connection, pageX(172), pageY(687));
  typeCharacter(connection, "W");
  connection.send({{"_name", "/Form.KillFocus"}});
  const auto saved = temp / "saved.pdf";
  ASSERT_TRUE(connection.saveAs(saved));
  EXPECT_EQ(connection.waitForReply(connection.post({{"_name", "/Close"}}))["_success"], true);
  EXPECT_NE(second_reader::popplerText(saved.string(), 2).find("xW"), std::string::npos);
}

// A list box shows five whole rows of its twelve options. An option chosen
// with Down beyond them scrolls the box so that it shows, on screen and in
// the saved file; the rows a click chooses from follow.
TEST_F(FormAppearances, AListBoxScrollsToTheOptionChosenWithTheKeys) {
  TempFolder temp;
  writeOneFieldForm(
      temp / "form.pdf",
      "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 12 Tf 0 g) /FT /Ch /Ff 0 /T (list) "
      "/Opt [(Item 1) (Item 2) (Item 3) (Item 4) (Item 5) (Item 6) (Item 7) (Item 8) (Item 9) "
      "(Item 10) (Item 11) (Item 12)] /Rect [72 480 272 552] >>");
  HostConnection connection;
  ASSERT_TRUE(firstFrame(connection, temp / "form.pdf"));
  // Rows 13.8 points tall from 2 points below the box's top, 240 points
  // down the page.
  const auto row = [](int index) {
    const double top = 242 + 13.8 * index;
    return Box{74, top + 1, 270, top + 12.8};
  };
  clickAt(connection, pageX(172), pageY(792 - 249));              // the first row: "Item 1"
  for (int step = 0; step < 7; ++step) pressKey(connection, 40);  // Down to "Item 8"
  typeCharacter(connection, "\r");
  const auto saved = temp / "saved.pdf";
  ASSERT_TRUE(connection.saveAs(saved));
  EXPECT_EQ(savedValues(saved)["list"], "u:Item 8");

  // The frame of a view one pixel taller shows everything sent before it.
  connection.send(viewMessage(700, 601, 1, 1, 0, 0));
  FramePtr frame;
  while ((frame = connection.waitForFrame()) && ZELKFrame_GetHeight(frame.get()) != 601) {
  }
  ASSERT_TRUE(frame);
  EXPECT_GT(framePixels(frame.get(), row(4), isTinted), 500) << "the last whole row is the choice";
  EXPECT_EQ(framePixels(frame.get(), row(0), isTinted), 0);
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  for (const bool poppler : {true, false}) {
    SCOPED_TRACE(poppler ? "poppler" : "Ghostscript");
    const second_reader::Picture picture = poppler
                                               ? second_reader::popplerPicture(saved.string(), 1, 144)
                                               : second_reader::ghostscriptPicture(saved.string(), 1, 144);
    ASSERT_FALSE(picture.empty());
    const Box chosen = row(4), first = row(0);
    EXPECT_GT(picture.inkFractionIn(chosen.left, chosen.top, chosen.right, chosen.bottom), 0.5);
    EXPECT_LT(picture.inkFractionIn(first.left, first.top, first.right, first.bottom), 0.3);
  }

  // A click on the top row now chooses what it shows: "Item 4".
  clickAt(connection, pageX(172), pageY(792 - 249));
  ASSERT_TRUE(connection.saveAs(temp / "clicked.pdf"));
  EXPECT_EQ(savedValues(temp / "clicked.pdf")["list"], "u:Item 4");
  EXPECT_EQ(connection.waitForReply(connection.post({{"_name", "/Close"}}))["_success"], true);
}

// A list box's top row is its field's. One whose field sits apart from
// its widget, drawn by another program from the top row the field keeps,
// takes a click on the row drawn there; one whose top row lies past its
// last option shows no rows, yet scrolls to an option chosen with Down.
TEST_F(FormAppearances, AListBoxTakesItsTopRowFromItsField) {
  TempFolder temp;
  std::string options;
  for (int i = 1; i <= 12; ++i) options += "(Item " + std::to_string(i) + ") ";
  // Rows 13.8 points tall from 2 points below the box's top, 240 points
  // down the page; the field's top row is "Item 6" and "Item 7" is chosen.
  std::string drawn = "/Tx BMC BT /Helv 12 Tf 0 g\n";
  for (int row = 0; row < 5; ++row) {
    drawn += "1 0 0 1 2 " + std::to_string(72 - 2 - 13.8 * (row + 1) + 3.6) + " Tm (Item " +
             std::to_string(6 + row) + ") Tj\n";
  }
  drawn += "ET EMC";
  const std::string widget = "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 12 Tf 0 g) ";
  TestPdfOptions pdf;
  pdf.catalogEntries =
      "/AcroForm << /Fields [5 0 R 6 0 R] /DA (/Helv 0 Tf 0 g) "
      "/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >> ";
  pdf.extraObjects = {
      "<< " + widget + "/FT /Ch /T (past) /TI 20 /Opt [" + options + "] /Rect [72 480 272 552] >>",
      "<< /FT /Ch /T (apart) /TI 5 /V (Item 7) /Opt [" + options + "] /Kids [7 0 R] >>",
      "<< " + widget + "/Parent 6 0 R /Rect [300 480 500 552] /AP << /N 8 0 R >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 200 72] /Resources << /Font << /Helv << /Type /Font "
      "/Subtype /Type1 /BaseFont /Helvetica >> >> >> /Length " +
          std::to_string(drawn.size()) + " >>\nstream\n" + drawn + "\nendstream",
  };
  TestPage page;
  page.annots = {"5 0 R", "7 0 R"};
  writeTestPdf(temp / "form.pdf", {page}, pdf);
  HostConnection connection;
  ASSERT_TRUE(firstFrame(connection, temp / "form.pdf"));

  clickAt(connection, pageX(400), pageY(792 - 290));              // the fourth row drawn: "Item 9"
  clickAt(connection, pageX(172), pageY(792 - 249));              // a row of the box past its options
  for (int step = 0; step < 3; ++step) pressKey(connection, 40);  // Down to "Item 3"
  typeCharacter(connection, "\r");
  const auto saved = temp / "saved.pdf";
  ASSERT_TRUE(connection.saveAs(saved));
  EXPECT_EQ(connection.waitForReply(connection.post({{"_name", "/Close"}}))["_success"], true);
  auto values = savedValues(saved);
  EXPECT_EQ(values["apart"], "u:Item 9");
  EXPECT_EQ(values["past"], "u:Item 3");
  const second_reader::Picture picture = second_reader::popplerPicture(saved.string(), 1, 144);
  ASSERT_FALSE(picture.empty());
  // From "Item 1" down: the choice on the third row.
  EXPECT_GT(picture.inkFractionIn(74, 270.6, 270, 282.4), 0.5);
}

// A list box whose options a single-byte font cannot show is not written
// with stand-ins for them.
// Letters typed into a text field that its form font, one byte a
// character, cannot write are drawn in the saved file as typed, not as
// stand-ins: other readers read them back from the field's appearance.
TEST_F(FormAppearances, LettersTheFormFontCannotEncodeAreDrawnAsTyped) {
  ASSERT_EQ(second_reader::missingTools(), "");
  TempFolder temp;
  writeOneFieldForm(temp / "form.pdf",
                    "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 14 Tf 0 g) /FT /Tx /T (name) "
                    "/Rect [72 600 520 630] >>");
  HostConnection connection;
  ASSERT_TRUE(firstFrame(connection, temp / "form.pdf"));
  clickAt(connection, pageX(100), pageY(615));
  const std::string typed = "Łódź Dvořák Győr ĞİŞ ă ţ Ωμέγα Привет 汉字";
  for (size_t i = 0; i < typed.size();) {
    size_t end = i + 1;
    while (end < typed.size() && (static_cast<unsigned char>(typed[end]) & 0xc0) == 0x80) ++end;
    typeCharacter(connection, typed.substr(i, end - i));
    i = end;
  }
  connection.send({{"_name", "/Form.KillFocus"}});
  const auto saved = temp / "saved.pdf";
  ASSERT_TRUE(connection.saveAs(saved));
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  for (const auto& [reader, text] :
       {std::pair{"poppler", second_reader::popplerText(saved.string(), 1)},
        std::pair{"ghostscript", second_reader::ghostscriptText(saved.string(), 1)}}) {
    for (const char* word : {"Łódź", "Dvořák", "Győr", "ĞİŞ", "ă", "ţ", "Ωμέγα", "Привет", "汉字"}) {
      EXPECT_NE(text.find(word), std::string::npos) << reader << " misses " << word << " in " << text;
    }
    EXPECT_EQ(text.find("·"), std::string::npos) << reader << ": " << text;
  }
  EXPECT_EQ(connection.waitForReply(connection.post({{"_name", "/Close"}}))["_success"], true);
}

// Each keystroke draws a field's letters beyond the form font anew, in
// fonts written for them: those of the keystrokes before are dropped, so a
// saved file holds as many fonts after six letters typed one by one as
// after one.
TEST_F(FormAppearances, LettersTypedOneByOneLeaveOnlyTheFontsInUse) {
  const auto fontsSavedAfterTyping = [&](int letters) {
    TempFolder temp;
    // A field drawn before it on the page, as most forms have.
    writeFieldsForm(temp / "form.pdf",
                    {"<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 14 Tf 0 g) /FT /Tx /T (other) "
                     "/Rect [72 650 520 680] >>",
                     "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 14 Tf 0 g) /FT /Tx /T (name) "
                     "/Rect [72 600 520 630] >>"});
    HostConnection connection;
    EXPECT_TRUE(firstFrame(connection, temp / "form.pdf"));
    clickAt(connection, pageX(100), pageY(615));
    std::string typed;
    for (int i = 0; i < letters; ++i) {
      typeCharacter(connection, "Ж");
      typed += "Ж";
    }
    connection.send({{"_name", "/Form.KillFocus"}});
    const auto saved = temp / "saved.pdf";
    EXPECT_TRUE(connection.saveAs(saved));
    connection.waitForReply(connection.post({{"_name", "/Close"}}));
    EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
    EXPECT_NE(second_reader::popplerText(saved.string(), 1).find(typed), std::string::npos);
    // Every font dictionary written, in use or not.
    std::ifstream in(saved, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::regex font(R"(/Type\s*/Font\b)");
    return std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), font), std::sregex_iterator());
  };
  EXPECT_EQ(fontsSavedAfterTyping(6), fontsSavedAfterTyping(1));
}

TEST_F(FormAppearances, AListBoxOfOptionsBeyondLatinOneShowsNoStandIns) {
  TempFolder temp;
  writeOneFieldForm(
      temp / "form.pdf",
      "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 18 Tf 0 g) /FT /Ch /Ff 0 /T (list) "
      "/Opt [(One) <FEFF03A903A9>] /V (One) /Rect [72 480 272 580] >>");
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(temp / "form.pdf"));
  ASSERT_EQ(connection.waitForLoad().value("_name", ""), "documentDimensions");
  const auto saved = temp / "saved.pdf";
  ASSERT_TRUE(connection.saveAs(saved));
  const std::string text = second_reader::ghostscriptText(saved.string(), 1);
  EXPECT_NE(text.find("One"), std::string::npos) << text;
  EXPECT_EQ(text.find("??"), std::string::npos) << text;
  EXPECT_EQ(connection.waitForReply(connection.post({{"_name", "/Close"}}))["_success"], true);
}

}  // namespace
}  // namespace zelk::testing
