// The PDF objects annotation changes write, read back with MuPDF, and the
// records read from what other software writes.

#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "annotation_records.h"
#include "engine_harness.h"
#include "font_faces.h"
#include "free_text_style.h"
#include "mupdf_context.h"
#include "page_picture.h"
#include "pdf_file.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

// A record as the application's side decodes it: key order carries no meaning.
Json plain(const zelk::Json& record) { return Json::parse(record.dump()); }


// MuPDF gives length 0 for anything that is not an array, so a missing entry comes back as an
// empty vector, and an element that is no number reads as 0.
std::vector<double> numbers(pdf_obj* array) {
  fz_context* ctx = threadContext();
  std::vector<double> out;
  for (int i = 0; i < pdf_array_len(ctx, array); ++i) out.push_back(pdf_to_real(ctx, pdf_array_get(ctx, array, i)));
  return out;
}

// The size check comes first because the loop indexes both vectors. A failed ASSERT leaves only
// this helper; the calling test goes on. The tolerance allows for the rounding of numbers written
// to the PDF.
void expectNear(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.01) << what << " [" << i << "]";
}

// Each test starts with a one-page file on disk. insert() leaves the new annotation's object
// number in `object_`, which record() and the tests' own updateAnnotation calls then use. insert()
// and record() take the file's lock themselves, so a test that locks for a direct call does so in
// a block that ends before it calls either.
class AnnotationObjects : public ::testing::Test {
 protected:
  void SetUp() override { open({TestPage{}}); }

  // Replaces the open document but leaves `object_` alone, so after a second open() record() needs
  // a new insert() first; a test may instead read the whole page with readAnnotations.
  void open(const std::vector<TestPage>& pages) {
    writeTestPdf(temp_ / "objects.pdf", pages);
    OpenError error;
    file_ = PdfFile::open((temp_ / "objects.pdf").string(), error);
    ASSERT_TRUE(file_);
  }

  // Inserts on the first page and gives the new annotation's dictionary.
  pdf_obj* insert(const std::string& type, const Json& props, std::optional<MarkedText> marked = std::nullopt) {
    // One lock covers checking, inserting and loading. The outcome of the check is handed on to
    // insertAnnotation, which may add its own error to it, as the message below shows.
    auto lock = file_->lock();
    AnnotationOutcome outcome = checkAnnotationProps(type, props, 1, true);
    EXPECT_TRUE(outcome.ok()) << outcome.error;
    object_ = insertAnnotation(*file_, 0, type, props, marked, outcome);
    EXPECT_GT(object_, 0) << outcome.error;
    // The reference returned is the caller's, which is why the tests end with pdf_drop_obj.
    return pdf_load_object(threadContext(), file_->document(), object_);
  }
  // An annotation that cannot be read gives an empty Json, so the test's comparison fails on the
  // missing value.
  Json record() {
    auto lock = file_->lock();
    return readAnnotation(*file_, 0, object_).value_or(Json());
  }
  // The normal appearance's stream, its content as text.
  static std::string content(pdf_obj* form) {
    // MuPDF undoes the stream's filters while loading, so tests compare drawing operators whether
    // or not the stream is compressed. The buffer's length is used because its data need not end
    // in a zero.
    fz_context* ctx = threadContext();
    fz_buffer* buffer = pdf_load_stream(ctx, form);
    std::string text(reinterpret_cast<const char*>(buffer->data), buffer->len);
    fz_drop_buffer(ctx, buffer);
    return text;
  }
  // The result is borrowed from the annotation's dictionary and must not be dropped. Without an
  // /AP both lookups give null, which pdf_is_stream then refuses.
  static pdf_obj* normalAppearance(pdf_obj* annot) {
    fz_context* ctx = threadContext();
    return pdf_dict_get(ctx, pdf_dict_get(ctx, annot, PDF_NAME(AP)), PDF_NAME(N));
  }

  // Declared before `file_`, so it is destroyed after it and the folder outlives the document
  // opened from it.
  TempFolder temp_;
  std::shared_ptr<PdfFile> file_;
  // The object number of the annotation inserted last; 0 until there is one.
  int object_ = 0;
};

TEST_F(AnnotationObjects, GeometryGoesIntoTheKindsEntriesInUserSpace) {
  fz_context* ctx = threadContext();
  // Two marked lines of text, MuPDF page coordinates (y down from the top).
  pdf_obj* markup = insert("Highlight", {{"type", "Highlight"}, {"C", 0xffffff00u}},
                           MarkedText{{Rect{72, 80, 100, 12}, Rect{72, 94, 50, 12}}, Point{72, 80}});
  // The page is 792 points high, so the first line's top at y 80 becomes 792 - 80 = 712 and its
  // bottom 792 - 92 = 700; its right edge is 72 + 100 = 172. Each quad goes upper left, upper
  // right, lower left, lower right, the order the numbers here check.
  expectNear(numbers(pdf_dict_get(ctx, markup, PDF_NAME(QuadPoints))),
             {72, 712, 172, 712, 72, 700, 172, 700, 72, 698, 122, 698, 72, 686, 122, 686}, "quads");
  // Reading back gives one rectangle for each marked line.
  EXPECT_EQ(record()["@rects"].size(), 2u);
  pdf_drop_obj(ctx, markup);

  // The "rect" passed is deliberately unrelated to the strokes, to show that the points decide.
  // They span x 50 to 200 and y 60 to 150; half the thickness of 2 on each side gives 49, 59, 201,
  // 151. pageX and pageY turn user space into the application's coordinates, so the numbers
  // expected below are their arguments.
  pdf_obj* ink = insert("Ink", {{"type", "Ink"}, {"rect", {1, 1, 2, 2}}, {"@thickness", 2.0},
                                {"InkList", {{{pageX(100), pageY(100)}, {pageX(200), pageY(150)}}, {{pageX(50), pageY(60)}}}}});
  pdf_obj* list = pdf_dict_get(ctx, ink, PDF_NAME(InkList));
  ASSERT_EQ(pdf_array_len(ctx, list), 2);
  expectNear(numbers(pdf_array_get(ctx, list, 0)), {100, 100, 200, 150}, "first stroke");
  expectNear(numbers(pdf_array_get(ctx, list, 1)), {50, 60}, "second stroke");
  // The rectangle is the points' box grown by half the line width.
  expectNear(numbers(pdf_dict_get(ctx, ink, PDF_NAME(Rect))), {49, 59, 201, 151}, "ink rect");
  // The form's box equals the annotation's rectangle, so a viewer shows the strokes unscaled and
  // with their full width.
  pdf_obj* inkForm = normalAppearance(ink);
  ASSERT_TRUE(pdf_is_stream(ctx, inkForm));
  expectNear(numbers(pdf_dict_get(ctx, inkForm, PDF_NAME(BBox))), {49, 59, 201, 151}, "ink bbox");
  pdf_drop_obj(ctx, ink);
}

TEST_F(AnnotationObjects, DrawingNothingKeepsTheRectangleWritten) {
  fz_context* ctx = threadContext();
  // A markup over no text (its first move) sits at the point marked.
  pdf_obj* markup = insert("Highlight", {{"type", "Highlight"}}, MarkedText{{}, Point{72, 80}});
  // y 80 from the top is 712 from the bottom, and with no text the rectangle has neither width nor
  // height.
  expectNear(numbers(pdf_dict_get(ctx, markup, PDF_NAME(Rect))), {72, 712, 72, 712}, "markup rect");
  pdf_drop_obj(ctx, markup);

  // Inserted without strokes, so the only rectangle it can have is the one given.
  pdf_obj* ink = insert("Ink", {{"type", "Ink"}, {"rect", {pageX(100), pageY(101), pageX(101), pageY(100)}}});
  // No strokes at all, and one stroke without points: neither has a box to compute, so the
  // rectangle has to survive both updates.
  for (const Json& strokes : {Json::array(), Json::array({Json::array()})}) {
    {
      // The block releases the lock before record() takes it below.
      auto lock = file_->lock();
      EXPECT_TRUE(updateAnnotation(*file_, 0, object_, {{"InkList", strokes}}, std::nullopt).ok());
    }
    // `ink` was loaded before the update, so this also relies on the update changing that same
    // dictionary in place.
    expectNear(numbers(pdf_dict_get(ctx, ink, PDF_NAME(Rect))), {100, 100, 101, 101}, "ink rect " + strokes.dump());
    // In the application's coordinates y runs downwards, so the upper edge, user-space 101, comes
    // first.
    expectNear(record()["rect"].get<std::vector<double>>(), {pageX(100), pageY(101), pageX(101), pageY(100)},
               "ink record " + strokes.dump());
  }
  pdf_drop_obj(ctx, ink);
}

TEST_F(AnnotationObjects, ApplicationAppearancesBecomeTheNormalAppearance) {
  fz_context* ctx = threadContext();
  // The doubled blanks and the trailing one matter: the content is compared byte for byte, so any
  // rewriting of the application's operators would show.
  const std::string lineData = "/GS0 gs 1 0 0 rg 3.0 w 0.0 0.0  m 0.0 3.0  l 75.0 3.0  l 75.0 0.0  l h f ";
  const Json resources = {{"ExtGState", {{"GS0", {{"AIS", false}, {"BM", "/Normal"}, {"CA", 1}, {"Type", "/ExtGState"}, {"ca", 1}}}}}};
  pdf_obj* line = insert("Line", {{"type", "Line"}, {"rect", {pageX(100), pageY(102), pageX(200), pageY(98)}},
                                  {"@thickness", 3.0}, {"@ending", {"None", "OpenArrow"}},
                                  {"L", {{pageX(100), pageY(100)}, {pageX(200), pageY(100)}}},
                                  {"AP", {{"N", {{"@type", "stream"}, {"@data", lineData}, {"@usingFormSpace", true},
                                                 {"Resources", resources}}}}}});
  expectNear(numbers(pdf_dict_get(ctx, line, PDF_NAME(L))), {100, 100, 200, 100}, "L");
  pdf_obj* le = pdf_dict_get(ctx, line, PDF_NAME(LE));
  EXPECT_STREQ(pdf_to_name(ctx, pdf_array_get(ctx, le, 0)), "None");
  EXPECT_STREQ(pdf_to_name(ctx, pdf_array_get(ctx, le, 1)), "OpenArrow");
  pdf_obj* form = normalAppearance(line);
  ASSERT_TRUE(pdf_is_stream(ctx, form));
  EXPECT_EQ(content(form), lineData);
  // With "@usingFormSpace" the box starts at the origin and has the rectangle's size, 200 - 100 by
  // 102 - 98, and the matrix leaves the content unscaled.
  expectNear(numbers(pdf_dict_get(ctx, form, PDF_NAME(BBox))), {0, 0, 100, 4}, "line bbox");
  expectNear(numbers(pdf_dict_get(ctx, form, PDF_NAME(Matrix))), {1, 0, 0, 1, 0, 0}, "line matrix");
  // Resources arrive as JSON, where a string with a leading slash stands for a PDF name: "/Normal"
  // must end up as the name Normal, not as a string.
  pdf_obj* state = pdf_dict_getp(ctx, form, "Resources/ExtGState/GS0");
  EXPECT_TRUE(pdf_name_eq(ctx, pdf_dict_get(ctx, state, PDF_NAME(BM)), PDF_NAME(Normal)));
  EXPECT_EQ(pdf_to_bool(ctx, pdf_dict_gets(ctx, state, "AIS")), 0);
  // Neither a later change of colour nor drawing the page makes MuPDF draw it anew.
  {
    auto lock = file_->lock();
    EXPECT_TRUE(updateAnnotation(*file_, 0, object_, {{"C", 0xff0000ffu}}, std::nullopt).ok());
    // Four bytes a pixel, hence the stride of 400. The picture itself is not looked at; the page
    // is drawn for what that might do to the appearance.
    std::vector<uint8_t> rows(100 * 100 * 4);
    ASSERT_TRUE(drawPage(*file_, 0, 100, 100, std::nullopt, rows.data(), 400));
  }
  EXPECT_EQ(content(normalAppearance(line)), lineData);
  pdf_drop_obj(ctx, line);

  // A free text with the application's glyph layout is drawn from it.
  pdf_obj* text = insert("FreeText", {{"type", "FreeText"}, {"rect", {100.0, 100.0, 300.0, 140.0}}, {"Contents", "Ab"},
                                      {"@paragraph", {{"unicodes", {65, 98}}, {"rects", {{2, 5, 8, 12}, {10, 5, 7, 12}}},
                                                      {"faceName", "Times New Roman"}, {"fontSize", 12}, {"color", 0xff0000ffu}}}});
  const std::string drawn = content(normalAppearance(text));
  EXPECT_NE(drawn.find("/FVF"), std::string::npos) << drawn;
  // The paragraph's colour is ARGB: 0xff0000ff is opaque blue, so the red, green and blue operands
  // are 0 0 1.
  EXPECT_NE(drawn.find("0 0 1 rg"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("12 Tf"), std::string::npos) << drawn;
  // The first glyph at (2, 5); the second where the first's width and the
  // array's adjustment leave it, at x 10.
  std::smatch shown;
  // Captures the first glyph's code and the number between the two glyphs. That number may be
  // absent, so the second capture can be empty.
  ASSERT_TRUE(std::regex_search(drawn, shown, std::regex(R"(1 0 0 1 2 5 Tm \[<([0-9a-f]+)>(-?[0-9.]*)<[0-9a-f]+>\] TJ)")))
      << drawn;
  // The face's standard stand-in, embedded.
  pdf_obj* fonts = pdf_dict_getp(ctx, normalAppearance(text), "Resources/Font");
  ASSERT_EQ(pdf_dict_len(ctx, fonts), 1);
  {
    pdf_obj* font = pdf_dict_get_val(ctx, fonts, 0);
    const int code = std::stoi(shown[1].str(), nullptr, 16);
    // /Widths begins at /FirstChar, so a code's width stands at the code less that first one.
    const double width = pdf_array_get_real(ctx, pdf_dict_get(ctx, font, PDF_NAME(Widths)),
                                            code - pdf_dict_get_int(ctx, font, PDF_NAME(FirstChar)));
    // std::stod throws on an empty string, so a missing adjustment is taken as 0.
    const double adjustment = shown[2].str().empty() ? 0 : std::stod(shown[2].str());
    // TJ subtracts its number, in thousandths of the font size, from the advance. A glyph 722
    // wide, for instance, would need about 55.3: (722 - 55.3) * 12 / 1000 is 8, and from x 2 that
    // reaches 10.
    EXPECT_NEAR(2 + (width - adjustment) * 12 / 1000, 10, 0.01) << drawn;
  }
  // Searched for rather than compared, since the name may hold more than the family.
  EXPECT_NE(std::string(pdf_to_name(ctx, pdf_dict_get(ctx, pdf_dict_get_val(ctx, fonts, 0), PDF_NAME(BaseFont))))
                .find("Times"),
            std::string::npos);
  pdf_drop_obj(ctx, text);

  // A stamp's icon box is stretched over its rectangle.
  pdf_obj* stamp = insert("Stamp", {{"type", "Stamp"}, {"rect", {100.0, 100.0, 250.0, 160.0}}, {"Name", "SBApproved"},
                                    {"AP", {{"N", {{"@data", "0 0 112 40 re f"}, {"@bbox", {0, 0, 112.0, 40.0}}}}}}});
  form = normalAppearance(stamp);
  EXPECT_EQ(content(form), "0 0 112 40 re f");
  expectNear(numbers(pdf_dict_get(ctx, form, PDF_NAME(BBox))), {0, 0, 112, 40}, "stamp bbox");
  // The rectangle measures 150 by 60 of the application's units, at 0.75 point each 112.5 by 45
  // points. Dividing by the icon's 112 by 40 box gives the two scales, which differ because
  // proportions are not kept.
  expectNear(numbers(pdf_dict_get(ctx, form, PDF_NAME(Matrix))), {112.5 / 112, 0, 0, 45.0 / 40, 0, 0}, "stamp matrix");
  EXPECT_STREQ(pdf_to_name(ctx, pdf_dict_get(ctx, stamp, PDF_NAME(Name))), "SBApproved");
  pdf_drop_obj(ctx, stamp);
}

TEST_F(AnnotationObjects, ImageStampFillsItsRectangle) {
  fz_context* ctx = threadContext();
  const auto picture = temp_ / "picture.png";
  // A picture four times as wide as it is high, so that fitting it by its proportions would give a
  // different rectangle from the square one asked for.
  std::vector<uint8_t> pixels(40 * 10 * 4, 0x80);
  std::string error;
  ASSERT_TRUE(writePng(picture.string(), 40, 10, pixels.data(), 40 * 4, error)) << error;
  // A square rectangle for a wide picture: it is not shrunk to the picture's proportions.
  pdf_obj* stamp = insert("Stamp", {{"type", "Stamp"}, {"rect", {pageX(100), pageY(200), pageX(200), pageY(100)}},
                                    {"Name", "/FVImageStamp"}, {"@image", picture.string()}, {"@setupEmptyAP", true}});
  expectNear(numbers(pdf_dict_get(ctx, stamp, PDF_NAME(Rect))), {100, 100, 200, 200}, "rect");
  pdf_obj* form = normalAppearance(stamp);
  expectNear(numbers(pdf_dict_get(ctx, form, PDF_NAME(BBox))), {0, 0, 100, 100}, "bbox");
  // PDF draws an image into the unit square, so the matrix before Do has to carry the full 100 by
  // 100 size.
  EXPECT_NE(content(form).find("100.0000 0 0 100.0000 0 0 cm /Im0 Do"), std::string::npos) << content(form);
  // The name was given with a leading slash and is read back without it.
  EXPECT_EQ(record()["Name"], "FVImageStamp");
  pdf_drop_obj(ctx, stamp);
}

TEST_F(AnnotationObjects, FreeTextDefaultAppearancesRoundTripAndStayReadable) {
  fz_context* ctx = threadContext();
  // A face with blanks is no PDF name: the PDF names a font resource instead.
  const std::string own = "/Times New Roman 12.0 Tf 0 0 1 rg";
  pdf_obj* text = insert("FreeText", {{"type", "FreeText"}, {"rect", {100.0, 100.0, 300.0, 140.0}}, {"DA", own},
                                      {"Contents", "Hi"}, {"Q", 2}});
  const std::string written = pdf_to_text_string(ctx, pdf_dict_get(ctx, text, PDF_NAME(DA)));
  // rfind with position 0 tests for a prefix: the face gives way to the resource name and 12.0 is
  // written as 12, while the operators after it are left open here.
  EXPECT_EQ(written.rfind("/FVFont 12 Tf", 0), 0u) << written;
  // The name in /DA is only of use to other readers if a font resource answers to it.
  EXPECT_TRUE(pdf_is_dict(ctx, pdf_dict_getp(ctx, text, "DR/Font/FVFont")));
  // The application gets its own text back exactly, the real face and "12.0" included, although
  // /DA says something else.
  EXPECT_EQ(record()["DA"], own);
  EXPECT_EQ(record()["Q"], 2);
  pdf_drop_obj(ctx, text);
  // Its style and rich text reach the PDF with web colours; the
  // application reads back what it wrote.
  const std::string ds = "font-family: Arial; font-size: 14pt; color: #fff44336";
  // The body's size differs from the span's on purpose; the expected text below shows the span's
  // 14pt taking its place.
  const std::string rc = "<body style=\"font-size:16pt\"><span style=\"" + ds + "\">Hi</span></body>";
  {
    auto lock = file_->lock();
    ASSERT_TRUE(updateAnnotation(*file_, 0, object_, {{"DS", ds}, {"RC", rc}}, std::nullopt).ok());
  }
  // The earlier reference was dropped, so the dictionary is loaded again to see the update.
  text = pdf_load_object(ctx, file_->document(), object_);
  // The application writes colours as #aarrggbb and web colours have no leading alpha, so
  // #fff44336 becomes #f44336.
  EXPECT_EQ(std::string(pdf_to_text_string(ctx, pdf_dict_get(ctx, text, PDF_NAME(DS)))),
            "font-family: Arial; font-size: 14pt; color: #f44336");
  EXPECT_EQ(std::string(pdf_to_text_string(ctx, pdf_dict_get(ctx, text, PDF_NAME(RC)))),
            "<body style=\"font-size:14pt\"><span style=\"font-family: Arial; font-size: 14pt; color: #f44336\">Hi</span></body>");
  pdf_drop_obj(ctx, text);
  // Both come back as the application wrote them, with the alpha digits and the 16pt body that the
  // PDF's entries lack.
  EXPECT_EQ(record()["DS"], ds);
  EXPECT_EQ(record()["RC"], rc);

  // What other software writes: escaped faces are decoded, other blanks
  // than one space are kept as written, and a /DS alone gives a "DA" whose
  // six-digit colour is opaque.
  open({TestPage{.annots = {
              "<< /Type /Annot /Subtype /FreeText /Rect [10 10 100 40] /DA (/Times#20New#20Roman 9 Tf 0 g) >>",
              "<< /Type /Annot /Subtype /FreeText /Rect [10 50 100 80] /DS (font-family: Arial; font-size: 10pt; color: #ff0000) >>",
              "<< /Type /Annot /Subtype /FreeText /Rect [10 90 100 120] /DA (/Helv\t11 Tf 0 g) >>",
              "<< /Type /Annot /Subtype /FreeText /Rect [10 130 100 160] /DA (/A#42c  7  Tf) >>",
              // Another editor changed our text's style since we wrote it:
              // our own copies no longer match the PDF's entries.
              "<< /Type /Annot /Subtype /FreeText /Rect [10 170 100 200] /DA (/Helv 20 Tf 0 1 0 rg) "
              "/FVDA (/Times New Roman 12 Tf 1 0 0 rg) /DS (font-family: Arial; font-size: 20pt; color: #00ff00) "
              "/FVDS (font-family: Arial; font-size: 12pt; color: #ffff0000) /RC (<body>new</body>) "
              "/FVRC (<body>old</body>) >>"}}});
  // Declared outside the block so that the records outlive the lock.
  std::vector<AnnotationRecord> records;
  {
    auto lock = file_->lock();
    records = readAnnotations(*file_, 0);
  }
  // Fatal on a mismatch, because the lines below index up to 4.
  ASSERT_EQ(records.size(), 5u);
  // /FVDA still says 12 point red, but /DA now says 20 point green, and the PDF's entry wins; /DS
  // and /RC follow the same rule.
  EXPECT_EQ(records[4].props["DA"], "/Helv 20 Tf 0 1 0 rg");
  EXPECT_EQ(records[4].props["DS"], "font-family: Arial; font-size: 20pt; color: #00ff00");
  EXPECT_EQ(records[4].props["RC"], "<body>new</body>");
  EXPECT_EQ(records[0].props["DA"], "/Times New Roman 9 Tf 0 g");
  EXPECT_EQ(records[2].props["DA"], "/Helv\t11 Tf 0 g");
  // #42 is the hexadecimal code of B, so /A#42c reads as /ABc, while the double blanks around the
  // size stay.
  EXPECT_EQ(records[3].props["DA"], "/ABc  7  Tf");
  EXPECT_EQ(records[3].props["@textState"]["fontSize"], 7.0);
  // "0 g" is black, and a /DA carries no alpha, so the colour is opaque. plain() keeps key order
  // out of the comparison.
  EXPECT_EQ(plain(records[0].props["@textState"]), (Json{{"fontName", "Times New Roman"}, {"fontSize", 9.0}, {"color", 0xff000000u}}));
  // The made-up "DA" is parsed instead of compared as text, so the test fixes its meaning and not
  // its spelling.
  const auto synthesised = parseDefaultAppearance(records[1].props["DA"].get<std::string>());
  ASSERT_TRUE(synthesised) << records[1].props;
  EXPECT_EQ(synthesised->face, "Arial");
  EXPECT_EQ(synthesised->size, 10);
  EXPECT_EQ(synthesised->argb, 0xffff0000u);
}

// Covers colour given before or after the font, a face with plain or escaped blanks, and texts
// without a face or a size, which must give none. Grey 0.5 is 127.5 of 255, rounded to 128, so
// each channel is 0x80.
TEST(FreeTextStyle, ParsesWhatTheApplicationAndOtherSoftwareWrite) {
  struct Case {
    const char* da;
    std::optional<FreeTextStyle> want;
  } cases[] = {
      {"/Helv 12 Tf 0 0 1 rg", FreeTextStyle{"Helv", 12, 0xff0000ffu}},
      {"/Times New Roman 12.0 Tf 1 0 0 rg", FreeTextStyle{"Times New Roman", 12, 0xffff0000u}},
      {"/Times#20New#20Roman 8 Tf 0.5 g", FreeTextStyle{"Times New Roman", 8, 0xff808080u}},
      {"0 0 0 rg /Cour 10 Tf", FreeTextStyle{"Cour", 10, 0xff000000u}},
      {"/Helv Tf", std::nullopt},
      {"12 Tf", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = parseDefaultAppearance(c.da);
    // Compared before either value is used: from here on both hold a style or both are empty, and
    // the empty ones are skipped.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.da;
    if (!got) continue;
    EXPECT_EQ(got->face, c.want->face) << c.da;
    EXPECT_EQ(got->size, c.want->size) << c.da;
    EXPECT_EQ(got->argb, c.want->argb) << c.da;
  }
  // With eight digits the first two are the alpha, so #80ff0000 is half-transparent red; with six
  // the colour is opaque, and #00ff00 gives 0xff00ff00.
  struct StyleCase {
    const char* ds;
    uint32_t argb;
  } styles[] = {
      {"font-family: Helvetica; font-size: 12pt; color: #ff000000", 0xff000000u},
      {"font-family: Helvetica; font-size: 12pt; color: #80ff0000", 0x80ff0000u},
      {"font-size:9pt;color:#00ff00", 0xff00ff00u},
  };
  for (const StyleCase& c : styles) {
    const auto got = parseDefaultStyle(c.ds);
    ASSERT_TRUE(got) << c.ds;
    EXPECT_EQ(got->argb, c.argb) << c.ds;
  }
  // A family alone, with neither size nor colour, is not enough for a style.
  EXPECT_FALSE(parseDefaultStyle("font-family: Arial"));
  // A "DA" made from a style escapes the blanks of its face, and reads back.
  const std::string made = defaultAppearanceText(FreeTextStyle{"Times New Roman", 14, 0xff0000ffu});
  EXPECT_EQ(made.rfind("/Times#20New#20Roman 14 Tf", 0), 0u) << made;
  EXPECT_EQ(parseDefaultAppearance(made)->face, "Times New Roman");
}

// Colours lose their alpha digits, #80123456 becoming #123456, and the body takes the span's size,
// 14pt for 16pt. background-color keeps its eight digits, so a match on the mere ending "color"
// would fail here. A style with nothing to change comes back byte for byte, missing blanks
// included.
TEST(FreeTextStyle, StylesForOtherReadersHaveWebColoursAndOneSize) {
  const std::pair<const char*, const char*> cases[] = {
      {"font-family: Arial; font-size: 14pt; color: #fff44336", "font-family: Arial; font-size: 14pt; color: #f44336"},
      {"font-size:9pt;color:#00ff00", "font-size:9pt;color:#00ff00"},
      {"<body style=\"font-family:Helvetica;font-size:16pt\"><p><span style=\"font-family: Arial; font-size: 14pt; "
       "color: #80123456; background-color: #ff000000\">Hi</span></p></body>",
       "<body style=\"font-family:Helvetica;font-size:14pt\"><p><span style=\"font-family: Arial; font-size: 14pt; "
       "color: #123456; background-color: #ff000000\">Hi</span></p></body>"},
  };
  for (const auto& [given, want] : cases) EXPECT_EQ(portableStyleText(given), want);
}

TEST_F(AnnotationObjects, RecordsAreWellFormedWhateverTheFileHolds) {
  // The annotations sit on the second page, so that a link's destination can name the first one
  // and be told apart from the page it is on.
  open({TestPage{}, TestPage{.annots = {
      "<< /Type /Annot /Subtype /Line /Rect [10 10 50 50] /L [10 10 (x) 50] /BS << /W 3 >> /LE [/Circle] >>",
      "<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] /Border [0 0 2] >>",
      "<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /A << /S /Launch /F (x.exe) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /Dest [3 0 R /Fit] >>",
      "<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /Dest [99 0 R /XYZ 0 0 0] >>",
      "<< /Type /Annot /Subtype /Highlight /Rect [10 10 50 50] >>",
      "<< /Type /Annot /Subtype /Ink /Rect [10 10 50 50] /InkList 7 >>",
      "<< /Type /Annot /Subtype /Widget /Rect [10 10 50 50] >>",
      "<< /Type /Annot /Subtype /Popup /Rect [10 10 50 50] >>",
      "<< /Type /Annot /Subtype /Square >>"}}});
  std::vector<AnnotationRecord> records;
  {
    auto lock = file_->lock();
    records = readAnnotations(*file_, 1);
  }
  // Ten annotations are written, but the widget and the pop-up give no record. The square without
  // a /Rect is therefore record 7.
  ASSERT_EQ(records.size(), 8u);
  const Json& line = records[0].props;
  EXPECT_EQ(line["@thickness"], 3.0);
  // /LE should name two endings; with only one, both are read as None.
  EXPECT_EQ(line["@ending"], (Json{"None", "None"}));
  // One of the four coordinates is a string, yet the record still has two points of two numbers
  // each.
  ASSERT_EQ(line["L"].size(), 2u);
  EXPECT_EQ(line["L"][1].size(), 2u);
  // Without a /BS the width is the third number of /Border.
  EXPECT_EQ(records[1].props["@thickness"], 2.0);
  // A link that would launch a program is read as a record without an action.
  EXPECT_FALSE(records[2].props.contains("A"));
  // 3 0 R is the first page, index 0 in the record, and /Fit sets "fit".
  EXPECT_EQ(plain(records[3].props["A"]), (Json{{"type", 1}, {"dest", {{"page", 0}, {"fit", true}, {"x", 5.0}, {"y", 3.0}, {"zoom", 1.0}}}}));
  // Object 99 is no page, so the link gets no action at all.
  EXPECT_FALSE(records[4].props.contains("A"));
  // A missing /QuadPoints, and an /InkList that is a number, become empty arrays, so the record's
  // shape does not depend on the file.
  EXPECT_EQ(records[5].props["@rects"], Json::array());
  EXPECT_EQ(records[6].props["InkList"], Json::array());
  // No /Rect: the page's lower left corner, not MuPDF's infinite rectangle.
  EXPECT_EQ(records[7].props["rect"], (Json{pageX(0), pageY(0), pageX(0), pageY(0)}));
  // These hold for all eight records, also for the links, which state no line width.
  for (const AnnotationRecord& r : records) {
    EXPECT_TRUE(r.props["@thickness"].is_number()) << r.props;
    EXPECT_EQ(r.props["rect"].size(), 4u) << r.props;
  }
}

TEST_F(AnnotationObjects, FreeTextInANotoFaceEmbedsItsFontAndStaysSearchable) {
  const std::string face = "Noto Sans CJK SC";
  // The registry is a shared instance and is told of this one face. Where the face is not
  // installed the test is skipped, not failed.
  FontRegistry::instance().init({face});
  if (!FontRegistry::instance().face(face)) GTEST_SKIP() << "no " << face;
  fz_context* ctx = threadContext();
  // These characters each fit in one UTF-16 unit, so the loop below can treat a unit as a
  // character.
  const std::u16string text = u"Αλφα 中文";
  Json unicodes = Json::array(), rects = Json::array();
  // Placed about as the face sets them: wide gaps would read as blanks.
  double x = 4;
  for (char16_t c : text) {
    // Divides the Greek letters and the blank, 8 wide, from the Chinese characters, as wide as the
    // font size of 14. The seven rectangles thus run from x 4 to 4 + 5 * 8 + 2 * 14 = 72.
    const double advance = c < 0x3000 ? 8 : 14;
    unicodes.push_back(static_cast<int>(c));
    rects.push_back({x, 10, advance, 16});
    x += advance;
  }
  // "Contents" is only "x", so the searches at the end can be met only by the glyphs drawn.
  pdf_obj* annot = insert("FreeText", {{"type", "FreeText"}, {"rect", {pageX(100), pageY(200), pageX(300), pageY(170)}},
                                       {"Contents", "x"},
                                       {"@paragraph", {{"unicodes", unicodes}, {"rects", rects}, {"faceName", face},
                                                       {"fontSize", 14}, {"color", 0xff000000u}}}});
  pdf_obj* font = pdf_dict_get_val(ctx, pdf_dict_getp(ctx, normalAppearance(annot), "Resources/Font"), 0);
  // With Identity-H the codes in the content are not characters, so searching and copying depend
  // on the ToUnicode map checked below.
  EXPECT_TRUE(pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type0)));
  EXPECT_TRUE(pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Encoding)), PDF_NAME(Identity_H)));
  EXPECT_TRUE(pdf_is_stream(ctx, pdf_dict_get(ctx, font, PDF_NAME(ToUnicode))));
  pdf_drop_obj(ctx, annot);

  // Page pictures show it: dark pixels inside the box, at 1 pixel a point.
  std::vector<uint8_t> rows(612 * 792 * 4);
  {
    auto lock = file_->lock();
    ASSERT_TRUE(drawPage(*file_, 0, 612, 792, std::nullopt, rows.data(), 612 * 4));
  }
  int dark = 0;
  // Picture rows count from the top, so user-space y 170 to 200 is rows 592 to 621. The second of
  // a pixel's four bytes is enough to tell dark text from white paper.
  for (int y = 792 - 200; y < 792 - 170; ++y) {
    for (int x = 100; x < 300; ++x) dark += rows[(static_cast<size_t>(y) * 612 + x) * 4 + 1] < 100 ? 1 : 0;
  }
  // A low bar: it shows that something was drawn, not that the shapes are right.
  EXPECT_GT(dark, 50);

  // The saved file holds the text for searching and copying.
  const auto saved = temp_ / "saved.pdf";
  {
    auto lock = file_->lock();
    // Zeroed options ask for a plain, complete save rather than an incremental one.
    pdf_write_options options{};
    pdf_save_document(ctx, file_->document(), saved.c_str(), &options);
  }
  // Opened with MuPDF directly instead of PdfFile, so what is found comes from the saved file
  // alone.
  fz_document* doc = fz_open_document(ctx, saved.c_str());
  fz_page* page = fz_load_page(ctx, doc, 0);
  // With the annotations, which MuPDF's own text extraction leaves out.
  fz_stext_page* stext = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
  fz_device* device = fz_new_stext_device(ctx, stext, nullptr);
  fz_run_page(ctx, page, device, fz_identity, nullptr);
  // A device has to be closed before it is dropped, so that it finishes its output.
  fz_close_device(ctx, device);
  fz_drop_device(ctx, device);
  fz_quad hits[4];

  // The result counts the quads hit: 1 means the word was found once and in one piece, without a
  // gap read as a blank.
  EXPECT_EQ(fz_search_stext_page(ctx, stext, "中文", nullptr, hits, 4), 1);
  EXPECT_EQ(fz_search_stext_page(ctx, stext, "Αλφα", nullptr, hits, 4), 1);
  fz_drop_stext_page(ctx, stext);
  fz_drop_page(ctx, page);
  fz_drop_document(ctx, doc);
}

}  // namespace
}  // namespace zelk::testing
