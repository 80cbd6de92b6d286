/*
 * Checks the small value types of the PDF layer against literal expected results. Document
 * addresses and destinations are compared and printed, format names are turned into file
 * extensions, engine type names are looked up as element kinds, and lists of pages are packed into
 * 32-bit entries. Most tests walk a table and need no setup; the mode test alone opens an editor,
 * because modes belong to one.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "pdf/src/element_type.h"
#include "pdf/src/mode.h"
#include "pdf/src/reorganize.h"
#include "pdf/src/uri.h"
#include "tests/support/editor_fixture.h"

namespace folivra {
namespace {

// The password counts for equality but is left out of the text, so printing an address does not
// show it.
TEST(URI, EqualityHashAndTextLeaveOutNothingButThePassword) {
  URI a{"/docs/a.pdf", "one"};
  URI b{"/docs/a.pdf", "two"};
  EXPECT_NE(a, b);
  EXPECT_EQ(a, (URI{"/docs/a.pdf", "one"}));
  // Three insertions give two elements: the second a is a duplicate, while b differs from it in
  // the password alone.
  std::unordered_set<URI, URIHash> set{a, b, a};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(a.toString(), "/docs/a.pdf");
  EXPECT_EQ(URI::empty(), URI{});
}

TEST(Destination, EqualityAndText) {
  // The text holds just the page and the position. Two destinations that differ in zoom or fit can
  // therefore print alike and still be unequal, so the text is no substitute for comparing.
  Destination d{3, {10, 20.5}, 1.5, false};
  Destination fitting = d;
  fitting.fit = true;
  EXPECT_NE(d, fitting);
  EXPECT_EQ(d, (Destination{3, {10, 20.5}, 1.5, false}));
  EXPECT_EQ(d.toString(), "P3/(10,20.5)");
  EXPECT_EQ(toString(EndingStyle::openArrow), "EndingStyle.openArrow");
}

TEST(FormatExtension, KnownNamesOnlyExactly) {
  std::vector<std::pair<std::string, std::string>> table = {
      {"text", "txt"}, {"html", "html"}, {"markdown", "md"}, {"rtf", "rtf"}, {"image/tiff", "tiff"},
      {"image/jpeg", "jpg"}, {"image/jpeg2000", "jp2"}, {"image/gif", "gif"}, {"image/png", "png"},
      {"pdf", "pdf"}, {"TEXT", ""}, {"image/*", ""}, {"", ""}};
  for (const auto& [name, extension] : table) EXPECT_EQ(formatExtentsion(name), extension) << name;
}

// Only the extension asked for counts as already there: notes.txt wanted as html becomes
// notes.txt.html, and the ".2" of "notes v1.2" is kept as part of the name. Case is ignored
// (Notes.HTML stays), and a trailing dot is used rather than doubled. With an empty extension or
// an empty path, the path comes back unchanged.
TEST(FormatExtension, AddedUnlessTheNameEndsWithIt) {
  const std::tuple<std::string, std::string, std::string> table[] = {
      {"/out/export1", "md", "/out/export1.md"},    {"/out/notes.md", "md", "/out/notes.md"},
      {"/out/notes.txt", "html", "/out/notes.txt.html"}, {"/out.d/export1", "txt", "/out.d/export1.txt"},
      {"/out/notes v1.2", "html", "/out/notes v1.2.html"}, {"/out/export1.", "html", "/out/export1.html"},
      {"/out/Notes.HTML", "html", "/out/Notes.HTML"},
      {"/out/export1", "", "/out/export1"},         {"", "md", ""}};
  for (const auto& [path, extension, want] : table) EXPECT_EQ(withExtension(path, extension), want) << path;
}

// The same engine name means different things by domain: "Text" is a note among annotations but
// text among contents. An unknown content name gives null, so callers must check before they
// dereference.
TEST(ElementKinds, LookupByEngineTypeDependsOnTheDomain) {
  EXPECT_EQ(AnnotationType::from("Text"), AnnotationTypes::note());
  EXPECT_EQ(ContentType::from("Text"), ContentTypes::text());
  EXPECT_EQ(AnnotationType::from("FreeText"), AnnotationTypes::text());
  EXPECT_EQ(ContentType::from("Ink"), nullptr);

  // An unknown annotation name gives a placeholder instead of null, and a new one at each lookup,
  // so two placeholders for the same name do not compare equal.
  ElementTypePtr placeholder = AnnotationType::from("freetext");
  EXPECT_EQ(placeholder->label, "UN-SUPPORTED");
  EXPECT_EQ(placeholder->domain, kAnnotationDomain);
  EXPECT_NE(AnnotationType::from("freetext"), placeholder);
  // A popup kind exists, yet looking up "Popup" does not lead to it.
  EXPECT_NE(AnnotationType::from("Popup"), AnnotationTypes::popup());
  for (const ElementTypePtr& kind : {placeholder, AnnotationTypes::popup()}) {
    EXPECT_FALSE(AnnotationType::supported(*kind));
    EXPECT_FALSE(AnnotationType::isTextMarkup(*kind));
  }
  EXPECT_TRUE(AnnotationType::supported(*AnnotationTypes::stamp()));
  EXPECT_TRUE(AnnotationType::isTextMarkup(*AnnotationTypes::strikeout()));
}

TEST(ElementKinds, ListsAndDescriptors) {
  std::vector<std::string> types;
  for (const ElementTypePtr& kind : AnnotationTypes::supported()) types.push_back(kind->type);
  // The comparison covers the order as well as the content, so a new kind must be added at its
  // exact place here.
  EXPECT_EQ(types, (std::vector<std::string>{"Highlight", "Underline", "StrikeOut", "Square", "Circle", "Line", "Ink",
                                             "FreeText", "Text", "Link", "FVSignature", "Stamp"}));
  EXPECT_EQ(ContentTypes::all().size(), 3u);
  EXPECT_EQ(AnnotationTypes::highlight()->label, "Highlight");
  EXPECT_EQ(AnnotationTypes::link()->intent->typeName(), "EditContentLinkIntent");
  EXPECT_EQ(AnnotationTypes::note()->activeIcon, "messages-bubble-square-text");
  EXPECT_FALSE(AnnotationTypes::ink()->activeIcon);
  EXPECT_EQ(ContentTypes::image()->domain, kContentDomain);
}

class ModeTest : public testing::EditorFixture {};

TEST_F(ModeTest, ModesNameTheirDomainAndLabel) {
  Editor& editor = openEditor();
  // Compared by address: the current mode is one of the editor's own mode objects, not a copy.
  EXPECT_EQ(&editor.mode(), &editor.noneMode());
  EXPECT_TRUE(editor.noneMode().isNone());
  EXPECT_EQ(editor.annotationMode().toString(), "ANNOTATION");
  EXPECT_TRUE(editor.contentMode().isContent());
  EXPECT_EQ(editor.noneMode().label().name(), "None");
  EXPECT_EQ(editor.annotationMode().label().name(), "Annotate");
  EXPECT_EQ(editor.contentMode().label().name(), "Edit");

  int notified = 0;
  editor.annotationMode().addListener([&] { ++notified; });
  editor.annotationMode().setActiveType(AnnotationTypes::ink());
  editor.annotationMode().setActiveType(AnnotationTypes::ink());
  EXPECT_EQ(notified, 2);  // the same kind again still notifies
  EXPECT_EQ(editor.annotationMode().activeType(), AnnotationTypes::ink());
}

// The low 16 bits hold the page index, the next 8 the file number, bits 24 and 25 the quarter
// turns, and the top bit marks a page of another file. So 0x83000000 is page 0 of file 0, turned
// by 270 degrees. A blank page has the index 0xFFFF without the top bit.
TEST(Reorganize, EntriesPackSourceFileAndRotation) {
  using Source = ReorganizePage::Source;
  URI first{"/docs/first.pdf", ""};
  URI second{"/docs/second.pdf", ""};
  struct Case {
    ReorganizePage page;
    std::uint32_t entry;
  };
  std::vector<Case> cases = {
      {{Source::thisDocument, 4, {}, 0}, 4u},
      {{Source::thisDocument, 65534, {}, 180}, 0x0200FFFEu},
      {{Source::blank, 0, {}, 90}, 0x0100FFFFu},
      {{Source::otherFile, 7, first, 0}, 0x80000007u},
      {{Source::otherFile, 2, second, 90}, 0x81010002u},  // third page of the second file, a quarter turn
      {{Source::otherFile, 0, first, 270}, 0x83000000u},
  };
  std::vector<ReorganizePage> pages;
  for (const Case& c : cases) pages.push_back(c.page);
  ReorganizePayload payload = encodeReorganize(pages);
  ASSERT_EQ(payload.entries.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(payload.entries[i], cases[i].entry) << i;
  // Files are numbered by first appearance and listed once: first is used by two pages but stays
  // number 0.
  EXPECT_EQ(payload.uris, (std::vector<URI>{first, second}));
}

TEST(Reorganize, RefusesWhatTheEntriesCannotHold) {
  using Source = ReorganizePage::Source;
  // Eight bits number 256 files, 0 to 255. The 257th differs from /f0 in its password alone, which
  // is enough to need a number of its own.
  std::vector<ReorganizePage> manyFiles;
  for (int i = 0; i < 256; ++i) manyFiles.push_back({Source::otherFile, 0, URI{"/f" + std::to_string(i), ""}, 0});
  EXPECT_EQ(encodeReorganize(manyFiles).uris.size(), 256u);
  manyFiles.push_back({Source::otherFile, 0, URI{"/f0", "other password"}, 0});
  EXPECT_THROW(encodeReorganize(manyFiles), ReorganizeTooComplex);

  // Index 65535 is refused because it marks a blank page, which leaves 65534 as the highest.
  // Rotations must be 0, 90, 180 or 270: 360 is not reduced to 0.
  for (ReorganizePage bad : {ReorganizePage{Source::thisDocument, 65535, {}, 0},
                             ReorganizePage{Source::thisDocument, -1, {}, 0},
                             ReorganizePage{Source::thisDocument, 0, {}, 45},
                             ReorganizePage{Source::blank, 0, {}, 360}})
    EXPECT_THROW(encodeReorganize({bad}), ReorganizeTooComplex);
}

}  // namespace
}  // namespace folivra
