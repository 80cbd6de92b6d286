#include <gtest/gtest.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "engine_harness.h"
#include "layout.h"
#include "mupdf_context.h"
#include "second_reader.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

// One paragraph of two lines in 24 pt Helvetica, black.
const TestPage kParagraphPage{.content = "BT /F1 24 Tf 72 720 Td (First line of text) Tj 0 -28 Td (and its second line) Tj ET",
                     .resources = kHelveticaResources};
const std::u16string kPageText = u"First line of text and its second line";

std::vector<int> codesOf(const std::u16string& s) { return {s.begin(), s.end()}; }

// The application's mirror of a block, fed with every reply's "data" by
// the application's rules.
struct Mirror {
  std::vector<int> codes, styles;
  std::vector<double> advances;
  Json lines = Json::array();
  std::vector<int> boundaries;
  Json rect;

  void apply(const Json& data) {
    ASSERT_TRUE(data.contains("props")) << data;
    rect = data["props"]["rect"];
    if (!data.contains("para") || !data["para"].contains("delta")) return;
    const Json& d = data["para"]["delta"];
    if (d.value("type", "") == "FULL") {
      codes.clear(), styles.clear(), advances.clear();
    } else {
      const int n = static_cast<int>(codes.size());
      const int s = std::clamp(d.value("deleteStart", 0), 0, n), e = std::clamp(d.value("deleteEnd", 0), s, n);
      codes.erase(codes.begin() + s, codes.begin() + e);
      styles.erase(styles.begin() + s, styles.begin() + e);
      advances.erase(advances.begin() + s, advances.begin() + e);
    }
    const Json& chars = d["chars"];
    ASSERT_EQ(chars["codes"].size(), chars["styles"].size());
    ASSERT_EQ(chars["codes"].size(), chars["advances"].size());
    const int at = std::clamp(d.value("insertStart", 0), 0, static_cast<int>(codes.size()));
    for (size_t i = 0; i < chars["codes"].size(); ++i) {
      codes.insert(codes.begin() + at + i, chars["codes"][i].get<int>());
      styles.insert(styles.begin() + at + i, chars["styles"][i].get<int>());
      advances.insert(advances.begin() + at + i, chars["advances"][i].get<double>());
    }
    lines = d.value("lines", Json::array());
    boundaries = d.value("wordBoundaries", std::vector<int>{});
  }
  std::u16string text() const { return {codes.begin(), codes.end()}; }

  // Lines cover every character once, in order; boundaries run from 0 to n.
  void expectWellFormed() const {
    const int n = static_cast<int>(codes.size());
    ASSERT_FALSE(lines.empty());
    int at = 0;
    for (const Json& line : lines) {
      EXPECT_EQ(line["start"], at) << lines;
      EXPECT_GE(line["end"].get<int>(), line["start"].get<int>());
      EXPECT_GT(line["height"].get<double>(), 0);
      at = line["end"];
    }
    EXPECT_EQ(at, n) << lines;
    ASSERT_FALSE(boundaries.empty());
    EXPECT_EQ(boundaries.front(), 0);
    EXPECT_EQ(boundaries.back(), n);
    EXPECT_TRUE(std::is_sorted(boundaries.begin(), boundaries.end()));
    // The second unit of a surrogate pair adds no width of its own.
    for (int i = 1; i < n; ++i) {
      if (codes[i - 1] >= 0xd800 && codes[i - 1] <= 0xdbff && codes[i] >= 0xdc00 && codes[i] <= 0xdfff) {
        EXPECT_EQ(advances[i], 0) << i;
      }
    }
  }
};

class Paragraph : public ::testing::Test {
 protected:
  void SetUp() override {
    ZELK_SetTesting(1);
    writeTestPdf(file_, {kParagraphPage});
  }
  void TearDown() override { close(); }

  void open(const std::filesystem::path& file) {
    ASSERT_TRUE(connection_->openDocument(file));
    const Json dimensions = connection_->waitForLoad();
    ASSERT_EQ(dimensions.value("_name", ""), "documentDimensions");
    pageId_ = dimensions["pageDimensions"][0]["id"];
    connection_->send(viewMessage(900, 1100, 1, 1, 0, marker_));
    const Json records = request({{"_name", "/Load"}})["data"];
    for (const Json& r : records) {
      if (r["type"] == "Text") texts_.push_back(r);
    }
    ASSERT_FALSE(texts_.empty());
    blockId_ = texts_[0]["id"];
  }
  // Closes the document open now, if any, and opens `file` afresh.
  void reopen(const std::filesystem::path& file) {
    close();
    texts_ = Json::array();
    open(file);
  }
  // Writes and opens a page whose two lines break "adipiscing" at its hyphen.
  std::filesystem::path openHyphenatedPage() {
    const auto file = temp_ / "hyphenated.pdf";
    writeTestPdf(file,
                 {TestPage{.content = "BT /F1 12 Tf 72 720 Td (Lorem ipsum dolor sit adip-) Tj 0 -14 Td "
                                      "(iscing elit) Tj ET",
                           .resources = kHelveticaResources}});
    reopen(file);
    return file;
  }
  // Opens `file` afresh and loads its first block that holds `needs`.
  Mirror reopenAtBlock(const std::filesystem::path& file, const std::u16string& needs) {
    reopen(file);
    for (const Json& record : texts_) {
      blockId_ = record["id"];
      Mirror mirror = loaded();
      if (mirror.text().find(needs) != std::u16string::npos) return mirror;
    }
    ADD_FAILURE() << "no block holds the text";
    return Mirror{};
  }
  void close() {
    if (!connection_->handle()) return;
    connection_->waitForReply(connection_->post({{"_name", "/Close"}}));
    connection_->close();
    runUntil([&] { return connection_->closedCalls() > 0; });
    connection_ = std::make_unique<HostConnection>();
  }

  Json request(Json message) {
    message["_handler"] = "CONTENT";
    message["pageId"] = pageId_;
    return connection_->waitForReply(connection_->post(std::move(message)));
  }
  // Inserts a left-aligned block of `text` in a style of `face` and `size`;
  // the insertion's reply, or the style's when that fails.
  Json insertBlock(const std::string& face, double size, const std::u16string& text, Json rect) {
    const Json ensured = connection_->waitForReply(
        connection_->post({{"_name", "/Style.Ensure"}, {"_handler", "STYLE"}, {"faceName", face}, {"fontSize", size},
                           {"fillColor", 0xff000000u}, {"strokeColor", 0}}));
    if (ensured["_success"] != true) return ensured;
    return request({{"_name", "/Insert"}, {"_activeType", "Text"},
                    {"props", {{"type", "Text"}, {"rect", std::move(rect)}, {"codes", codesOf(text)},
                               {"beginningStyle", ensured["index"]}, {"alignment", "left"}}}});
  }
  Json para(const std::string& name, Json fields = Json::object()) {
    fields["_name"] = name;
    fields["_activeType"] = "Text";
    if (!fields.contains("id")) fields["id"] = blockId_;
    return request(std::move(fields));
  }
  Mirror loaded() {
    Mirror mirror;
    const Json reply = para("/LoadData");
    EXPECT_EQ(reply["_success"], true) << reply;
    EXPECT_EQ(reply["data"]["para"]["inited"], true);
    mirror.apply(reply["data"]);
    return mirror;
  }
  // Sends one edit and merges its reply into the mirror.
  Json edit(Mirror& mirror, Json command) {
    const Json reply = para("/Edit", {{"command", std::move(command)}});
    EXPECT_EQ(reply["_success"], true) << reply;
    if (reply["_success"] == true) {
      EXPECT_FALSE(reply["data"]["para"].contains("inited"));
      mirror.apply(reply["data"]);
    }
    return reply;
  }
  // Inserts `codes` at `at` in one editing session, then saves the
  // document as `name` in the temporary folder; gives the saved file.
  std::filesystem::path insertAndSaveAs(Mirror& mirror, int at, const std::u16string& codes, const std::string& name) {
    para("/StartEdit");
    edit(mirror, {{"name", "INSERT"}, {"start", at}, {"codes", codesOf(codes)}});
    para("/EndEdit");
    const auto saved = temp_ / name;
    const Json reply = connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}, {"url", saved.string()}}));
    EXPECT_EQ(reply["_success"], true) << reply;
    return saved;
  }
  // Opens `copy`, a copy of a sample, and loads its first block of at
  // least `minimum` code units that holds `needs`; `rect` receives the
  // block's record rect, and stays null when there is none.
  Mirror openSampleBlock(const std::string& sample, const std::filesystem::path& copy, size_t minimum,
                         const std::u16string& needs, Json& rect) {
    std::filesystem::copy_file(kSamples / sample, copy, std::filesystem::copy_options::overwrite_existing);
    reopen(copy);
    Mirror mirror;
    for (const Json& record : texts_) {
      blockId_ = record["id"];
      mirror = loaded();
      if (mirror.codes.size() >= minimum && mirror.text().find(needs) != std::u16string::npos) {
        rect = record["rect"];
        break;
      }
    }
    return mirror;
  }
  // Inserts a left-aligned block of `text` in `face` whose top left is
  // (x, y); the reply to the insertion.
  Json insertBlock(const std::string& face, double size, const std::u16string& text, double x, double y, double right) {
    const Json ensured = connection_->waitForReply(connection_->post({{"_name", "/Style.Ensure"}, {"_handler", "STYLE"},
        {"faceName", face}, {"fontSize", size}, {"fillColor", 0xff000000u}, {"strokeColor", 0}}));
    return request({{"_name", "/Insert"}, {"_activeType", "Text"},
                    {"props", {{"type", "Text"}, {"rect", {x, y, right, y}}, {"codes", codesOf(text)},
                               {"beginningStyle", ensured["index"]}, {"alignment", "left"}}}});
  }
  // The results of a search of the whole document for `query`.
  std::vector<Json> findResults(const std::string& query) {
    const size_t from = connection_->messages().size();
    connection_->send(
        {{"_name", "/Find.Start"}, {"text", query}, {"caseSensitive", false}, {"contextLength", 48}});
    runUntil([&] {
      for (size_t i = from; i < connection_->messages().size(); ++i) {
        const Json& m = connection_->messages()[i];
        if (m.value("_name", "") == "/Find.Progress" && m["finded"] == m["total"]) return true;
      }
      return false;
    });
    std::vector<Json> results;
    for (size_t i = from; i < connection_->messages().size(); ++i) {
      if (connection_->messages()[i].value("_name", "") == "/Find.Result")
        results.push_back(connection_->messages()[i]);
    }
    return results;
  }
  Json style(int index) {
    return connection_->waitForReply(connection_->post({{"_name", "/Style.Load"}, {"_handler", "STYLE"}, {"styleIndex", index}}));
  }

  FramePtr currentFrame() {
    marker_ = marker_ == 0 ? 1 : 0;
    connection_->send(viewMessage(900, 1100, 1, 1, 0, marker_));
    for (;;) {
      FramePtr frame = connection_->waitForFrame();
      if (!frame) return nullptr;
      const Json metrics = Json::parse(ZELKFrame_GetMetrics(frame.get()));
      if (metrics["y"] == marker_) {
        frameY_ = metrics["y"];
        return frame;
      }
    }
  }
  // Counts the pixels of a page-space area of the first page that pass `test` (B, G, R).
  template <typename Test>
  int pixels(const FramePtr& frame, double l, double t, double r, double b, Test test) const {
    int count = 0;
    for (double y = t; y < b; ++y) {
      for (double x = l; x < r; ++x) {
        const uint8_t* p = ZELKFrame_GetBuffer(frame.get()) +
                           static_cast<size_t>(y - frameY_) * ZELKFrame_GetStride(frame.get()) + static_cast<size_t>(x) * 4;
        count += test(p[0], p[1], p[2]) ? 1 : 0;
      }
    }
    return count;
  }

  TempFolder temp_;
  std::filesystem::path file_ = temp_ / "paragraph.pdf";
  std::unique_ptr<HostConnection> connection_ = std::make_unique<HostConnection>();
  int64_t pageId_ = 0;
  Json texts_ = Json::array();
  int64_t blockId_ = 0;
  int marker_ = 0;
  double frameY_ = 0;
};

// The page's text lines that lie in a record's rect, as MuPDF's structured
// text gives them, joined the way a block joins its lines.
std::u16string muPdfBlockText(const std::filesystem::path& file, const Json& rect) {
  fz_context* ctx = threadContext();
  fz_document* doc = fz_open_document(ctx, file.c_str());
  fz_page* page = fz_load_page(ctx, doc, 0);
  fz_stext_options options{};
  options.flags = FZ_STEXT_PRESERVE_IMAGES;
  fz_stext_page* text = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
  fz_device* device = fz_new_stext_device(ctx, text, &options);
  fz_run_page_contents(ctx, page, device, fz_identity, nullptr);
  fz_close_device(ctx, device);
  const double l = (rect[0].get<double>() - 5) * 0.75, t = (rect[1].get<double>() - 3) * 0.75;
  const double r = (rect[2].get<double>() - 5) * 0.75, b = (rect[3].get<double>() - 3) * 0.75;
  std::u16string joined;
  for (fz_stext_block* block = text->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
      const double mx = (line->bbox.x0 + line->bbox.x1) / 2, my = (line->bbox.y0 + line->bbox.y1) / 2;
      if (mx < l || mx > r || my < t || my > b || !line->first_char) continue;
      if (!joined.empty() && joined.back() != u' ' && joined.back() != u'-') joined.push_back(u' ');
      for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
        if (ch->c < 0x10000) {
          joined.push_back(static_cast<char16_t>(ch->c));
        } else {
          joined.push_back(static_cast<char16_t>(0xd800 + ((ch->c - 0x10000) >> 10)));
          joined.push_back(static_cast<char16_t>(0xdc00 + ((ch->c - 0x10000) & 0x3ff)));
        }
      }
    }
  }
  fz_drop_device(ctx, device);
  fz_drop_stext_page(ctx, text);
  fz_drop_page(ctx, page);
  fz_drop_document(ctx, doc);
  return joined;
}

using Picture = second_reader::Picture;

// The number of pixels that differ clearly outside a page-space area.
int changedOutside(const Picture& a, const Picture& b, const Json& area) {
  if (a.width != b.width || a.height != b.height) return -1;
  // A point of margin for anti-aliasing at the area's edges.
  const double l = (area[0].get<double>() - 5) * 0.75 - 1, t = (area[1].get<double>() - 3) * 0.75 - 1;
  const double r = (area[2].get<double>() - 5) * 0.75 + 1, bottom = (area[3].get<double>() - 3) * 0.75 + 1;
  int changed = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (x + 1 > l && x < r && y + 1 > t && y < bottom) continue;
      const size_t i = (static_cast<size_t>(y) * a.width + x) * 3;
      for (int c = 0; c < 3; ++c) {
        if (std::abs(a.rgb[i + c] - b.rgb[i + c]) > 24) {
          ++changed;
          break;
        }
      }
    }
  }
  return changed;
}

Json unionRect(const Json& a, const Json& b) {
  return Json::array({std::min(a[0].get<double>(), b[0].get<double>()), std::min(a[1].get<double>(), b[1].get<double>()),
                      std::max(a[2].get<double>(), b[2].get<double>()), std::max(a[3].get<double>(), b[3].get<double>())});
}

const Json kWholePage = Json::array({0, 0, 1e6, 1e6});

TEST_F(Paragraph, LoadDataGivesThePagesTextWithLoadableStyles) {
  open(kSamples / "pdflatex-4-pages.pdf");
  for (const Json& record : texts_) {
    blockId_ = record["id"];
    const Mirror mirror = loaded();
    SCOPED_TRACE(record.dump());
    EXPECT_EQ(mirror.text(), muPdfBlockText(kSamples / "pdflatex-4-pages.pdf", record["rect"]));
    mirror.expectWellFormed();
    for (int index : std::set<int>(mirror.styles.begin(), mirror.styles.end())) {
      const Json loadedStyle = style(index);
      ASSERT_EQ(loadedStyle["_success"], true) << index;
      const std::string face = loadedStyle["style"]["faceName"];
      EXPECT_EQ(face.find('+'), std::string::npos) << face;
      EXPECT_GT(loadedStyle["style"]["fontSize"].get<double>(), 0);
    }
    // The lines are laid out at the block's width.
    for (const Json& line : mirror.lines) {
      EXPECT_LE(line["left"].get<double>() + line["width"].get<double>(),
                mirror.rect[2].get<double>() - mirror.rect[0].get<double>() + 0.01);
    }
  }
  // Edited, a block in faces the registry lacks is still drawn and a
  // character its subset fonts lack is measured (from another font).
  blockId_ = texts_[0]["id"];
  Mirror mirror = loaded();
  edit(mirror, {{"name", "INSERT"}, {"start", 0}, {"codes", codesOf(u"\u00c6")}});
  EXPECT_GT(mirror.advances[0], 0);
  const FramePtr frame = currentFrame();
  ASSERT_TRUE(frame);
  const Json& r = mirror.rect;
  EXPECT_GT(pixels(frame, r[0].get<double>(), std::max(0.0, r[1].get<double>()), r[2].get<double>(), r[3].get<double>(),
                   [](int b, int g, int r) { return b < 128 && g < 128 && r < 128; }),
            100);
}

TEST_F(Paragraph, EditsChangeTheTextAsTheCommandsSay) {
  const Json red = {{"fontName", "Helvetica"}, {"fontSize", 24}, {"fillColor", 0xffff0000u}};
  auto insert = [](int start, const std::u16string& s) {
    return Json{{"name", "INSERT"}, {"start", start}, {"codes", codesOf(s)}};
  };
  struct Case {
    const char* name;
    std::vector<Json> commands;
    std::u16string text;
  };
  const std::vector<Case> cases = {
      {"insert at the start", {insert(0, u"A ")}, u"A " + kPageText},
      {"insert in the middle", {insert(5, u"!")}, u"First! line of text and its second line"},
      {"insert at the end", {insert(38, u".")}, kPageText + u"."},
      {"a surrogate pair", {insert(0, u"\U0001F600")}, u"\U0001F600" + kPageText},
      {"a restyle from inside a surrogate pair",
       {insert(0, u"\U0001F600"), {{"name", "UPDATE"}, {"start", 1}, {"end", -1}, {"fontSize", 30}}},
       u"\U0001F600" + kPageText},
      {"a delete inside a surrogate pair",
       {insert(0, u"\U0001F600"), {{"name", "DELETE"}, {"start", 1}, {"end", 2}}},
       std::u16string(1, u'\xd83d') + kPageText},
      {"delete across a hard break",
       {insert(10, u"\n"), {{"name", "DELETE"}, {"start", 6}, {"end", 12}}},
       u"First of text and its second line"},
      {"replace without end", {{{"name", "REPLACE"}, {"start", 6}, {"codes", codesOf(u"words")}}}, u"First words"},
      {"replace with end", {{{"name", "REPLACE"}, {"start", 0}, {"end", 5}, {"codes", codesOf(u"Last")}}},
       u"Last line of text and its second line"},
      {"offsets out of range",
       {insert(1000, u"?"), {{"name", "DELETE"}, {"start", -4}, {"end", 6}}, {{"name", "DELETE"}, {"start", 90}, {"end", 3}}},
       u"line of text and its second line?"},
      {"an inserted style", {[&] { Json c = insert(0, u"X"); c.update(red); return c; }()}, u"X" + kPageText},
      {"a restyled range", {{{"name", "UPDATE"}, {"start", 0}, {"end", 5}, {"fontSize", 40}}}, kPageText},
      {"alignment", {{{"name", "UPDATE"}, {"alignment", "right"}}}, kPageText},
  };
  open(file_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mirror mirror = loaded();
    EXPECT_EQ(mirror.text(), kPageText);
    for (const Json& command : c.commands) edit(mirror, command);
    EXPECT_EQ(mirror.text(), c.text);
    mirror.expectWellFormed();
    // The partial deltas built the same mirror a fresh load gives.
    const Mirror fresh = loaded();
    EXPECT_EQ(fresh.codes, mirror.codes);
    EXPECT_EQ(fresh.styles, mirror.styles);
    EXPECT_EQ(fresh.advances, mirror.advances);
    EXPECT_EQ(fresh.lines, mirror.lines);
    EXPECT_EQ(fresh.boundaries, mirror.boundaries);
    if (std::string(c.name) == "a surrogate pair") {
      EXPECT_GT(mirror.advances[0], 0);
      EXPECT_EQ(mirror.advances[1], 0);
    }
    if (std::string(c.name) == "a delete inside a surrogate pair") {
      // Joined again, the two units measure as one pair; parted, as before.
      Mirror pair = mirror;
      edit(pair, insert(1, u"\xde00"));
      pair.expectWellFormed();
      edit(pair, {{"name", "DELETE"}, {"start", 1}, {"end", 2}});
      EXPECT_EQ(pair.advances, mirror.advances);
    }
    if (std::string(c.name) == "delete across a hard break") {
      for (const Json& line : mirror.lines) EXPECT_EQ(line["hardBreak"], false);
    }
    if (std::string(c.name) == "an inserted style") {
      EXPECT_EQ(style(mirror.styles[0])["style"]["fillColor"], 0xffff0000u);
      EXPECT_NE(mirror.styles[0], mirror.styles[1]);
    }
    if (std::string(c.name) == "a restyled range") {
      EXPECT_EQ(style(mirror.styles[0])["style"]["fontSize"], 40);
      EXPECT_EQ(style(mirror.styles[5])["style"]["fontSize"], 24);
      EXPECT_GT(mirror.advances[0], fresh.advances[0] - 1);  // measured anew in the larger size
    }
    if (std::string(c.name) == "alignment") {
      const double width = mirror.rect[2].get<double>() - mirror.rect[0].get<double>();
      for (const Json& line : mirror.lines) {
        EXPECT_NEAR(line["left"].get<double>() + line["width"].get<double>(), width, 0.01);
      }
    }
    // Back to the page's text for the next case.
    para("/StartEdit");
    edit(mirror, {{"name", "REPLACE"}, {"start", 0}, {"codes", codesOf(kPageText)}});
    Json restyle = {{"name", "UPDATE"}, {"start", 0}, {"end", -1}};
    restyle.update({{"fontName", "Helvetica"}, {"fontSize", 24}, {"fillColor", 0xff000000u}});
    edit(mirror, restyle);
    edit(mirror, {{"name", "UPDATE"}, {"alignment", "left"}});
    para("/EndEdit");
  }
}

TEST_F(Paragraph, HardBreaksAndNarrowBlocksMakeLines) {
  open(file_);
  Mirror mirror = loaded();
  // The page's two lines fit one line of the block's width, less the
  // words that end the second line.
  edit(mirror, {{"name", "REPLACE"}, {"start", 0}, {"codes", codesOf(u"one\ntwo\r\n\nthree\n")}});
  mirror.expectWellFormed();
  std::vector<std::pair<int, int>> ranges;
  for (const Json& line : mirror.lines) ranges.emplace_back(line["start"], line["end"]);
  EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{0, 4}, {4, 9}, {9, 10}, {10, 16}, {16, 16}}));
  EXPECT_EQ(mirror.lines[0]["hardBreak"], true);
  // One long word is split between code points; words wrap at spaces.
  edit(mirror, {{"name", "REPLACE"}, {"start", 0}, {"codes", codesOf(std::u16string(200, u'W') + u" end")}});
  mirror.expectWellFormed();
  EXPECT_GT(mirror.lines.size(), 2u);
  EXPECT_EQ(mirror.lines.back()["start"], 201);
  EXPECT_EQ(mirror.boundaries, (std::vector<int>{0, 200, 201, 204}));
}

TEST_F(Paragraph, SeededRandomEditsKeepTheMirrorEqualToAFreshLoad) {
  open(file_);
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Mirror mirror = loaded();
    std::u16string expected = mirror.text();
    const std::vector<std::u16string> pieces = {u"a", u"word ", u"\n", u"\U0001F600", u"  ", u"long-hyphenated text "};
    para("/StartEdit");
    for (int step = 0; step < 40; ++step) {
      const int n = static_cast<int>(expected.size());
      const int a = pick(-3, n + 3), b = pick(-3, n + 3);
      // Offsets never split a surrogate pair the test made.
      auto whole = [&](int at) {
        at = std::clamp(at, 0, n);
        return at > 0 && at < n && expected[at] >= 0xdc00 && expected[at] <= 0xdfff ? at - 1 : at;
      };
      const std::u16string piece = pieces[pick(0, static_cast<int>(pieces.size()) - 1)];
      switch (pick(0, 3)) {
        case 0:
          edit(mirror, {{"name", "INSERT"}, {"start", a < 0 || a > n ? a : whole(a)}, {"codes", codesOf(piece)}});
          expected.insert(whole(a), piece);
          break;
        case 1: {
          edit(mirror, {{"name", "DELETE"}, {"start", whole(a)}, {"end", whole(b)}});
          const int s = whole(a), e = std::max(s, whole(b));
          expected.erase(s, e - s);
          break;
        }
        case 2: {
          const int s = whole(a), e = std::max(s, whole(b));
          edit(mirror, {{"name", "REPLACE"}, {"start", s}, {"end", e}, {"codes", codesOf(piece)}});
          expected.replace(s, e - s, piece);
          break;
        }
        default:
          edit(mirror, {{"name", "UPDATE"}, {"start", whole(a)}, {"end", whole(b)}, {"fontSize", pick(8, 30)}});
      }
      ASSERT_EQ(mirror.text(), expected) << step;
      mirror.expectWellFormed();
    }
    para("/EndEdit");
    const Mirror fresh = loaded();
    EXPECT_EQ(fresh.codes, mirror.codes);
    EXPECT_EQ(fresh.styles, mirror.styles);
    EXPECT_EQ(fresh.advances, mirror.advances);
    EXPECT_EQ(fresh.lines, mirror.lines);
    EXPECT_EQ(fresh.boundaries, mirror.boundaries);
    EXPECT_EQ(fresh.rect, mirror.rect);
  }
}

TEST_F(Paragraph, UndoStepsAreEditsUntilEndEditMakesThemOne) {
  open(file_);
  Mirror mirror = loaded();
  EXPECT_EQ(para("/Undo")["_success"], false);  // nothing to undo yet
  ASSERT_EQ(para("/StartEdit")["_success"], true);
  edit(mirror, {{"name", "INSERT"}, {"start", 0}, {"codes", codesOf(u"A")}});
  edit(mirror, {{"name", "INSERT"}, {"start", 1}, {"codes", codesOf(u"B")}});
  // One step per edit while editing.
  Json undone = para("/Undo");
  ASSERT_EQ(undone["_success"], true) << undone;
  EXPECT_EQ(undone["data"]["para"]["selection"], (Json{{"start", 1}, {"end", 1}}));
  EXPECT_EQ(loaded().text(), u"A" + kPageText);
  ASSERT_EQ(para("/Redo")["_success"], true);
  mirror = loaded();
  edit(mirror, {{"name", "DELETE"}, {"start", 2}, {"end", 8}});
  const std::u16string edited = u"ABline of text and its second line";
  ASSERT_EQ(mirror.text(), edited);
  const Json ended = para("/EndEdit");
  EXPECT_EQ(ended["generatedNewUndo"], true) << ended;

  // The three edits undo and redo as one.
  undone = para("/Undo");
  ASSERT_EQ(undone["_success"], true) << undone;
  EXPECT_EQ(undone["data"]["para"]["selection"], (Json{{"start", 0}, {"end", 6}}));
  EXPECT_TRUE(undone["data"]["props"]["rect"].is_array());
  EXPECT_EQ(loaded().text(), kPageText);
  const Json redone = para("/Redo");
  ASSERT_EQ(redone["_success"], true);
  EXPECT_EQ(redone["data"]["para"]["selection"], (Json{{"start", 0}, {"end", 2}}));
  EXPECT_EQ(loaded().text(), edited);
  EXPECT_EQ(para("/Redo")["_success"], false);

  // An edit that takes itself back leaves nothing to undo.
  para("/StartEdit");
  mirror = loaded();
  edit(mirror, {{"name", "INSERT"}, {"start", 3}, {"codes", codesOf(u"xyz")}});
  edit(mirror, {{"name", "DELETE"}, {"start", 3}, {"end", 6}});
  EXPECT_EQ(para("/EndEdit")["generatedNewUndo"], false);
  ASSERT_EQ(para("/Undo")["_success"], true);
  EXPECT_EQ(loaded().text(), kPageText);
}

TEST_F(Paragraph, AShallowSaveWritesNoFileAndKeepsTheDocumentDirty) {
  open(file_);
  std::ifstream in(file_, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(in)), {});
  Mirror mirror = loaded();
  edit(mirror, {{"name", "INSERT"}, {"start", 0}, {"codes", codesOf(u"New ")}});
  const Json dirty = connection_->waitForMessage("/Document.OnDirtyChanged");
  EXPECT_EQ(dirty["dirty"], true);
  EXPECT_EQ(connection_->waitForMessage("/Document.OnPageContentShallowDirty")["pageIndex"], 0);
  const size_t from = connection_->messages().size();
  EXPECT_EQ(request({{"_name", "/ShallowSave"}})["_success"], true);
  // No word of a clean document or a new file.
  for (size_t i = from; i < connection_->messages().size(); ++i) {
    EXPECT_NE(connection_->messages()[i].value("_name", ""), "/Document.OnDirtyChanged");
    EXPECT_NE(connection_->messages()[i].value("_name", ""), "/Document.OnURIChanged");
  }
  std::ifstream again(file_, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);
  // Undone to the page's own text after it was written, the page gets its
  // own text back.
  ASSERT_EQ(para("/Undo")["_success"], true);
  EXPECT_EQ(request({{"_name", "/ShallowSave"}})["_success"], true);
  EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);
  EXPECT_EQ(muPdfBlockText(file_, texts_[0]["rect"]), kPageText);
}

TEST_F(Paragraph, FramesShowTheEditedTextInsteadOfThePages) {
  open(file_);
  auto black = [](int b, int g, int r) { return b < 80 && g < 80 && r < 80; };
  auto red = [](int b, int g, int r) { return r > 180 && g < 90 && b < 90; };
  // The page's two lines, page space.
  const double left = pageX(72), right = pageX(300);
  const double firstTop = pageY(740), firstBottom = pageY(714), secondTop = pageY(712), secondBottom = pageY(686);
  FramePtr frame = currentFrame();
  ASSERT_TRUE(frame);
  ASSERT_GT(pixels(frame, left, secondTop, right, secondBottom, black), 50);

  Mirror mirror = loaded();
  edit(mirror, {{"name", "UPDATE"}, {"start", 0}, {"end", -1}, {"fillColor", 0xffff0000u}});
  edit(mirror, {{"name", "REPLACE"}, {"start", 0}, {"codes", codesOf(u"Red")}});
  frame = currentFrame();
  ASSERT_TRUE(frame);
  EXPECT_GT(pixels(frame, left, firstTop, right, firstBottom, red), 50);
  EXPECT_EQ(pixels(frame, left, firstTop, right, secondBottom, black), 0);
  EXPECT_EQ(pixels(frame, left, secondTop, right, secondBottom, red), 0);

  // Deleted, the edited block leaves the frames; undeleted, it is back.
  ASSERT_EQ(request({{"_name", "/Delete"}, {"_activeType", "Text"}, {"id", blockId_}})["_success"], true);
  frame = currentFrame();
  EXPECT_EQ(pixels(frame, left, firstTop, right, secondBottom, [](int b, int g, int r) { return b < 200 || g < 200 || r < 200; }), 0);
  ASSERT_EQ(request({{"_name", "/Undelete"}, {"_activeType", "Text"}, {"id", blockId_}})["_success"], true);
  frame = currentFrame();
  EXPECT_GT(pixels(frame, left, firstTop, right, firstBottom, red), 50);
  EXPECT_EQ(pixels(frame, left, firstTop, right, secondBottom, black), 0);
}

// The page's content stream holds a block's edits only once they are
// written; a search in between must still see the text the page shows.
TEST_F(Paragraph, AFindSeesTheTextOfABlockStillBeingEdited) {
  open(file_);
  Mirror mirror = loaded();
  para("/StartEdit");
  edit(mirror, {{"name", "REPLACE"}, {"start", 6}, {"end", 10}, {"codes", codesOf(u"zebra")}});
  ASSERT_EQ(mirror.text(), u"First zebra of text and its second line");
  struct Case {
    std::string query;
    size_t hits;
  };
  auto expectHits = [&](const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(findResults(c.query).size(), c.hits) << c.query;
  };
  expectHits({{"zebra", 1}, {"First line", 0}, {"second line", 1}});
  // The block goes on being edited, and its steps still undo.
  edit(mirror, {{"name", "INSERT"}, {"start", 0}, {"codes", codesOf(u"A ")}});
  para("/EndEdit");
  expectHits({{"A First zebra", 1}});
  ASSERT_EQ(para("/Undo")["_success"], true);
  expectHits({{"zebra", 0}, {"First line", 1}});
}

TEST_F(Paragraph, InsertedBlocksAreLaidOutFromTheirTopLeftAndWidth) {
  open(file_);
  auto inserted = [&](const std::u16string& text, Json rect) {
    const Json reply = request({{"_name", "/Insert"}, {"_activeType", "Text"},
                                {"props", {{"type", "Text"}, {"rect", rect}, {"codes", codesOf(text)},
                                           {"beginningStyle", 0}, {"alignment", "center"}}}});
    EXPECT_EQ(reply["_success"], true) << reply;
    return reply["data"]["props"];
  };
  // A click: height 0, laid out to two lines at 100 units.
  const Json props = inserted(u"Hello there world", {100, 300, 200, 300});
  EXPECT_EQ(props["rect"][0], 100);
  EXPECT_EQ(props["rect"][1], 300);
  EXPECT_EQ(props["rect"][2], 200);
  blockId_ = props["id"];
  Mirror mirror = loaded();
  EXPECT_EQ(mirror.text(), u"Hello there world");
  EXPECT_EQ(mirror.rect, props["rect"]);
  mirror.expectWellFormed();
  EXPECT_EQ(mirror.lines.size(), 2u);
  double height = 0;
  for (const Json& line : mirror.lines) height += line["height"].get<double>() + line["leading"].get<double>();
  EXPECT_NEAR(props["rect"][3].get<double>() - 300, height, 0.01);
  const FramePtr frame = currentFrame();
  EXPECT_GT(pixels(frame, 100, 300, 200, props["rect"][3].get<double>(),
                   [](int b, int g, int r) { return b < 80 && g < 80 && r < 80; }),
            20);

  // An empty block is one empty line of its style's height.
  const Json empty = inserted(u"", {100, 500, 300, 600});
  blockId_ = empty["id"];
  mirror = loaded();
  ASSERT_EQ(mirror.lines.size(), 1u);
  EXPECT_EQ(mirror.lines[0]["start"], 0);
  EXPECT_EQ(mirror.lines[0]["end"], 0);
  EXPECT_GT(mirror.lines[0]["height"].get<double>(), 12);
  EXPECT_EQ(mirror.boundaries, std::vector<int>{0});

  // Nor is a block placed beyond any page.
  EXPECT_EQ(request({{"_name", "/Insert"}, {"_activeType", "Text"},
                     {"props", {{"type", "Text"}, {"rect", {1e39, 10, 2e39, 10}}, {"codes", codesOf(u"Far")}}}})["_errorCode"],
            6);
}

// A long text put into a new block low on the page moves the block up so
// that it ends on the paper; one taller than the paper starts at its top.
TEST_F(Paragraph, InsertedBlocksMoveUpToEndOnThePaper) {
  open(file_);
  const double paperTop = 3, paperBottom = 3 + 792 * kUnitsPerPoint;
  std::u16string lines;
  for (int i = 0; i < 30; ++i) lines += u"A line of pasted text\n";
  struct Case {
    const char* name;
    std::u16string text;
    double top;
  };
  for (const Case& c : {Case{"thirty lines", lines, paperBottom - 100},
                        Case{"taller than the paper", lines + lines + lines, 500},
                        Case{"one line, high enough", u"Short", paperBottom - 100}}) {
    SCOPED_TRACE(c.name);
    const Json reply = insertBlock("Helvetica", 12, c.text, {100, c.top, 400, c.top});
    ASSERT_EQ(reply["_success"], true) << reply;
    const Json rect = reply["data"]["props"]["rect"];
    const double height = rect[3].get<double>() - rect[1].get<double>();
    if (height > paperBottom - paperTop) {
      EXPECT_NEAR(rect[1].get<double>(), paperTop, 0.01);
    } else if (c.top + height > paperBottom) {
      EXPECT_NEAR(rect[3].get<double>(), paperBottom, 0.01);
    } else {
      EXPECT_NEAR(rect[1].get<double>(), c.top, 0.01);
    }
    blockId_ = reply["data"]["props"]["id"];
    EXPECT_EQ(loaded().text(), c.text);
  }
}

TEST_F(Paragraph, ResizeDragsReflowTheBlockAndMakeOneStep) {
  struct Case {
    const char* name;
    double dx, dy, widthScale;
    int lineChange;  // sign of the change in the number of lines
    bool comesBack;  // the drag ends where it began
    bool restarts = false;  // the application repeats "/StartResize" within the drag
  };
  for (const Case& c : {Case{"narrower", 0, 0, 0.5, 1, false}, Case{"wider", 0, 0, 2.2, -1, false},
                        Case{"nudge", 4, -3, 1, 0, false, true}, Case{"moved and back", 0, 0, 2.2, 0, true}}) {
    SCOPED_TRACE(c.name);
    reopen(file_);
    Mirror mirror = loaded();
    const Json start = mirror.rect;
    const size_t lines = mirror.lines.size();
    const double l = start[0], t = start[1], w = start[2].get<double>() - l;
    ASSERT_EQ(para("/StartResize")["_success"], true);
    std::vector<Json> steps = {{l + c.dx / 2, t + c.dy / 2, l + c.dx / 2 + w * c.widthScale, t + 10},
                               {l + c.dx, t + c.dy, l + c.dx + w * c.widthScale, t + 10}};
    if (c.comesBack) steps.push_back({l, t, l + w, t + 10});
    for (const Json& rect : steps) {
      const Json reply = para("/Update", {{"props", {{"rect", rect}}}});
      ASSERT_EQ(reply["_success"], true) << reply;
      EXPECT_FALSE(reply["data"]["para"].contains("inited"));
      EXPECT_EQ(reply["data"]["para"]["delta"]["type"], "FULL");
      mirror.apply(reply["data"]);
      mirror.expectWellFormed();
      for (int i : {0, 1, 2}) EXPECT_NEAR(mirror.rect[i].get<double>(), rect[i].get<double>(), 0.01) << i;
      EXPECT_EQ(mirror.text(), kPageText);
      // A repeated start does not move the drag's beginning.
      if (c.restarts) ASSERT_EQ(para("/StartResize")["_success"], true);
    }
    const int change = static_cast<int>(mirror.lines.size()) - static_cast<int>(lines);
    EXPECT_EQ((change > 0) - (change < 0), c.lineChange) << mirror.lines;
    const Json end = para("/EndResize");
    ASSERT_EQ(end["_success"], true) << end;
    EXPECT_EQ(end["generatedNewUndo"], !c.comesBack);
    EXPECT_EQ(end["data"]["props"]["rect"], mirror.rect);
    if (c.comesBack) {
      EXPECT_EQ(para("/Undo")["_errorCode"], 9);
      continue;
    }
    // One step takes the whole drag back.
    const Json undone = para("/Undo");
    ASSERT_EQ(undone["_success"], true) << undone;
    for (int i : {0, 1, 2}) EXPECT_NEAR(undone["data"]["props"]["rect"][i].get<double>(), start[i].get<double>(), 0.01);
    EXPECT_EQ(loaded().lines.size(), lines);
    EXPECT_EQ(para("/Undo")["_errorCode"], 9);
  }
}

TEST_F(Paragraph, RestylesTakeTheWholeBlockAndRecordNoStep) {
  open(file_);
  Mirror mirror = loaded();
  const std::vector<double> advances = mirror.advances;
  Json reply = para("/Update", {{"props", {{"color", 0xffff0000u}}}});
  ASSERT_EQ(reply["_success"], true) << reply;
  mirror.apply(reply["data"]);
  EXPECT_EQ(mirror.advances, advances);
  reply = para("/Update", {{"props", {{"textMetrics", {{"face", "Times-Roman"}, {"fontSize", 12}, {"align", "center"}}}}}});
  ASSERT_EQ(reply["_success"], true) << reply;
  EXPECT_EQ(reply["data"]["para"]["alignment"], "center");
  mirror.apply(reply["data"]);
  mirror.expectWellFormed();
  EXPECT_EQ(mirror.text(), kPageText);
  for (int index : std::set<int>(mirror.styles.begin(), mirror.styles.end())) {
    const Json loadedStyle = style(index)["style"];
    EXPECT_EQ(loadedStyle["faceName"], "Times-Roman");
    EXPECT_EQ(loadedStyle["fontSize"], 12);
    EXPECT_EQ(loadedStyle["fillColor"], 0xffff0000u);
  }
  // Half the size, in a narrower face.
  double before = 0, after = 0;
  for (size_t i = 0; i < advances.size(); ++i) before += advances[i], after += mirror.advances[i];
  EXPECT_LT(after, before / 2);
  EXPECT_EQ(para("/Undo")["_errorCode"], 9);
  for (const Json& bad : {Json{{"color", "red"}}, Json{{"textMetrics", {{"fontSize", -1}}}},
                          Json{{"textMetrics", {{"align", "middle"}}}}, Json{{"rect", {1, 2, 1, 9}}},
                          // Beyond any page: positions single precision cannot hold.
                          Json{{"rect", {1e39, 10, 2e39, 20}}}, Json{{"rect", {-1.7e308, 10, 1.7e308, 20}}},
                          Json::object()}) {
    EXPECT_EQ(para("/Update", {{"props", bad}})["_errorCode"], 6) << bad;
  }
}

TEST_F(Paragraph, SavedPagesHoldTheEditedBlockInPlaceOfItsText) {
  for (const char* sample : {"pdflatex-4-pages.pdf", "google-doc-document.pdf"}) {
    SCOPED_TRACE(sample);
    if (!std::filesystem::exists(kSamples / sample)) GTEST_SKIP() << "no sample PDFs";
    const auto copy = temp_ / sample;
    // The first block of a few words.
    Json oldRect;
    Mirror mirror = openSampleBlock(sample, copy, 20, u"", oldRect);
    ASSERT_FALSE(oldRect.is_null());
    const Picture original = muPdfPicture(copy);
    const std::u16string written = u"Quixotic zebras jump";
    para("/StartEdit");
    edit(mirror, {{"name", "REPLACE"}, {"start", 0}, {"end", mirror.codes.size()}, {"codes", codesOf(written)}});
    EXPECT_EQ(para("/EndEdit")["generatedNewUndo"], true);
    const Mirror model = loaded();
    EXPECT_EQ(request({{"_name", "/ShallowSave"}})["_success"], true);
    EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);

    // MuPDF finds the new text in the block's place and none of the old,
    // and draws the rest of the page as before.
    const Json area = unionRect(oldRect, model.rect);
    EXPECT_EQ(muPdfBlockText(copy, area), written);
    EXPECT_EQ(changedOutside(original, muPdfPicture(copy), area), 0);

    // Reopened, the block loads as the model was.
    reopen(copy);
    Json again;
    // In the box it was written in.
    for (const Json& record : texts_) {
      if (std::abs(record["rect"][0].get<double>() - model.rect[0].get<double>()) < 0.05 &&
          std::abs(record["rect"][1].get<double>() - model.rect[1].get<double>()) < 0.05) {
        again = record;
      }
    }
    ASSERT_FALSE(again.is_null()) << model.rect << texts_;
    EXPECT_NEAR(again["rect"][2].get<double>(), model.rect[2].get<double>(), 0.05);
    blockId_ = again["id"];
    const Mirror reopened = loaded();
    EXPECT_EQ(reopened.text(), model.text());
    // The first line keeps the paragraph's indent.
    ASSERT_FALSE(reopened.lines.empty());
    EXPECT_NEAR(reopened.lines[0]["left"].get<double>(), model.lines[0]["left"].get<double>(), 0.05);
    ASSERT_EQ(reopened.advances.size(), model.advances.size());
    for (size_t i = 0; i < model.advances.size(); ++i) EXPECT_NEAR(reopened.advances[i], model.advances[i], 0.05) << i;
    // Faces may differ: a glyph a document's subset font lacks is written
    // in Helvetica, and so read back.
    for (size_t i = 0; i < model.styles.size() && i < reopened.styles.size(); ++i) {
      const Json a = style(model.styles[i])["style"], b = style(reopened.styles[i])["style"];
      EXPECT_NEAR(a["fontSize"].get<double>(), b["fontSize"].get<double>(), 0.01) << i;
      EXPECT_EQ(a["fillColor"], b["fillColor"]) << i;
    }

    // A second save after a further edit keeps the first.
    const Json added = request({{"_name", "/Insert"}, {"_activeType", "Text"},
                                {"props", {{"type", "Text"}, {"rect", {100, 40, 500, 40}}, {"codes", codesOf(u"Jovial quokkas")},
                                           {"beginningStyle", 0}, {"alignment", "left"}}}});
    ASSERT_EQ(added["_success"], true) << added;
    EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);
    const std::u16string page = muPdfBlockText(copy, kWholePage);
    EXPECT_NE(page.find(written), std::u16string::npos);
    EXPECT_NE(page.find(u"Jovial quokkas"), std::u16string::npos);
  }
}

// Annotations the file stores without appearances get drawn ones when a
// page loads; writing a block back must not save those into the file, where
// they would clash with the objects the save adds.
TEST_F(Paragraph, WritingABlockBackLeavesThePagesAnnotationsAsTheyWere) {
  const auto copy = temp_ / "annotated.pdf";
  if (!std::filesystem::exists(kSamples / "annotated_pdf.pdf")) GTEST_SKIP() << "no sample PDFs";
  std::filesystem::copy_file(kSamples / "annotated_pdf.pdf", copy, std::filesystem::copy_options::overwrite_existing);
  reopen(copy);
  const Picture original = muPdfPicture(copy);
  const Json oldRect = texts_[0]["rect"];
  Mirror mirror = loaded();
  para("/StartEdit");
  edit(mirror, {{"name", "REPLACE"}, {"start", 0}, {"end", mirror.codes.size()}, {"codes", codesOf(u"Quixotic")}});
  para("/EndEdit");
  const Mirror model = loaded();
  EXPECT_EQ(request({{"_name", "/ShallowSave"}})["_success"], true);
  EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);
  EXPECT_EQ(changedOutside(original, muPdfPicture(copy), unionRect(oldRect, model.rect)), 0);
}

// Text as a reader gives it, its runs of white space made one space.
std::string collapsedSpaces(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out.push_back(blank ? ' ' : c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string utf8Of(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.size()) c = 0x10000 + ((c - 0xd800) << 10) + (text[++i] - 0xdc00);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out += {static_cast<char>(0xc0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3f))};
    } else if (c < 0x10000) {
      out += {static_cast<char>(0xe0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3f)),
              static_cast<char>(0x80 | (c & 0x3f))};
    } else {
      out += {static_cast<char>(0xf0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3f)),
              static_cast<char>(0x80 | ((c >> 6) & 0x3f)), static_cast<char>(0x80 | (c & 0x3f))};
    }
  }
  return out;
}

// What qpdf, poppler and Ghostscript make of page 1 of a saved file: the
// file is sound, both read `expected` (white space aside) without a word
// about its fonts, and poppler draws nothing new outside `area` (points)
// against `original`, when given.
void expectReadersAgree(const std::filesystem::path& saved, const std::filesystem::path& original,
                        const std::string& expected, const second_reader::Bounds& area) {
  EXPECT_EQ(second_reader::qpdfProblems(saved), "");
  std::string messages;
  const std::string want = collapsedSpaces(expected);
  EXPECT_NE(collapsedSpaces(second_reader::popplerText(saved, 1, &messages)).find(want), std::string::npos)
      << second_reader::popplerText(saved, 1);
  EXPECT_EQ(messages, "");
  EXPECT_NE(collapsedSpaces(second_reader::ghostscriptText(saved, 1, &messages)).find(want), std::string::npos)
      << second_reader::ghostscriptText(saved, 1);
  EXPECT_EQ(messages, "");
  if (original.empty()) return;
  const second_reader::Bounds changed =
      second_reader::differingBounds(second_reader::popplerPicture(original, 1), second_reader::popplerPicture(saved, 1));
  if (!changed.none()) {
    EXPECT_GE(changed.left, area.left - 2);
    EXPECT_GE(changed.top, area.top - 2);
    EXPECT_LE(changed.right, area.right + 2);
    EXPECT_LE(changed.bottom, area.bottom + 2);
  }
}

second_reader::Bounds pointsOf(const Json& rect) {
  return {(rect[0].get<double>() - 5) * 0.75, (rect[1].get<double>() - 3) * 0.75, (rect[2].get<double>() - 5) * 0.75,
          (rect[3].get<double>() - 3) * 0.75};
}

// Documents' own fonts written back: Type 1 programs of LaTeX, TrueType
// subsets of office suites. Words with ligatures keep their letters apart,
// and spaces and hyphens copy as typed.
TEST_F(Paragraph, EditedBlocksReadAsTypedInOtherReaders) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  // The block's first word is replaced: the rest keeps its ligatures.
  struct Row {
    const char* sample;
    std::u16string needs;  // the block edited holds this
    std::u16string typed;
  };
  for (const Row& row : {Row{"pdflatex-4-pages.pdf", u"ff", u"X-y"}, Row{"google-doc-document.pdf", u"", u"A-b"}}) {
    SCOPED_TRACE(row.sample);
    if (!std::filesystem::exists(kSamples / row.sample)) GTEST_SKIP() << "no sample PDFs";
    const auto copy = temp_ / row.sample;
    Json oldRect;
    Mirror mirror = openSampleBlock(row.sample, copy, 30, row.needs, oldRect);
    ASSERT_FALSE(oldRect.is_null());
    para("/StartEdit");
    const size_t firstWord = mirror.text().find(u' ');
    edit(mirror, {{"name", "REPLACE"}, {"start", 0}, {"end", firstWord}, {"codes", codesOf(row.typed)}});
    // The typed word restyled into a standard face, which is not embedded.
    edit(mirror, {{"name", "UPDATE"}, {"start", 0}, {"end", row.typed.size()}, {"fontName", "Times-Bold"}});
    para("/EndEdit");
    const Mirror model = loaded();
    EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);
    expectReadersAgree(copy, kSamples / row.sample, utf8Of(model.text()), pointsOf(unionRect(oldRect, model.rect)));
  }
}

// A LaTeX font has no space glyph: the blank that joins two of the page's
// lines is a gap, which must stay a word's width when an edit moves it
// into the middle of a line, or other readers run the two words together.
TEST_F(Paragraph, LinesJoinedByAGapReadAsTwoWordsWhereverTheyEndUp) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  if (!std::filesystem::exists(kSamples / "pdflatex-4-pages.pdf")) GTEST_SKIP() << "no sample PDFs";
  const auto copy = temp_ / "pdflatex-4-pages.pdf";
  Json oldRect;
  Mirror mirror = openSampleBlock("pdflatex-4-pages.pdf", copy, 30, u"printed text will", oldRect);
  ASSERT_FALSE(oldRect.is_null());
  para("/StartEdit");
  // Left-aligned, a longer first word moves every line's end.
  edit(mirror, {{"name", "UPDATE"}, {"alignment", "left"}});
  edit(mirror, {{"name", "REPLACE"},
                {"start", 0},
                {"end", mirror.text().find(u' ')},
                {"codes", codesOf(u"Greetings,")}});
  para("/EndEdit");
  const Mirror model = loaded();
  EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);
  expectReadersAgree(copy, {}, utf8Of(model.text()), {});
}

// A block written into its page and then taken back, or written again,
// leaves objects the document made and deleted. A save in place still only
// appends what changed, numbers just the objects the file holds, and other
// readers read the page as it was left.
TEST_F(Paragraph, SavesInPlaceAfterABlockIsWrittenAgainOrTakenBackStayWellFormed) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  // With an information dictionary, as most files have: one the save had
  // to make would come after the deleted objects and hide them.
  const auto informed = temp_ / "informed.pdf";
  writeTestPdf(informed, {kParagraphPage}, {.extraObjects = {"<< /Title (Paragraph) >>"}, .trailerEntries = "/Info 5 0 R"});
  // One ends in a cross-reference table, the other in a stream.
  const std::vector<std::filesystem::path> sources = {informed, kSamples / "pdflatex-4-pages.pdf"};
  // e: the block's text replaced and written into the page; u: the last
  // edit undone; s: saved in place. A save while the page's own text is
  // replaced writes the file anew, and so does every later one; else it
  // appends.
  for (const auto& [steps, appends] : std::vector<std::pair<std::string, bool>>{
           {"eus", true}, {"ees", false}, {"eses", false}, {"esus", false}, {"euses", false}}) {
    for (const std::filesystem::path& source : sources) {
      SCOPED_TRACE(steps + " in " + source.filename().string());
      if (!std::filesystem::exists(source)) GTEST_SKIP() << "no sample PDFs";
      const auto copy = temp_ / ("in-place-" + source.filename().string());
      std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
      const std::string original = fileBytes(copy);
      reopen(copy);
      Json area = texts_[0]["rect"];
      std::vector<std::u16string> texts = {loaded().text()};
      for (const char step : steps) {
        if (step == 'e') {
          Mirror mirror = loaded();
          texts.push_back(u"Edit " + std::u16string(1, u'0' + texts.size()));
          para("/StartEdit");
          edit(mirror, {{"name", "REPLACE"}, {"start", 0}, {"end", mirror.codes.size()}, {"codes", codesOf(texts.back())}});
          para("/EndEdit");
          ASSERT_EQ(request({{"_name", "/ShallowSave"}})["_success"], true);
          area = unionRect(area, mirror.rect);
        } else if (step == 'u') {
          ASSERT_EQ(para("/Undo")["_success"], true);
          texts.pop_back();
        } else {
          ASSERT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);
        }
      }
      close();
      const std::string saved = fileBytes(copy);
      EXPECT_EQ(saved.compare(0, original.size(), original) == 0, appends);
      // The replaced text is nowhere in the file.
      if (texts.size() > 1) EXPECT_EQ(saved.find(utf8Of(kPageText.substr(0, 10))), std::string::npos);
      // The block's first words: its ligatures further on are read as each reader pleases.
      size_t words = 0;
      for (int i = 0; i < 3 && words != std::u16string::npos; ++i) words = texts.back().find(u' ', words + 1);
      expectReadersAgree(copy, source, utf8Of(texts.back().substr(0, words)), pointsOf(area));
    }
  }
}

// TeX's fonts have no space glyph and their subsets lack most letters: a
// space is left as a gap, as the document's own text leaves it, and a
// missing letter comes from a serif face, never from the system's default
// sans face; the page's content does not switch fonts at every space.
TEST_F(Paragraph, LettersATexSubsetLacksKeepItsKindOfFace) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  for (const char* sample : {"pdflatex-4-pages.pdf", "minimal-document.pdf"}) {
    SCOPED_TRACE(sample);
    if (!std::filesystem::exists(kSamples / sample)) GTEST_SKIP() << "no sample PDFs";
    const auto copy = temp_ / sample;
    Json oldRect;
    Mirror mirror = openSampleBlock(sample, copy, 10, u" ", oldRect);
    ASSERT_FALSE(oldRect.is_null());
    const size_t spaces = std::count(mirror.codes.begin(), mirror.codes.end(), ' ');
    ASSERT_GE(spaces, 1u);
    para("/StartEdit");
    edit(mirror, {{"name", "REPLACE"}, {"start", 0}, {"end", mirror.text().find(u' ')}, {"codes", codesOf(u"Quixotic zebras")}});
    para("/EndEdit");
    const Mirror model = loaded();
    EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);

    const std::string fonts = second_reader::run({"pdffonts", copy.string()}).out;
    EXPECT_EQ(fonts.find("Sans"), std::string::npos) << fonts;
    // Every embedded font is a subset, the document's own reused too, and
    // says so: the columns end "emb sub uni object generation".
    std::istringstream lines(fonts);
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> columns;
      std::istringstream words(line);
      for (std::string word; words >> word;) columns.push_back(word);
      if (columns.size() >= 5 && columns[columns.size() - 5] == "yes") EXPECT_EQ(columns[columns.size() - 4], "yes") << line;
    }
    fz_context* ctx = threadContext();
    pdf_document* doc = pdf_open_document(ctx, copy.c_str());
    fz_buffer* content = pdf_load_stream(ctx, pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, 0), PDF_NAME(Contents)));
    unsigned char* data = nullptr;
    const std::string_view text(reinterpret_cast<const char*>(data), fz_buffer_storage(ctx, content, &data));
    size_t switches = 0;
    for (size_t at = text.find(" Tf"); at != std::string_view::npos; at = text.find(" Tf", at + 3)) ++switches;
    EXPECT_LT(switches, spaces) << switches << " font switches for " << spaces << " spaces";
    fz_drop_buffer(ctx, content);
    pdf_drop_document(ctx, doc);
    expectReadersAgree(copy, kSamples / sample, utf8Of(model.text()), pointsOf(unionRect(oldRect, model.rect)));
  }
}

// Office suites' TrueType subsets map no Unicode in their programs: the
// words of a block restyled keep the document's own font, reached through
// the glyphs the page drew, and no system face is embedded for them.
TEST_F(Paragraph, RestyledWordsKeepASubsetWithoutUnicodeMap) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  struct Row {
    const char* sample;
    std::u16string needs;
    bool fields;
  };
  for (const Row& row : {Row{"libreoffice-form.pdf", u"Example for a Form", true}, Row{"libre-office-link.pdf", u"", false}}) {
    SCOPED_TRACE(row.sample);
    if (!std::filesystem::exists(kSamples / row.sample)) GTEST_SKIP() << "no sample PDFs";
    const auto copy = temp_ / row.sample;
    Json oldRect;
    Mirror mirror = openSampleBlock(row.sample, copy, 10, row.needs, oldRect);
    ASSERT_FALSE(oldRect.is_null());
    const std::u16string text = mirror.text();
    const size_t secondSpace = text.find(u' ', text.find(u' ') + 1);
    ASSERT_NE(secondSpace, std::u16string::npos);
    para("/StartEdit");
    edit(mirror, {{"name", "UPDATE"}, {"start", 0}, {"end", secondSpace}, {"fillColor", 0xffff0000u}});
    para("/EndEdit");
    const Mirror model = loaded();
    EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);

    // The embedded fonts' names without their subset tags: the columns
    // end "emb sub uni object generation".
    auto embeddedFamilies = [](const std::filesystem::path& file) {
      std::set<std::string> names;
      std::istringstream lines(second_reader::run({"pdffonts", file.string()}).out);
      for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> columns;
        std::istringstream words(line);
        for (std::string word; words >> word;) columns.push_back(word);
        if (columns.size() < 6 || columns[columns.size() - 5] != "yes") continue;
        const size_t tag = columns[0].find('+');
        names.insert(tag == 6 ? columns[0].substr(tag + 1) : columns[0]);
      }
      return names;
    };
    const std::set<std::string> before = embeddedFamilies(kSamples / row.sample);
    for (const std::string& family : embeddedFamilies(copy)) EXPECT_TRUE(before.count(family)) << family << " added";
    // Saving gives the form's fields new appearances: the page's picture
    // changes beyond the block there.
    expectReadersAgree(copy, row.fields ? std::filesystem::path() : kSamples / row.sample, utf8Of(model.text()),
                       pointsOf(unionRect(oldRect, model.rect)));
  }
}

// The standard faces go by name, which every reader knows, except in a
// file that claims PDF/A conformance, where every font is embedded.
TEST_F(Paragraph, StandardFacesAreEmbeddedOnlyWherePdfAWantsIt) {
  for (const std::string sample : {"google-doc-document.pdf", "crazyones-pdfa.pdf"}) {
    SCOPED_TRACE(sample);
    if (!std::filesystem::exists(kSamples / sample)) GTEST_SKIP() << "no sample PDFs";
    const auto copy = temp_ / sample;
    Json rect;
    Mirror mirror = openSampleBlock(sample, copy, 30, u"", rect);
    ASSERT_FALSE(rect.is_null());
    para("/StartEdit");
    edit(mirror, {{"name", "UPDATE"}, {"start", 0}, {"end", 5}, {"fontName", "Times-Bold"}});
    para("/EndEdit");
    EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);

    fz_context* ctx = threadContext();
    pdf_document* doc = pdf_open_document(ctx, copy.c_str());
    pdf_obj* fonts = pdf_dict_getp(ctx, pdf_lookup_page_obj(ctx, doc, 0), "Resources/Font");
    int standard = 0;
    for (int i = 0; i < pdf_dict_len(ctx, fonts); ++i) {
      pdf_obj* font = pdf_dict_get_val(ctx, fonts, i);
      if (std::string(pdf_to_name(ctx, pdf_dict_get(ctx, font, PDF_NAME(BaseFont)))) != "Times-Bold") continue;
      ++standard;
      const bool embedded = pdf_dict_get(ctx, pdf_dict_get(ctx, font, PDF_NAME(FontDescriptor)), PDF_NAME(FontFile3));
      EXPECT_EQ(embedded, sample == "crazyones-pdfa.pdf");
    }
    EXPECT_EQ(standard, 1);
    pdf_drop_document(ctx, doc);
    std::string messages;
    second_reader::popplerText(copy, 1, &messages);
    EXPECT_EQ(messages, "");
  }
}

// The number of attribute `key` of the element of pdftotext's -bbox output
// that starts at `at`.
double bboxNumber(const std::string& out, size_t at, const std::string& key) {
  const size_t k = out.find(key + "=\"", at);
  return k == std::string::npos ? 0.0 : std::stod(out.substr(k + key.size() + 2));
}

// The words poppler finds on page 1 and their boxes (points), in reading order.
struct ReadWord {
  std::string text;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
std::vector<ReadWord> popplerWords(const std::filesystem::path& file) {
  const auto out = second_reader::run({"pdftotext", "-f", "1", "-l", "1", "-bbox", file.string(), "-"}).out;
  std::vector<ReadWord> words;
  for (size_t at = out.find("<word "); at != std::string::npos; at = out.find("<word ", at + 1)) {
    const size_t open = out.find('>', at), close = out.find("</word>", at);
    if (open == std::string::npos || close == std::string::npos) break;
    words.push_back({out.substr(open + 1, close - open - 1), bboxNumber(out, at, "xMin"), bboxNumber(out, at, "yMin"),
                     bboxNumber(out, at, "xMax"), bboxNumber(out, at, "yMax")});
  }
  return words;
}

// The lines poppler finds on page 1, their edges in points.
struct ReadLine {
  double left = 0, right = 0, top = 0;
};
std::vector<ReadLine> popplerLines(const std::filesystem::path& file) {
  const auto out = second_reader::run({"pdftotext", "-f", "1", "-l", "1", "-bbox-layout", file.string(), "-"}).out;
  std::vector<ReadLine> lines;
  for (size_t at = out.find("<line "); at != std::string::npos; at = out.find("<line ", at + 1)) {
    lines.push_back({bboxNumber(out, at, "xMin"), bboxNumber(out, at, "xMax"), bboxNumber(out, at, "yMin")});
  }
  return lines;
}

// A block keeps the way the page paints its text: an OCR layer drawn
// invisibly over a scan (or only as a clip) stays invisible and searchable,
// with its words over the scan's at their horizontal scaling; outlined
// text keeps its outline's colour.
TEST_F(Paragraph, EditedBlocksKeepTheirRenderMode) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  struct Row {
    const char* paint;  // before the text object
    bool visible;
    bool outlined;
  };
  for (const Row& row : {Row{"3 Tr", false, false}, Row{"7 Tr", false, false}, Row{"3 Tr 50 Tz", false, false},
                         Row{"60 Tz 0 g", true, false}, Row{"1 Tr 1 0 0 RG 0 0 1 rg", true, true}}) {
    SCOPED_TRACE(row.paint);
    // A grey "scan" under the text.
    const TestPage scan{.content = std::string("0.8 g 60 600 400 150 re f BT /F1 24 Tf ") + row.paint +
                                   " 72 700 Td (Invoice 1234 paid) Tj ET",
                        .resources = kHelveticaResources};
    const auto original = temp_ / "scan-original.pdf", file = temp_ / "scan.pdf";
    writeTestPdf(original, {scan});
    std::filesystem::copy_file(original, file, std::filesystem::copy_options::overwrite_existing);
    reopen(file);
    Mirror mirror = loaded();
    ASSERT_EQ(mirror.text(), u"Invoice 1234 paid");
    para("/StartEdit");
    edit(mirror, {{"name", "REPLACE"}, {"start", 8}, {"end", 12}, {"codes", codesOf(u"4321")}});
    para("/EndEdit");
    // Frames paint the edited block as the page does.
    const FramePtr frame = currentFrame();
    ASSERT_TRUE(frame);
    const Json& rect = mirror.rect;
    const int inked = pixels(frame, rect[0].get<double>(), rect[1].get<double>(), rect[2].get<double>(),
                             rect[3].get<double>(), [](uint8_t b, uint8_t g, uint8_t r) { return b + g + r < 384; });
    if (row.visible) EXPECT_GT(inked, 0);
    else EXPECT_EQ(inked, 0);
    EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);

    std::string messages;
    EXPECT_NE(second_reader::popplerText(file, 1, &messages).find("Invoice 4321 paid"), std::string::npos);
    EXPECT_EQ(messages, "");
    // Each word where the page had it, at its size and width, on one line
    // (digits are all as wide in Helvetica).
    const std::vector<ReadWord> was = popplerWords(original), is = popplerWords(file);
    ASSERT_EQ(is.size(), was.size());
    for (size_t i = 0; i < is.size(); ++i) {
      SCOPED_TRACE(is[i].text);
      EXPECT_NEAR(is[i].x0, was[i].x0, 0.5);
      EXPECT_NEAR(is[i].x1, was[i].x1, 0.5);
      EXPECT_NEAR(is[i].y0, was[i].y0, 0.5);
      EXPECT_NEAR(is[i].y1, was[i].y1, 0.5);
    }
    const second_reader::Picture before = second_reader::popplerPicture(original, 1);
    const second_reader::Picture after = second_reader::popplerPicture(file, 1);
    if (!row.visible) {
      EXPECT_TRUE(second_reader::differingBounds(before, after).none());
      continue;
    }
    if (!row.outlined) continue;
    // Outlined in red, not filled in blue.
    const std::vector<double> ink = after.meanInkIn(72, 60, 400, 100);
    EXPECT_GT(ink[0], 150) << ink[0] << " " << ink[1] << " " << ink[2];
    EXPECT_LT(ink[2], 100);
  }
}

// A Type 3 font without resources of its own (object 5) whose glyphs a, b
// and c are blocks and bars, unlike any face's letters, and the form its
// glyph a draws when `borrowed` (object 10, /Sq), from the resources of the
// page or form that names the font; objects 5 to 10 of a one-page file.
void addBlockGlyphFont(TestPdfOptions& options, bool borrowed) {
  std::string widths;
  for (int code = 32; code <= 99; ++code)
    widths += code == 32 ? "250 " : code < 97 ? "0 " : code == 98 ? "550 " : "500 ";
  options.extraObjects.push_back(
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 550 700] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /a 6 0 R /b 7 0 R /c 8 0 R /space 9 0 R >> "
      "/Encoding << /Type /Encoding /Differences [32 /space 97 /a /b /c] >> /FirstChar 32 /LastChar 99 "
      "/Widths [" +
      widths + "] >>");
  const std::string square = "20 0 410 500 re f";
  for (const std::string proc :
       {"500 0 0 0 450 500 d1 " + (borrowed ? std::string("/Sq Do") : square),
        std::string("550 0 0 0 500 700 d1 40 0 60 700 re f 40 0 420 300 re f"),
        std::string("500 0 0 0 450 500 d1 20 0 420 80 re f 20 0 60 500 re f 20 420 420 80 re f"),
        std::string("250 0 0 0 0 0 d1")}) {
    options.extraObjects.push_back("<< /Length " + std::to_string(proc.size()) + " >>\nstream\n" + proc +
                                   "\nendstream");
  }
  options.extraObjects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 500 500] /Length " +
                                 std::to_string(square.size()) + " >>\nstream\n" + square + "\nendstream");
}

// A Type 3 font draws its glyphs with procedures of the page's own and
// maps no characters: letters typed into its block that it lacks come from
// a real face, advancing by that face's widths, and the letters the page
// drew keep their own glyphs, written with the document's font, also when
// a glyph draws from the resources of the page that names the font.
TEST_F(Paragraph, TypedLettersInAType3BlockComeFromARealFace) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  for (const bool borrowed : {false, true}) {
    SCOPED_TRACE(borrowed ? "a glyph drawn from the page's resources" : "glyphs of their own");
    TestPage page{.content = "BT /T3 24 Tf 72 700 Td (abc cab bac) Tj ET",
                  .resources = borrowed ? "<< /Font << /T3 5 0 R >> /XObject << /Sq 10 0 R >> >>"
                                        : "<< /Font << /T3 5 0 R >> >>"};
    TestPdfOptions options;
    addBlockGlyphFont(options, borrowed);
    const auto original = temp_ / "type3-original.pdf", file = temp_ / "type3.pdf";
    writeTestPdf(original, {page}, options);
    const std::vector<ReadWord> was = popplerWords(original);
    ASSERT_FALSE(was.empty());
    const ReadWord first = was[0];
    const int inkBefore =
        second_reader::popplerPicture(original, 1).inkIn(first.x0, first.y0, first.x1, first.y1);

    struct Row {
      const char* name;
      int start, end;  // the characters replaced
      std::u16string typed;
      std::string expected;
      bool firstWordKept;
    };
    for (const Row& row : {Row{"letters the font lacks", 4, 4, u"Deed ", "abc Deed cab bac", true},
                           Row{"letters the page drew", 4, 4, u"cab ", "abc cab cab bac", true},
                           Row{"the block retyped", 0, 11, u"Quixotic zebras", "Quixotic zebras", false}}) {
      SCOPED_TRACE(row.name);
      std::filesystem::copy_file(original, file, std::filesystem::copy_options::overwrite_existing);
      reopen(file);
      Mirror mirror = loaded();
      ASSERT_EQ(mirror.text(), u"abc cab bac");
      para("/StartEdit");
      edit(mirror,
           {{"name", "REPLACE"}, {"start", row.start}, {"end", row.end}, {"codes", codesOf(row.typed)}});
      para("/EndEdit");
      EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"],
                true);

      // Poppler reads the text in order, and its pieces (a word splits where
      // its font changes) each clear of the one before it on its line and as
      // wide as their letters: none piled on another.
      EXPECT_EQ(collapsedSpaces(second_reader::popplerText(file, 1)), row.expected);
      const std::vector<ReadWord> words = popplerWords(file);
      for (size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(words[i].text);
        EXPECT_GE(words[i].x1 - words[i].x0, 0.3 * 24 * words[i].text.size());
        if (i > 0 && std::abs(words[i].y0 - words[i - 1].y0) < 1)
          EXPECT_GE(words[i].x0, words[i - 1].x1 - 0.5);
      }
      // The word left as it was is drawn in the font's own glyphs, solid
      // blocks that another face's letters would not ink as much.
      if (row.firstWordKept) {
        const int ink = second_reader::popplerPicture(file, 1).inkIn(first.x0, first.y0, first.x1, first.y1);
        EXPECT_NEAR(ink, inkBefore, inkBefore * 0.02);
      }
      expectReadersAgree(file, {}, row.expected, {});
    }
  }
}

// Another block of the page rewritten, the lines of a Type 3 font left as
// they were keep drawing their glyphs in other readers, also where a glyph
// draws from the resources of the page or form that names the font. What
// the glyphs do not draw from stays no part of the font: an image then
// taken off the page is gone from a file written anew.
TEST_F(Paragraph, Type3LinesBesideAnEditedBlockKeepTheirGlyphs) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  const std::string line = "BT /T3 24 Tf 72 600 Td (aaa) Tj ET";
  const std::string plain =
      "BT /F1 24 Tf 72 720 Td (Plain words here) Tj ET q 40 0 0 40 400 300 cm /Im Do Q ";
  const std::string fonts =
      "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> /T3 5 0 R >>";
  struct Row {
    const char* name;
    TestPage page;
    std::string form;  // object 12, when the page draws one
  };
  for (const Row& row :
       {Row{"on the page",
            {.content = plain + line,
            .resources = "<< " + fonts + " /XObject << /Sq 10 0 R /Im 11 0 R >> >>"}},
        // Some readers look for a glyph's resources in the page's, whoever
        // names the font: the page names the glyph's form too.
        Row{"in a form",
            {.content = plain + "/Fm Do",
            .resources = "<< " + fonts + " /XObject << /Fm 12 0 R /Sq 10 0 R /Im 11 0 R >> >>"},
            "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /T3 5 0 R >> "
            "/XObject << /Sq 10 0 R >> >> /Length " +
                std::to_string(line.size()) + " >>\nstream\n" + line + "\nendstream"}}) {
    SCOPED_TRACE(row.name);
    TestPdfOptions options;
    addBlockGlyphFont(options, true);
    options.extraObjects.push_back(
        "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/SecretMarker true /Length 3 >>\nstream\n" +
        std::string("\xff\0\0", 3) + "\nendstream");
    if (!row.form.empty()) options.extraObjects.push_back(row.form);
    const auto original = temp_ / "type3-lines.pdf", file = temp_ / "type3-lines-edited.pdf";
    writeTestPdf(original, {row.page}, options);
    std::filesystem::copy_file(original, file, std::filesystem::copy_options::overwrite_existing);
    // The three squares of the line, 12 points high from y 600.
    const second_reader::Bounds squares{70, 792 - 614, 110, 792 - 598};
    const auto inkOf = [&](const second_reader::Picture& picture) {
      return picture.inkIn(squares.left, squares.top, squares.right, squares.bottom);
    };
    const int poppler = inkOf(second_reader::popplerPicture(original, 1));
    const int ghostscript = inkOf(second_reader::ghostscriptPicture(original, 1));
    ASSERT_GT(poppler, 150);
    ASSERT_GT(ghostscript, 150);

    Mirror mirror = reopenAtBlock(file, u"Plain");
    para("/StartEdit");
    edit(mirror, {{"name", "REPLACE"}, {"start", 0}, {"end", 5}, {"codes", codesOf(u"Other")}});
    para("/EndEdit");
    ASSERT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);

    expectReadersAgree(file, {}, "Other words here", {});
    EXPECT_NEAR(inkOf(second_reader::popplerPicture(file, 1)), poppler, poppler * 0.02);
    EXPECT_NEAR(inkOf(second_reader::ghostscriptPicture(file, 1)), ghostscript, ghostscript * 0.02);

    // The image deleted, a new password has the file written anew.
    Json image;
    const Json records = request({{"_name", "/Load"}})["data"];
    for (const Json& record : records) {
      if (record["type"] == "Image") image = record;
    }
    ASSERT_FALSE(image.is_null());
    ASSERT_EQ(request({{"_name", "/Delete"}, {"_activeType", "Image"}, {"id", image["id"]}})["_success"],
              true);
    ASSERT_EQ(connection_->waitForReply(
                  connection_->post({{"_name", "/Document.SetPassword"}, {"password", "pw"}}))["_success"],
              true);
    ASSERT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);
    EXPECT_EQ(second_reader::qpdfProblems(file.string(), "pw"), "");
    const auto plainCopy = temp_ / "type3-lines-decrypted.pdf";
    const auto decrypted =
        second_reader::run({"qpdf", "--password=pw", "--decrypt", "--qdf", "--object-streams=disable",
                            file.string(), plainCopy.string()});
    ASSERT_EQ(decrypted.exitCode, 0) << decrypted.err;
    EXPECT_EQ(fileBytes(plainCopy).find("SecretMarker"), std::string::npos);
    EXPECT_NEAR(inkOf(second_reader::popplerPicture(file, 1, 72, nullptr, "pw")), poppler, poppler * 0.02);
    EXPECT_NEAR(inkOf(second_reader::ghostscriptPicture(file, 1, 72, nullptr, "pw")), ghostscript,
                ghostscript * 0.02);
  }
}

// The letters of the Arabic script in a text, in the order given.
std::string arabicLetters(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i + 1 < utf8.size(); ++i) {
    const unsigned char a = utf8[i], b = utf8[i + 1];
    if ((a == 0xd8 || a == 0xd9) && (b & 0xc0) == 0x80) out += utf8.substr(i, 2), ++i;
  }
  return out;
}

// The faces the engine offers once the system's faces of `families` are
// looked up (the standard faces always).
std::vector<std::string> availableFaces(const std::vector<std::string>& families) {
  startEngine();
  HostConnection processor;
  EXPECT_TRUE(processor.open(1, "{}"));
  processor.waitForReply(processor.post({{"_name", "/InitAvailableFaces"}, {"families", families}}));
  std::vector<std::string> names;
  const Json faces = processor.waitForReply(processor.post({{"_name", "/LoadAvailableFaces"}}))["faces"];
  for (const Json& f : faces) names.push_back(f["name"]);
  processor.waitForReply(processor.post({{"_name", "/Close"}}));
  processor.close();
  runUntil([&] { return processor.closedCalls() > 0; });
  return names;
}

// Each kind of font program, embedded as its own kind and cut down to the
// glyphs used, draws in another reader the glyphs the engine showed before
// the save: a wrong code or glyph index shows as other letters or none.
TEST_F(Paragraph, WrittenFacesDrawTheSameGlyphsInOtherReaders) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  // Bare CFF (the standard faces), TrueType, OpenType CFF keyed by names,
  // a CID-keyed face of a collection.
  const std::vector<std::string> wanted = {"Helvetica", "Times-Bold", "DejaVu Sans", "Nimbus Roman", "Noto Sans CJK SC"};
  const std::vector<std::string> faces = availableFaces({"DejaVu Sans", "Nimbus Roman", "Noto Sans CJK SC"});
  open(file_);
  std::vector<std::pair<std::string, Json>> blocks;
  double y = 150;
  for (const std::string& face : wanted) {
    if (std::find(faces.begin(), faces.end(), face) == faces.end()) continue;
    const Json inserted = insertBlock(face, 24, u"Quixotic zebras", 100, y, 700);
    ASSERT_EQ(inserted["_success"], true) << inserted;
    blocks.emplace_back(face, inserted["data"]["props"]["rect"]);
    y += 70;
  }
  ASSERT_GE(blocks.size(), 2u);
  const FramePtr frame = currentFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);
  // Poppler at 96 dots an inch draws a page unit to a pixel, as the frame does.
  const second_reader::Picture written = second_reader::popplerPicture(file_, 1, 96);
  ASSERT_FALSE(written.empty());
  auto dark = [](uint8_t a, uint8_t b, uint8_t c) { return a + b + c < 384; };
  for (const auto& [face, rect] : blocks) {
    SCOPED_TRACE(face);
    const double l = rect[0].get<double>(), t = rect[1].get<double>(), r = rect[2].get<double>(), b = rect[3].get<double>();
    const int shown = pixels(frame, l, t, r, b, dark);
    int drawn = 0;
    for (int py = static_cast<int>(t - 3); py < static_cast<int>(b - 3) && py < written.height; ++py) {
      for (int px = static_cast<int>(l - 5); px < static_cast<int>(r - 5) && px < written.width; ++px) {
        const uint8_t* p = written.pixel(px, py);
        drawn += dark(p[0], p[1], p[2]) ? 1 : 0;
      }
    }
    EXPECT_GT(shown, 200);
    EXPECT_NEAR(drawn, shown, shown * 0.2) << drawn << " dark pixels drawn by poppler, " << shown << " shown";
  }
  expectReadersAgree(file_, {}, "Quixotic zebras", {});
}

// A CID-keyed face of a collection is written cut down to the glyphs used,
// not with every glyph of the face kept at its index: a few characters of a
// Chinese face cost a few kilobytes, and other readers still draw them.
TEST_F(Paragraph, CidKeyedFacesAreWrittenSmall) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  const std::string face = "Noto Sans CJK SC";
  const std::vector<std::string> faces = availableFaces({face});
  if (std::find(faces.begin(), faces.end(), face) == faces.end()) GTEST_SKIP() << "no " << face;
  const auto before = std::filesystem::file_size(file_);
  open(file_);
  const Json inserted = insertBlock(face, 24, u"中文字体 Abxy", 100, 300, 700);
  ASSERT_EQ(inserted["_success"], true) << inserted;
  EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);
  EXPECT_LT(std::filesystem::file_size(file_), before + 12000);
  const second_reader::Picture drawn = second_reader::popplerPicture(file_, 1, 72);
  const Json& rect = inserted["data"]["props"]["rect"];
  // Page units are 4/3 of a point.
  EXPECT_GT(drawn.inkIn(rect[0].get<double>() * 0.75, rect[1].get<double>() * 0.75, rect[2].get<double>() * 0.75,
                        rect[3].get<double>() * 0.75), 200);
  expectReadersAgree(file_, {}, "中文字体 Abxy", {});
}

// Letters typed into a block whose font is a subset without them come from
// the system's face of the same family, not from another typeface.
TEST_F(Paragraph, LettersASubsetLacksComeFromItsFamily) {
  const std::string face = "DejaVu Sans";
  std::vector<std::string> faces = availableFaces({face});
  if (std::find(faces.begin(), faces.end(), face) == faces.end()) GTEST_SKIP() << "no " << face;
  open(file_);
  const Json inserted = insertBlock(face, 20, u"abc", 100, 300, 600);
  ASSERT_EQ(inserted["_success"], true) << inserted;
  EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);

  // Reopened with no system face of the family on offer, the block's font
  // is the file's subset, which holds "abc" alone.
  availableFaces({});
  reopen(file_);
  for (const Json& record : texts_) {
    if (std::abs(record["rect"][1].get<double>() - 300) < 8) blockId_ = record["id"];
  }
  Mirror mirror = loaded();
  ASSERT_EQ(mirror.text(), u"abc");
  para("/StartEdit");
  edit(mirror, {{"name", "INSERT"}, {"start", 3}, {"codes", codesOf(u" xyz")}});
  para("/EndEdit");
  EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);
  availableFaces({face});

  fz_context* ctx = threadContext();
  pdf_document* doc = pdf_open_document(ctx, file_.c_str());
  pdf_obj* fonts = pdf_dict_getp(ctx, pdf_lookup_page_obj(ctx, doc, 0), "Resources/Font");
  std::vector<std::string> written;
  for (int i = 0; i < pdf_dict_len(ctx, fonts); ++i) {
    const std::string name = pdf_to_name(ctx, pdf_dict_get_key(ctx, fonts, i));
    if (name.rfind("FVF", 0) == 0) {
      written.push_back(pdf_to_name(ctx, pdf_dict_get(ctx, pdf_dict_get_val(ctx, fonts, i), PDF_NAME(BaseFont))));
    }
  }
  pdf_drop_document(ctx, doc);
  ASSERT_FALSE(written.empty());
  for (const std::string& name : written) EXPECT_NE(name.find(face), std::string::npos) << name;
  expectReadersAgree(file_, {}, "abc xyz", {});
}

// Right-to-left text keeps its letters and their order through an edit,
// whether it was the page's or typed into a block of a Latin face.
TEST_F(Paragraph, RightToLeftTextKeepsItsLettersAndOrder) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  if (!std::filesystem::exists(kSamples / "habibi.pdf")) GTEST_SKIP() << "no sample PDFs";
  const auto copy = temp_ / "habibi.pdf";
  Json rect;
  Mirror mirror = openSampleBlock("habibi.pdf", copy, 0, u"\u062d", rect);
  ASSERT_FALSE(rect.is_null());
  const std::string word = arabicLetters(utf8Of(mirror.text()));
  para("/StartEdit");
  edit(mirror, {{"name", "INSERT"}, {"start", mirror.codes.size()}, {"codes", codesOf(u"x")}});
  para("/EndEdit");
  // Arabic typed into a block set in Helvetica, which has no Arabic.
  const std::u16string typed = u"\u0645\u0631\u062d\u0628\u0627 \u0628\u0643\u0645";
  const Json inserted = request({{"_name", "/Insert"}, {"_activeType", "Text"},
                                 {"props", {{"type", "Text"}, {"rect", {100, 400, 500, 400}}, {"codes", codesOf(typed)},
                                            {"beginningStyle", 0}, {"alignment", "left"}}}});
  ASSERT_EQ(inserted["_success"], true) << inserted;
  EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);

  EXPECT_EQ(second_reader::qpdfProblems(copy), "");
  std::string messages;
  const std::string poppler = second_reader::popplerText(copy, 1, &messages);
  EXPECT_EQ(messages, "");
  EXPECT_NE(poppler.find("x"), std::string::npos) << poppler;
  // The block's word and the typed words read in their order.
  const std::string letters = arabicLetters(poppler);
  EXPECT_NE(letters.find(word), std::string::npos) << poppler;
  EXPECT_NE(letters.find(arabicLetters(utf8Of(typed))), std::string::npos) << poppler;
  second_reader::ghostscriptText(copy, 1, &messages);
  EXPECT_EQ(messages, "");
}

// A line that mixes directions draws its Arabic one blank after the Latin
// before it, and ends where the widths the application places its caret
// by end: joined letters are measured as drawn, not one by one.
TEST_F(Paragraph, MixedDirectionLinesAreDrawnAsMeasured) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  open(file_);
  const std::u16string text = u"中文字体 Ab مرحبا بكم xy";
  const Json inserted = insertBlock("Helvetica", 20, text, {100, 400, 700, 400});
  ASSERT_EQ(inserted["_success"], true) << inserted;
  blockId_ = inserted["data"]["props"]["id"];
  const Mirror mirror = loaded();
  ASSERT_EQ(mirror.text(), text);
  ASSERT_EQ(mirror.lines.size(), 1u) << mirror.lines;
  EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);

  const std::vector<ReadWord> words = popplerWords(file_);
  const auto named = [&](const std::string& word) {
    return std::find_if(words.begin(), words.end(), [&](const ReadWord& w) { return w.text == word; }) - words.begin();
  };
  const size_t ab = named("Ab"), xy = named("xy");
  ASSERT_LT(ab + 1, xy) << words.size();
  ASSERT_LT(xy, words.size());
  const double blank = 0.278 * 20;  // Helvetica's space
  EXPECT_NEAR(words[ab + 1].x0 - words[ab].x1, blank, 1.5);
  EXPECT_NEAR(words[xy].x0 - words[xy - 1].x1, blank, 1.5);
  double right = mirror.rect[0].get<double>() + mirror.lines[0]["left"].get<double>();
  for (double advance : mirror.advances) right += advance;
  EXPECT_NEAR(drawnX(right), words[xy].x1, 1.5);
}

TEST_F(Paragraph, BlocksInANotoFaceKeepGreekAndCjkThroughASave) {
  startEngine();
  const std::string face = "Noto Sans CJK SC";
  const std::vector<std::string> faces = availableFaces({face});
  if (std::find(faces.begin(), faces.end(), face) == faces.end()) GTEST_SKIP() << "no " << face;

  open(file_);
  const std::u16string text = u"Αλφα βητα 中文字 mixed";
  const Json inserted = insertBlock(face, 14, text, {100, 300, 400, 300});
  ASSERT_EQ(inserted["_success"], true) << inserted;
  EXPECT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);
  EXPECT_EQ(muPdfBlockText(file_, inserted["data"]["props"]["rect"]), text);
  // A face of a font collection, written as a subset of that one face.
  expectReadersAgree(file_, {}, utf8Of(text), {});

  for (const std::string query : {"中文字", "Αλφα"}) {
    reopen(file_);
    EXPECT_FALSE(findResults(query).empty()) << query;
  }
  // Read back, the block is in its face again.
  bool seen = false;
  for (const Json& record : texts_) {
    if (std::abs(record["rect"][0].get<double>() - 100) > 2 || std::abs(record["rect"][1].get<double>() - 300) > 8) continue;
    blockId_ = record["id"];
    const Mirror mirror = loaded();
    EXPECT_EQ(mirror.text(), text);
    EXPECT_EQ(style(mirror.styles[0])["style"]["faceName"], face);
    seen = true;
  }
  EXPECT_TRUE(seen) << texts_;
}

// Courier: every character 0.6 em wide, so that tests place lines exactly.
const std::string kCourierResources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> >>";
// A Chinese face the reader supplies; four of its Han glyphs read as four
// characters through the map in the file's first extra object.
const std::string kChineseResources =
    "<< /Font << /F1 << /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /Identity-H /ToUnicode 5 0 R "
    "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light "
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >> /DW 1000 "
    "/FontDescriptor << /Type /FontDescriptor /FontName /STSong-Light /Flags 4 /FontBBox [0 -120 1000 880] "
    "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >> >>] >> >> >>";
std::string chineseToUnicode() {
  const std::string map =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def "
      "1 begincodespacerange <0000> <FFFF> endcodespacerange 4 beginbfchar <0BB8> <5185> <0BB9> <5BB9> "
      "<0BBA> <8FD9> <0BBB> <662F> endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
  return "<< /Length " + std::to_string(map.size()) + " >>\nstream\n" + map + "\nendstream";
}

TEST_F(Paragraph, PageLinesJoinIntoOneTextAsTheyRead) {
  struct Case {
    const char* name;
    std::string resources, content;
    std::u16string text;
  };
  const std::vector<Case> cases = {
      {"lines of words", kHelveticaResources, "BT /F1 12 Tf 72 720 Td (Lorem ipsum dolor) Tj 0 -14 Td (sit amet) Tj ET",
       u"Lorem ipsum dolor sit amet"},
      {"a word hyphenated at the line end", kHelveticaResources,
       "BT /F1 12 Tf 72 720 Td (Lorem ipsum dolor sit adip-) Tj 0 -14 Td (iscing elit) Tj ET",
       u"Lorem ipsum dolor sit adipiscing elit"},
      {"a compound broken at its hyphen", kHelveticaResources,
       "BT /F1 12 Tf 72 720 Td (Lorem ipsum dolor sit Jean-) Tj 0 -14 Td (Paul elit) Tj ET",
       u"Lorem ipsum dolor sit Jean-Paul elit"},
      {"Chinese", kChineseResources, "BT /F1 12 Tf 72 720 Td <0BB80BB90BB80BB9> Tj 0 -14 Td <0BBA0BBB> Tj ET",
       u"\u5185\u5bb9\u5185\u5bb9\u8fd9\u662f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = temp_ / "joined.pdf";
    writeTestPdf(file, {TestPage{.content = c.content, .resources = c.resources}}, {.extraObjects = {chineseToUnicode()}});
    reopen(file);
    ASSERT_EQ(texts_.size(), 1u) << texts_;
    Mirror mirror = loaded();
    EXPECT_EQ(mirror.text(), c.text);
    // Written back after an edit, other readers read the text as joined.
    const auto saved = insertAndSaveAs(mirror, 0, u"X", "joined-saved.pdf");
    EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
    if (c.resources == kHelveticaResources) {
      std::string read = second_reader::popplerText(saved.string(), 1);
      std::replace(read.begin(), read.end(), '\n', ' ');
      const std::u16string& t = c.text;
      EXPECT_NE(read.find("X" + std::string(t.begin(), t.end())), std::string::npos) << read;
    }
  }
}

// Joined at its hyphen, "adipiscing" no longer fits the first line; until
// the block is edited its lines are those the page draws, so that a click
// finds the characters where they stand.
TEST_F(Paragraph, ABlockKeepsThePagesLinesUntilItIsEdited) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  const auto file = openHyphenatedPage();
  ASSERT_EQ(texts_.size(), 1u) << texts_;
  const auto starts = [](const Mirror& mirror) {
    std::vector<int> found;
    for (const Json& line : mirror.lines) found.push_back(line["start"]);
    return found;
  };
  Mirror mirror = loaded();
  ASSERT_EQ(mirror.text(), u"Lorem ipsum dolor sit adipiscing elit");
  EXPECT_EQ(starts(mirror), (std::vector<int>{0, 26})) << mirror.lines;
  // The second line starts at the block's left edge.
  ASSERT_EQ(mirror.lines.size(), 2u);
  EXPECT_NEAR(mirror.lines[1]["left"].get<double>(), 0, 0.01);

  // Typed after the last word, the letter ends the text; the block then
  // takes lines of its own, and undone it is the page's again.
  para("/StartEdit");
  edit(mirror, {{"name", "INSERT"}, {"start", 37}, {"codes", codesOf(u"X")}});
  mirror.expectWellFormed();
  EXPECT_EQ(starts(mirror), (std::vector<int>{0, 22})) << mirror.lines;
  EXPECT_EQ(loaded().lines, mirror.lines) << "a fresh load gives the edited block's lines";
  EXPECT_EQ(para("/Undo")["_success"], true);
  EXPECT_EQ(starts(loaded()), (std::vector<int>{0, 26}));
  EXPECT_EQ(para("/Redo")["_success"], true);
  para("/EndEdit");
  const auto saved = temp_ / "hyphenated-saved.pdf";
  const Json reply = connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}, {"url", saved.string()}}));
  ASSERT_EQ(reply["_success"], true) << reply;
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  std::string read = second_reader::popplerText(saved.string(), 1);
  std::replace(read.begin(), read.end(), '\n', ' ');
  EXPECT_NE(read.find("adipiscing elitX"), std::string::npos) << read;
}

TEST_F(Paragraph, ALatexParagraphJoinsAtItsHyphenAndReadsAsJustified) {
  // A LaTeX paragraph, justified, with "taki-" ending a line.
  if (!std::filesystem::exists(kSamples / "minimal-document.pdf")) GTEST_SKIP() << "no sample PDFs";
  reopen(kSamples / "minimal-document.pdf");
  const std::u16string text = loaded().text();
  EXPECT_NE(text.find(u"sea takimata sanctus"), std::u16string::npos);
  EXPECT_EQ(text.find(u"taki-"), std::u16string::npos);
  EXPECT_EQ(texts_[0]["textMetrics"]["align"], "justify");
}

TEST_F(Paragraph, AHeadingAndTheLineUnderItAreSeparateBlocks) {
  const auto file = temp_ / "heading.pdf";
  writeTestPdf(file, {TestPage{.content = "BT /F1 24 Tf 72 720 Td (Header) Tj 0 -18 Td /F1 12 Tf (Foo: bar) Tj ET",
                               .resources = kHelveticaResources}});
  reopen(file);
  ASSERT_EQ(texts_.size(), 2u) << texts_;
  EXPECT_NEAR(texts_[0]["textMetrics"]["fontSize"].get<double>(), 24, 0.01);
  EXPECT_NEAR(texts_[1]["textMetrics"]["fontSize"].get<double>(), 12, 0.01);
  EXPECT_EQ(loaded().text(), u"Header");
  blockId_ = texts_[1]["id"];
  EXPECT_EQ(loaded().text(), u"Foo: bar");
}

// Text typed at the end of a one-line block widens the block up to the
// page's margin or the content beside it before it wraps, so that it does
// not run over the lines under it; a paragraph keeps its width.
TEST_F(Paragraph, OneLineBlocksWidenWithTypedTextBeforeTheyWrap) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  const auto file = temp_ / "one-line.pdf";
  writeTestPdf(file, {TestPage{.content = "BT /F1 24 Tf 72 720 Td (Header) Tj ET "
                                          "BT /F1 12 Tf 72 690 Td (Body text that runs on for a while) Tj "
                                          "0 -14 Td (and on to the line after it) Tj ET "
                                          "BT /F1 12 Tf 72 600 Td (Capital) Tj 228 0 Td (Paris) Tj ET",
                               .resources = kHelveticaResources}});
  reopen(file);
  std::map<std::u16string, std::pair<int64_t, Json>> blocks;  // by text: id and rect
  for (const Json& record : texts_) {
    blockId_ = record["id"];
    blocks[loaded().text()] = {record["id"], record["rect"]};
  }
  ASSERT_EQ(blocks.size(), 4u) << texts_;
  const double marginRight = 540 * kUnitsPerPoint + 5;  // the left margin's mirror
  const double parisLeft = blocks.at(u"Paris").second[0];
  struct Case {
    const char* name;
    std::u16string block, typed;
    double maxRight;  // page space; 0: the block keeps its right edge
    bool wraps;
  };
  const std::u16string longText(
      u" with so many words typed after it that no line of the page could hold them all");
  for (const Case& c : {Case{"heading, short", u"Header", u" and a few words more", marginRight, false},
                        Case{"heading, past the margin", u"Header", longText, marginRight, true},
                        Case{"table cell", u"Capital", u" is the city of France where the river runs",
                             parisLeft - 6 * kUnitsPerPoint, true},
                        Case{"paragraph", u"Body text that runs on for a while and on to the line after it",
                             u" again", 0, true}}) {
    SCOPED_TRACE(c.name);
    reopen(file);
    blockId_ = blocks.at(c.block).first;
    Mirror mirror = loaded();
    const Json start = mirror.rect;
    const int end = static_cast<int>(c.block.size());
    para("/StartEdit");
    edit(mirror, {{"name", "INSERT"}, {"start", end}, {"codes", codesOf(c.typed)}});
    mirror.expectWellFormed();
    EXPECT_EQ(mirror.lines.size() > 1, c.wraps) << mirror.lines;
    EXPECT_EQ(mirror.rect[0], start[0]);
    EXPECT_EQ(mirror.rect[1], start[1]);
    if (c.maxRight == 0) {
      EXPECT_EQ(mirror.rect[2], start[2]);
    } else {
      EXPECT_GT(mirror.rect[2].get<double>(), start[2].get<double>());
      EXPECT_LE(mirror.rect[2].get<double>(), c.maxRight + 0.01);
      // Wrapped, the block takes all the room there is.
      if (c.wraps)
        EXPECT_NEAR(mirror.rect[2].get<double>(), c.maxRight, 0.01);
      else
        EXPECT_EQ(mirror.rect[3], start[3]);
    }
    // Deleting what was typed gives back the block as the session found it.
    edit(mirror, {{"name", "DELETE"}, {"start", end}, {"end", end + static_cast<int>(c.typed.size())}});
    EXPECT_EQ(mirror.rect, start);
    EXPECT_EQ(para("/EndEdit")["generatedNewUndo"], false);
  }

  // A typesetter's heading, its letters kerned tighter than their advances,
  // stands on one line too.
  {
    Json rect;
    Mirror heading = openSampleBlock("pdflatex-outline.pdf", temp_ / "outline.pdf", 8, u"Contents", rect);
    ASSERT_EQ(heading.text(), u"Contents");
    rect = heading.rect;
    para("/StartEdit");
    edit(heading, {{"name", "INSERT"}, {"start", 8}, {"codes", codesOf(u" of the book")}});
    EXPECT_EQ(heading.lines.size(), 1u) << heading.lines;
    EXPECT_GT(heading.rect[2].get<double>(), rect[2].get<double>());
    EXPECT_EQ(heading.rect[3], rect[3]);
    edit(heading, {{"name", "DELETE"}, {"start", 8}, {"end", 20}});
    EXPECT_EQ(heading.rect, rect);
    EXPECT_EQ(para("/EndEdit")["generatedNewUndo"], false);
  }

  // Resized between edits, the block keeps the width it was given.
  reopen(file);
  blockId_ = blocks.at(u"Header").first;
  Mirror mirror = loaded();
  const Json start = mirror.rect;
  para("/StartEdit");
  edit(mirror, {{"name", "INSERT"}, {"start", 6}, {"codes", codesOf(u" and a few words more")}});
  para("/StartResize");
  const Json resized = {start[0], start[1], start[2].get<double>() + 20, start[3]};
  ASSERT_EQ(para("/Update", {{"props", {{"rect", resized}}}})["_success"], true);
  para("/EndResize");
  edit(mirror, {{"name", "INSERT"}, {"start", 27}, {"codes", codesOf(u"!")}});
  EXPECT_NEAR(mirror.rect[2].get<double>(), resized[2].get<double>(), 0.01);
  EXPECT_GT(mirror.lines.size(), 1u);
  para("/EndEdit");

  // Widened, undone and redone, the heading is saved on its own line.
  reopen(file);
  blockId_ = blocks.at(u"Header").first;
  mirror = loaded();
  para("/StartEdit");
  edit(mirror, {{"name", "INSERT"}, {"start", 6}, {"codes", codesOf(u" and a few words more")}});
  EXPECT_EQ(para("/EndEdit")["generatedNewUndo"], true);
  EXPECT_EQ(para("/Undo")["data"]["props"]["rect"], start);
  const Json redone = para("/Redo");
  EXPECT_GT(redone["data"]["props"]["rect"][2].get<double>(), start[2].get<double>());
  const auto saved = temp_ / "one-line-saved.pdf";
  ASSERT_EQ(connection_->waitForReply(
                connection_->post({{"_name", "/Document.Save"}, {"url", saved.string()}}))["_success"],
            true);
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  const std::vector<ReadWord> words = popplerWords(saved);
  const auto header =
      std::find_if(words.begin(), words.end(), [](const ReadWord& w) { return w.text == "Header"; });
  const auto body =
      std::find_if(words.begin(), words.end(), [](const ReadWord& w) { return w.text == "Body"; });
  ASSERT_TRUE(header != words.end() && body != words.end());
  for (const char* typed : {"and", "few", "more"}) {
    const auto word =
        std::find_if(words.begin(), words.end(), [&](const ReadWord& w) { return w.text == typed; });
    ASSERT_NE(word, words.end()) << typed;
    EXPECT_NEAR(word->y1, header->y1, 1) << typed;
    EXPECT_LT(word->y1, body->y0) << typed;
  }

  // Reopened, the saved heading widens again for more text.
  mirror = reopenAtBlock(saved, u"Header and a few words more");
  const Json reopened = mirror.rect;
  para("/StartEdit");
  edit(mirror, {{"name", "INSERT"}, {"start", 27}, {"codes", codesOf(u" still")}});
  EXPECT_EQ(mirror.lines.size(), 1u) << mirror.lines;
  EXPECT_GT(mirror.rect[2].get<double>(), reopened[2].get<double>());
  para("/EndEdit");
}

// MuPDF ends a line at a blank much wider than a word space, as a justified
// line or a sentence set wide has. The piece after it stays on its line
// when the text under it runs across the gap, so that a block moved whole
// takes its whole first line along; the cells of a table row stay apart.
TEST_F(Paragraph, APieceAfterAWideBlankStaysOnItsLine) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  struct Case {
    const char* name;
    const char* content;
    std::vector<std::pair<std::string, std::string>> together, apart;  // words in one block, or not
  };
  const std::vector<Case> cases = {
      {"a paragraph's first line",
       "BT /F1 12 Tf 72 720 Td [(Lorem ipsum dolor.) -1000 (Sit amet, consectetur)] TJ 0 -14 Td "
       "(adipiscing elit, sed do eiusmod tempor ut) Tj 0 -14 Td (labore et dolore) Tj ET",
       {{"Lorem", "Sit"}, {"Sit", "labore"}},
       {}},
      {"a table row",
       "BT /F1 12 Tf 72 720 Td [(Capital) -1000 (Paris)] TJ 0 -14 Td [(Currency) -1000 (Euro)] TJ ET",
       {},
       {{"Capital", "Paris"}, {"Currency", "Euro"}}},
  };
  const auto file = temp_ / "wide-blank.pdf";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeTestPdf(file, {TestPage{.content = c.content, .resources = kHelveticaResources}});
    reopen(file);
    std::vector<std::string> blocks;
    for (const Json& record : texts_) {
      blockId_ = record["id"];
      const std::u16string text = loaded().text();
      blocks.emplace_back(text.begin(), text.end());
    }
    const auto oneBlockHolds = [&](const std::pair<std::string, std::string>& words) {
      return std::any_of(blocks.begin(), blocks.end(), [&](const std::string& b) {
        return b.find(words.first) != std::string::npos && b.find(words.second) != std::string::npos;
      });
    };
    for (const auto& words : c.together)
      EXPECT_TRUE(oneBlockHolds(words)) << words.first << " " << ::testing::PrintToString(blocks);
    for (const auto& words : c.apart)
      EXPECT_FALSE(oneBlockHolds(words)) << words.first << " " << ::testing::PrintToString(blocks);
    if (c.together.empty()) continue;

    // Moved down whole, the first line comes along in one piece.
    blockId_ = texts_[0]["id"];
    Json rect = loaded().rect;
    const double dy = 75;  // points
    rect[1] = rect[1].get<double>() + dy * 4 / 3;
    rect[3] = rect[3].get<double>() + dy * 4 / 3;
    ASSERT_EQ(para("/StartResize")["_success"], true);
    ASSERT_EQ(para("/Update", {{"props", {{"rect", rect}}}})["_success"], true);
    ASSERT_EQ(para("/EndResize")["_success"], true);
    const auto saved = temp_ / "wide-blank-moved.pdf";
    const Json reply =
        connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}, {"url", saved.string()}}));
    ASSERT_EQ(reply["_success"], true) << reply;
    EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
    const auto top = [](const std::vector<ReadWord>& words, const std::string& text) {
      for (const ReadWord& w : words) {
        if (w.text.rfind(text, 0) == 0) return w.y0;
      }
      return -1.0;
    };
    const auto before = popplerWords(file), after = popplerWords(saved);
    for (const char* word : {"Lorem", "Sit"}) {
      SCOPED_TRACE(word);
      ASSERT_GE(top(before, word), 0);
      EXPECT_NEAR(top(after, word) - top(before, word), dy, 2.0);
    }
  }
}

TEST_F(Paragraph, BlocksKeepTheirAlignmentAndFirstLineIndentThroughAnEdit) {
  // Lines of Courier 12 (7.2 points a character), placed by their starts.
  struct Line {
    double x;
    std::string text;
  };
  struct Case {
    const char* name;
    std::vector<Line> lines;
    std::string align;  // the record's
    // What holds of the lines poppler reads after the edit, in points.
    std::function<void(const std::vector<ReadLine>&)> check;
  };
  auto at = [](double right, const std::string& s) { return Line{right - 7.2 * s.size(), s}; };
  auto centred = [](double middle, const std::string& s) { return Line{middle - 3.6 * s.size(), s}; };
  const auto endAtTheRightEdge = [](const std::vector<ReadLine>& lines) {
    for (const ReadLine& l : lines) EXPECT_NEAR(l.right, 540, 1.5);
  };
  const std::vector<Case> cases = {
      {"ragged right", {{72, "one two three four five"}, {72, "six seven eight nine"}, {72, "ten"}}, "left",
       [](const std::vector<ReadLine>& lines) {
         for (const ReadLine& l : lines) EXPECT_NEAR(l.left, 72, 1);
       }},
      {"right", {at(540, "one two three four five"), at(540, "six seven"), at(540, "eight nine ten")}, "right",
       endAtTheRightEdge},
      {"right, two lines", {at(540, "one two three four five"), at(540, "six seven")}, "right", endAtTheRightEdge},
      {"centred",
       {centred(306, "one two three four five"), centred(306, "six seven"), centred(306, "eight nine ten")},
       "center",
       [](const std::vector<ReadLine>& lines) {
         for (const ReadLine& l : lines) EXPECT_NEAR((l.left + l.right) / 2, 306, 1.5);
       }},
      {"justified",
       {{72, "one two three four five"}, {72, "six seven eight nine te"}, {72, "eleven"}},
       "justify",
       [](const std::vector<ReadLine>& lines) {
         for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_NEAR(lines[i].right, 72 + 23 * 7.2, 1.5) << i;
         EXPECT_LT(lines.back().right, 72 + 23 * 7.2 - 10);
       }},
      {"first line indented",
       {{100.8, "one two three four"}, {72, "five six seven eight"}, {72, "nine ten"}},
       "left",
       [](const std::vector<ReadLine>& lines) {
         EXPECT_NEAR(lines[0].left, 100.8, 1);
         for (size_t i = 1; i < lines.size(); ++i) EXPECT_NEAR(lines[i].left, 72, 1) << i;
       }},
      {"hanging indent",
       {{72, "one two three four"}, {79.2, "five six seven eight"}, {79.2, "nine ten"}},
       "left",
       [](const std::vector<ReadLine>& lines) {
         EXPECT_NEAR(lines[0].left, 72, 1);
         for (size_t i = 1; i < lines.size(); ++i) EXPECT_NEAR(lines[i].left, 79.2, 1) << i;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string content = "BT /F1 12 Tf";
    double y = 720;
    for (const Line& l : c.lines) {
      content += " 1 0 0 1 " + std::to_string(l.x) + " " + std::to_string(y) + " Tm (" + l.text + ") Tj";
      y -= 14;
    }
    const auto file = temp_ / "aligned.pdf";
    writeTestPdf(file, {TestPage{.content = content + " ET", .resources = kCourierResources}});
    reopen(file);
    ASSERT_EQ(texts_.size(), 1u) << texts_;
    EXPECT_EQ(texts_[0]["textMetrics"]["align"], c.align);
    Mirror mirror = loaded();
    // A word in the middle of the first line moves every line break after it.
    const auto lines = popplerLines(insertAndSaveAs(mirror, 4, u"and ", "aligned-saved.pdf"));
    ASSERT_GE(lines.size(), 2u) << c.name;
    c.check(lines);
    // The application, placing characters by their advances from each
    // line's start, finds them where they are drawn.
    ASSERT_EQ(lines.size(), mirror.lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
      int end = mirror.lines[k]["end"];
      while (end > mirror.lines[k]["start"].get<int>() && mirror.codes[end - 1] == ' ') --end;
      double x = mirror.rect[0].get<double>() + mirror.lines[k]["left"].get<double>();
      for (int i = mirror.lines[k]["start"]; i < end; ++i) x += mirror.advances[i];
      EXPECT_NEAR(drawnX(x), lines[k].right, 1.5) << k;
    }
    // The block still reads as aligned as it was.
    EXPECT_EQ(request({{"_name", "/Load"}})["data"][0]["textMetrics"]["align"], c.align);
  }

  // A block inserted right-aligned says so in its record.
  const Json inserted = request({{"_name", "/Insert"}, {"_activeType", "Text"},
                                 {"props", {{"type", "Text"}, {"rect", {100, 40, 500, 40}}, {"codes", codesOf(u"Right")},
                                            {"alignment", "right"}}}});
  ASSERT_EQ(inserted["_success"], true) << inserted;
  EXPECT_EQ(inserted["data"]["props"]["textMetrics"]["align"], "right");
  EXPECT_EQ(request({{"_name", "/Load"}})["data"].back()["textMetrics"]["align"], "right");
}

TEST_F(Paragraph, InsertedBlocksKeepTheirAlignmentAndBoxThroughAReload) {
  struct Case {
    const char* align;
    double x;  // page space: the edge or middle the line keeps
    double (*edge)(const ReadLine&);
  };
  const std::vector<Case> cases = {
      {"left", 100, [](const ReadLine& l) { return l.left; }},
      {"center", 300, [](const ReadLine& l) { return (l.left + l.right) / 2; }},
      {"right", 500, [](const ReadLine& l) { return l.right; }},
      // The records' name for a justified block, which the application may send back.
      {"justify", 100, [](const ReadLine& l) { return l.left; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    reopen(file_);
    const Json inserted = request({{"_name", "/Insert"}, {"_activeType", "Text"},
                                   {"props", {{"type", "Text"}, {"rect", {100, 400, 500, 400}},
                                              {"codes", codesOf(u"Aligned")}, {"alignment", c.align}}}});
    ASSERT_EQ(inserted["_success"], true) << inserted;
    const Json& rect = inserted["data"]["props"]["rect"];
    auto path = temp_ / "inserted.pdf";
    ASSERT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}, {"url", path.string()}}))["_success"],
              true);
    // Reopened: first the page's own block is edited, then the inserted one.
    for (const char* step : {"the page's block", "the inserted block", "reopened"}) {
      SCOPED_TRACE(step);
      reopen(path);
      ASSERT_EQ(texts_.size(), 2u) << texts_;
      const size_t at = texts_[0]["rect"][1].get<double>() > 300 ? 0 : 1;
      const Json& block = texts_[at];
      EXPECT_EQ(block["textMetrics"]["align"], c.align);
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(block["rect"][i].get<double>(), rect[i].get<double>(), 0.05) << i;
      if (std::string(step) == "reopened") break;
      const bool own = std::string(step) == "the page's block";
      blockId_ = texts_[own ? 1 - at : at]["id"];
      Mirror mirror = loaded();
      path = insertAndSaveAs(mirror, 0, own ? u"Also " : u"So ", own ? "own-edited.pdf" : "inserted-edited.pdf");
    }
    // The edited line stays at the block's edge.
    std::vector<ReadLine> lines;
    for (const ReadLine& line : popplerLines(path)) {
      if (line.top > drawnY(300)) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(c.edge(lines[0]), drawnX(c.x), 1.5);
  }

  // Text in such a block whose properties cannot hold it reads from its glyphs.
  for (const std::string properties : {"<< /Align /sideways /Box [0 0 612 792] >>", "<< /Align /right /Box [0 0 1] >>",
                                       "<< /Align /right /Box [300 300 400 400] >>"}) {
    SCOPED_TRACE(properties);
    const auto file = temp_ / "marked.pdf";
    writeTestPdf(file, {TestPage{.content = "/FVTextBlock " + properties +
                                            " BDC BT /F1 12 Tf 72 720 Td (Plain) Tj ET EMC",
                                 .resources = kHelveticaResources}});
    reopen(file);
    ASSERT_EQ(texts_.size(), 1u) << texts_;
    EXPECT_EQ(texts_[0]["textMetrics"]["align"], "left");
    EXPECT_NEAR(texts_[0]["rect"][0].get<double>(), pageX(72), 1);
    EXPECT_LT(texts_[0]["rect"][2].get<double>(), pageX(120));
  }
}

// On a page that /Rotate turns, a line of the page edited, a line typed
// anew, and that one edited once the file is opened again each stay one
// line on the page, as on an upright page: whether the content draws its
// text upright as shown, or upright in its own space and so sideways as
// shown (a page turned after it was written), a block is laid out across
// the page as shown, as long as its line.
TEST_F(Paragraph, LinesOnATurnedPageStayOneLine) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  for (const bool sideways : {false, true}) {
    for (const int rotate : {0, 90, 180, 270}) {
      SCOPED_TRACE(std::to_string(rotate) + (sideways ? ", text sideways as shown" : ""));
      // The text matrix that turns the line back upright as shown.
      const std::string upright = sideways || rotate == 0 ? "1 0 0 1 72 720"
                                  : rotate == 90          ? "0 1 -1 0 520 72"
                                  : rotate == 180         ? "-1 0 0 -1 540 72"
                                                          : "0 -1 1 0 92 720";
      const auto file = temp_ / "turned.pdf";
      writeTestPdf(file, {TestPage{.rotate = rotate,
                                   .content = "BT /F1 24 Tf " + upright + " Tm (Plain words here) Tj ET",
                                   .resources = kHelveticaResources}});
      Mirror mirror = reopenAtBlock(file, u"Plain");
      para("/StartEdit");
      edit(mirror, {{"name", "REPLACE"}, {"start", 0}, {"end", 5}, {"codes", codesOf(u"Plai")}});
      para("/EndEdit");
      EXPECT_EQ(mirror.lines.size(), 1u);
      const Json inserted =
          insertBlock("Helvetica", 14, u"A line typed on a turned page", {100, 400, 700, 400});
      ASSERT_EQ(inserted["_success"], true) << inserted;
      ASSERT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"],
                true);
      mirror = reopenAtBlock(file, u"A line typed");
      para("/StartEdit");
      edit(mirror, {{"name", "REPLACE"}, {"start", 0}, {"end", 1}, {"codes", codesOf(u"B")}});
      para("/EndEdit");
      EXPECT_EQ(mirror.lines.size(), 1u);
      ASSERT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"],
                true);

      const std::string layout = second_reader::run({"pdftotext", "-layout", file.string(), "-"}).out;
      for (const char* line : {"Plai words here", "B line typed on a turned page"}) {
        EXPECT_NE(layout.find(line), std::string::npos) << line << " in\n" << layout;
      }
      const double shownWidth = rotate % 180 == 0 ? 612 : 792;
      for (const ReadWord& word : popplerWords(file)) {
        EXPECT_GE(word.x0, 0) << word.text;
        EXPECT_LE(word.x1, shownWidth) << word.text;
      }
    }
  }
}

// A line running up or down an upright page and longer than the page is
// wide, edited, wraps within the page: no word is written off it.
TEST_F(Paragraph, ASidewaysLineLongerThanThePageIsWideWrapsOnThePage) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  const std::string words = "words running up the left edge of this upright page here";
  for (const char* matrix : {"0 1 -1 0 40 20", "0 -1 1 0 40 772"}) {
    SCOPED_TRACE(matrix);
    const auto file = temp_ / "sideways.pdf";
    writeTestPdf(
        file, {TestPage{.content = "BT /F1 28 Tf " + std::string(matrix) + " Tm (Plain " + words + ") Tj ET",
                        .resources = kHelveticaResources}});
    Mirror mirror = reopenAtBlock(file, u"Plain");
    para("/StartEdit");
    edit(mirror, {{"name", "REPLACE"}, {"start", 0}, {"end", 5}, {"codes", codesOf(u"Other")}});
    para("/EndEdit");
    EXPECT_GT(mirror.lines.size(), 1u);
    ASSERT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}}))["_success"], true);

    std::string read;
    for (const ReadWord& word : popplerWords(file)) {
      read += (read.empty() ? "" : " ") + word.text;
      EXPECT_GE(word.x0, 0) << word.text;
      EXPECT_LE(word.x1, 612) << word.text;
      EXPECT_GE(word.y0, 0) << word.text;
      EXPECT_LE(word.y1, 792) << word.text;
    }
    EXPECT_EQ(read, "Other " + words);
  }
}

// A block grown over the lines under it is read, once saved and opened
// again, with lines that cover theirs; rewriting it, or one of the lines it
// covers, takes only its own text from the page.
TEST_F(Paragraph, RewritingABlockKeepsTheTextItsLinesOverlap) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  const auto fixture = temp_ / "overlap.pdf";
  writeTestPdf(fixture, {TestPage{.content = "BT /F1 24 Tf 72 720 Td (Title line) Tj ET "
                                             "BT /F1 12 Tf 72 690 Td (Female) Tj 0 -14 Td (Male other words) Tj ET",
                                  .resources = kHelveticaResources}});
  const std::u16string growth = u" and more words so that the block grows over the lines under it";
  struct Case {
    std::filesystem::path file;
    std::u16string grown;   // text of the block that grows
    std::u16string edited;  // text of the block rewritten once the file is read again
    std::vector<std::string> kept;  // what other readers still find
  };
  const std::vector<Case> cases = {
      {fixture, u"Title line", u"Title line", {"Female", "Male other words"}},
      {fixture,
       u"Title line",
       u"Female",
       {"Title line", "and", "more", "words", "so that", "block", "grows", "over the", "lines", "under it",
        "Male other words"}},
      {kSamples / "google-doc-document.pdf",
       u"Example document",
       u"Example document",
       {"Beautiful is better than ugly.", "Flat is better than nested.", "Errors should never pass silently."}},
      {kSamples / "libreoffice-form.pdf", u"Gender:", u"Gender:", {"Female", "Nationality:", "Agree to privacy policy"}},
  };
  for (const Case& c : cases) {
    const std::string editedText(c.edited.begin(), c.edited.end());
    SCOPED_TRACE(editedText + " in " + c.file.filename().string());
    const auto copy = temp_ / "source.pdf";
    std::filesystem::copy_file(c.file, copy, std::filesystem::copy_options::overwrite_existing);
    Mirror mirror = reopenAtBlock(copy, c.grown);
    const auto grown = insertAndSaveAs(mirror, static_cast<int>(mirror.codes.size()), growth, "grown.pdf");
    mirror = reopenAtBlock(grown, c.edited);
    para("/StartEdit");
    edit(mirror, {{"name", "REPLACE"}, {"start", 0}, {"end", mirror.codes.size()}, {"codes", codesOf(u"Short")}});
    para("/EndEdit");
    const auto edited = temp_ / "edited.pdf";
    ASSERT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}, {"url", edited.string()}}))["_success"],
              true);
    EXPECT_EQ(second_reader::qpdfProblems(edited.string()), "");
    const std::string read = second_reader::popplerText(edited.string(), 1);
    EXPECT_NE(read.find("Short"), std::string::npos) << read;
    EXPECT_EQ(read.find(editedText), std::string::npos) << read;
    for (const std::string& text : c.kept) EXPECT_NE(read.find(text), std::string::npos) << text << " in\n" << read;
  }
}

// A save writes the pages' unwritten blocks into their content: the view
// is drawn again from what was written, or it went on showing the block as
// the edit had left it, here over the lines under it. Undone before that
// save, the block leaves the lines it had been written over in view.
TEST_F(Paragraph, ASaveThatWritesAnUnwrittenBlockRedrawsItsPage) {
  const auto fixture = temp_ / "undone.pdf";
  writeTestPdf(fixture, {TestPage{.content = "BT /F1 24 Tf 72 720 Td (Title line) Tj ET "
                                             "BT /F1 12 Tf 72 690 Td (Female) Tj 0 -14 Td (Male other words) Tj ET",
                                  .resources = kHelveticaResources}});
  Mirror mirror = reopenAtBlock(fixture, u"Title");
  auto dark = [](uint8_t b, uint8_t g, uint8_t r) { return r < 128 && g < 128 && b < 128; };
  auto inkOf = [&](const FramePtr& frame) {
    const double height = std::min<double>(ZELKFrame_GetHeight(frame.get()), 300);
    return pixels(frame, 0, frameY_, ZELKFrame_GetWidth(frame.get()), frameY_ + height, dark);
  };
  const int before = inkOf(currentFrame());
  para("/StartEdit");
  edit(mirror, {{"name", "INSERT"},
                {"start", mirror.codes.size()},
                {"codes", codesOf(u" and more words so that the block grows over the lines under it")}});
  para("/EndEdit");
  ASSERT_EQ(request({{"_name", "/ShallowSave"}})["_success"], true);
  ASSERT_EQ(para("/Undo")["_success"], true);  // the block is unwritten again
  EXPECT_NEAR(inkOf(currentFrame()), before, before / 20)
      << "undone: the title and every line the block grew over";
  const auto saved = temp_ / "saved.pdf";
  ASSERT_EQ(connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}, {"url", saved.string()}}))["_success"],
            true);
  EXPECT_NEAR(inkOf(currentFrame()), before, before / 20) << "the page as written: the title and the lines under it";
}

// Text drawn inside a form that its own matrix scales and moves, and the
// content around it perhaps moves again: rewriting one of its lines takes
// that line's glyphs out of the form, and the form's next line, a text
// object placed from the text space's origin, stays where it was.
// A page whose two lines, "Alpha line here" and "Omega line there", a form
// draws at half size (object 5, /Fm); `content` places it, and may draw it
// through /Outer, a form that draws it moved (object 6).
void writeFormLinesPage(const std::filesystem::path& file, const std::string& content, int rotate = 0) {
  auto form = [](const std::string& matrix, const std::string& resources, const std::string& formContent) {
    return "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Matrix [" + matrix + "] /Resources " + resources +
           " /Length " + std::to_string(formContent.size()) + " >>\nstream\n" + formContent + "\nendstream";
  };
  const std::vector<std::string> forms = {
      form("0.5 0 0 0.5 100 100", kHelveticaResources,
           "BT /F1 24 Tf 72 720 Td (Alpha line here) Tj ET BT /F1 24 Tf 72 600 Td (Omega line there) Tj ET"),
      form("1 0 0 1 36 -40", "<< /XObject << /Fm 5 0 R >> >>", "/Fm Do")};
  writeTestPdf(file,
               {TestPage{.rotate = rotate, .content = content, .resources = "<< /XObject << /Fm 5 0 R /Outer 6 0 R >> >>"}},
               {.extraObjects = forms});
}

TEST_F(Paragraph, RewritingALineOfAFormLeavesItsOtherLinesInPlace) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  struct Case {
    const char* name;
    std::string content;
    int rotate = 0;
  };
  const std::vector<Case> cases = {
      {"drawn as it is", "/Fm Do"},
      {"moved by the page", "q 1 0 0 1 36 -40 cm /Fm Do Q"},
      {"inside a moved form", "/Outer Do"},
      {"upright on a turned page", "q 0 1 -1 0 612 0 cm /Fm Do Q", 90},
  };
  auto wordsOf = [](const std::vector<ReadWord>& words, const std::string& text) {
    std::vector<ReadWord> found;
    for (const ReadWord& word : words) {
      if (word.text == text) found.push_back(word);
    }
    return found;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto original = temp_ / "form.pdf";
    writeFormLinesPage(original, c.content, c.rotate);
    const std::vector<ReadWord> before = popplerWords(original);
    const auto alpha = wordsOf(before, "Alpha"), here = wordsOf(before, "here");
    ASSERT_EQ(alpha.size(), 1u);
    ASSERT_EQ(here.size(), 1u);
    const auto copy = temp_ / "copy.pdf";
    std::filesystem::copy_file(original, copy, std::filesystem::copy_options::overwrite_existing);
    Mirror mirror = reopenAtBlock(copy, u"Alpha line here");
    ASSERT_EQ(mirror.text(), u"Alpha line here");
    para("/StartEdit");
    edit(mirror, {{"name", "REPLACE"}, {"start", 0}, {"end", mirror.codes.size()}, {"codes", codesOf(u"Zulu")}});
    para("/EndEdit");
    const auto edited = temp_ / "edited.pdf";
    const Json saved =
        connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}, {"url", edited.string()}}));
    ASSERT_EQ(saved["_success"], true) << saved;

    // The line's old words are gone, and only its own place changed.
    const second_reader::Bounds line{std::min(alpha[0].x0, here[0].x0) - 3, std::min(alpha[0].y0, here[0].y0) - 3,
                                     std::max(alpha[0].x1, here[0].x1) + 3, std::max(alpha[0].y1, here[0].y1) + 3};
    expectReadersAgree(edited, original, "Zulu", line);
    const std::vector<ReadWord> after = popplerWords(edited);
    EXPECT_TRUE(wordsOf(after, "Alpha").empty());
    EXPECT_TRUE(wordsOf(after, "here").empty());
    for (const char* kept : {"Omega", "there"}) {
      const auto was = wordsOf(before, kept), is = wordsOf(after, kept);
      ASSERT_EQ(was.size(), 1u) << kept;
      ASSERT_EQ(is.size(), 1u) << kept;
      EXPECT_NEAR(is[0].x0, was[0].x0, 0.5) << kept;
      EXPECT_NEAR(is[0].y0, was[0].y0, 0.5) << kept;
    }
    // No ghost of the old line under the new, shorter text.
    const second_reader::Picture drawn = second_reader::popplerPicture(edited.string(), 1);
    EXPECT_EQ(drawn.inkIn(here[0].x0, here[0].y0, here[0].x1, here[0].y1), 0);
  }
}

// A thumbnail of the file, still open, drew the same fonts that writing the
// form's line loads again: the save answers, and writes the edit.
TEST_F(Paragraph, AFormsLineIsSavedWhileAThumbnailOfTheFileIsOpen) {
  const auto copy = temp_ / "thumbnailed.pdf";
  writeFormLinesPage(copy, "q 1 0 0 1 36 -40 cm /Fm Do Q");
  ZELKRaster* thumbnail = ZELK_RasterOpen(copy.c_str(), "", nullptr);
  ASSERT_NE(thumbnail, nullptr);
  std::vector<uint8_t> pixels(size_t{100} * 130 * 4);
  ASSERT_EQ(ZELK_RasterRenderPage(thumbnail, 0, 100, 130, -1, pixels.data(), 100 * 4), 0);

  Mirror mirror = reopenAtBlock(copy, u"Alpha line here");
  ASSERT_EQ(mirror.text(), u"Alpha line here");
  para("/StartEdit");
  edit(mirror, {{"name", "REPLACE"}, {"start", 0}, {"end", 5}, {"codes", codesOf(u"Zulu")}});
  para("/EndEdit");
  const auto edited = temp_ / "edited.pdf";
  const Json saved = connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}, {"url", edited.string()}}));
  ZELK_RasterClose(thumbnail);
  ASSERT_EQ(saved["_success"], true) << saved;
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  EXPECT_EQ(second_reader::qpdfProblems(edited.string()), "");
  const std::string text = second_reader::popplerText(edited.string(), 1);
  EXPECT_NE(text.find("Zulu line here"), std::string::npos) << text;
  EXPECT_NE(text.find("Omega line there"), std::string::npos) << text;
}

// A block undone to the page's own text after it went into the page (the
// content mode left, say): the view draws the page as before the edit, and
// the block has the page's lines, as a save writes them; not the text laid
// out afresh.
TEST_F(Paragraph, ABlockUndoneToItsOwnTextAfterItWasWrittenShowsThePagesLines) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  const auto file = openHyphenatedPage();
  // Two frames a call: each frame moves the view by a pixel and back.
  const auto picture = [this] {
    currentFrame();
    FramePtr frame = currentFrame();
    if (!frame) return std::vector<uint8_t>();
    const uint8_t* bytes = ZELKFrame_GetBuffer(frame.get());
    return std::vector<uint8_t>(bytes, bytes + static_cast<size_t>(ZELKFrame_GetStride(frame.get())) *
                                                   ZELKFrame_GetHeight(frame.get()));
  };
  const std::vector<uint8_t> asRead = picture();
  ASSERT_FALSE(asRead.empty());
  Mirror mirror = loaded();
  const Json pageLines = mirror.lines;
  ASSERT_EQ(pageLines.size(), 2u);

  para("/StartEdit");
  edit(mirror, {{"name", "INSERT"}, {"start", 37}, {"codes", codesOf(u"X")}});
  para("/EndEdit");
  ASSERT_EQ(request({{"_name", "/ShallowSave"}})["_success"], true);
  ASSERT_EQ(para("/Undo")["_success"], true);
  EXPECT_EQ(loaded().lines, pageLines);
  EXPECT_TRUE(picture() == asRead) << "the view draws the page other than as read";

  const auto saved = temp_ / "hyphenated-saved.pdf";
  const Json reply =
      connection_->waitForReply(connection_->post({{"_name", "/Document.Save"}, {"url", saved.string()}}));
  ASSERT_EQ(reply["_success"], true) << reply;
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  EXPECT_EQ(popplerLines(saved).size(), 2u);
}

// A page that sets its letters apart (Tc): the edited block keeps the
// spacing through a save, for the page's letters and the typed ones.
TEST_F(Paragraph, AnEditedBlockKeepsItsLetterSpacing) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  const auto file = temp_ / "spaced.pdf";
  writeTestPdf(file, {TestPage{.content = "BT /F1 24 Tf 1.5 Tc 72 720 Td (Alpha line) Tj ET",
                               .resources = kHelveticaResources}});
  reopen(file);
  Mirror mirror = loaded();
  ASSERT_EQ(mirror.text(), u"Alpha line");
  const auto saved = insertAndSaveAs(mirror, 0, u"Beta ", "spaced-saved.pdf");
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  // Helvetica's widths at 24 points, and 1.5 points between letters.
  const std::map<std::string, double> widths = {
      {"Beta", (667 + 556 + 278 + 556) * 0.024 + 3 * 1.5},
      {"Alpha", (667 + 222 + 556 + 556 + 556) * 0.024 + 4 * 1.5},
      {"line", (222 + 222 + 556 + 556) * 0.024 + 3 * 1.5},
  };
  const std::vector<ReadWord> words = popplerWords(saved);
  ASSERT_EQ(words.size(), widths.size());
  for (const ReadWord& word : words) {
    ASSERT_TRUE(widths.count(word.text)) << word.text;
    EXPECT_NEAR(word.x1 - word.x0, widths.at(word.text), 0.05) << word.text;
  }
}

// The page's lines of a letter-spaced block end at their last letter, the
// model's with that letter's spacing: an edit at the end still leaves the
// lines above as the page broke them.
TEST_F(Paragraph, ALetterSpacedBlockKeepsThePagesLineBreaksWhenEdited) {
  for (const char* spacing : {"1.5", "-1"}) {
    SCOPED_TRACE(spacing);
    const auto file = temp_ / "spaced-lines.pdf";
    writeTestPdf(file,
                 {TestPage{.content = std::string("BT /F1 24 Tf ") + spacing +
                                      " Tc 72 720 Td (First line of text) Tj 0 -28 Td (and its line) Tj ET",
                           .resources = kHelveticaResources}});
    reopen(file);
    Mirror mirror = loaded();
    ASSERT_EQ(mirror.text(), u"First line of text and its line");
    const Json pageLines = mirror.lines;
    ASSERT_EQ(pageLines.size(), 2u);
    para("/StartEdit");
    edit(mirror,
         {{"name", "INSERT"}, {"start", static_cast<int>(mirror.codes.size())}, {"codes", codesOf(u"s")}});
    para("/EndEdit");
    ASSERT_EQ(mirror.lines.size(), 2u) << mirror.lines;
    EXPECT_EQ(mirror.lines[0]["end"], pageLines[0]["end"]) << mirror.lines;
  }
}

}  // namespace
}  // namespace zelk::testing
