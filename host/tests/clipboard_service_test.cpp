#include "host/core/clipboard_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/os/fake/fake_file_system.h"
#include "host/os/fake/fake_image_codec.h"
#include "host/os/fake/fake_system_clipboard.h"
#include "host/os/linux/linux_file_system.h"
#include "host/os/linux/qt_image_codec.h"
#include "host/os/linux/qt_system_clipboard.h"
#include "temporary_folder.h"
#include "test_application.h"
#include "test_paths.h"

namespace gui {
namespace {

using nlohmann::json;
using Entries = std::vector<ClipboardEntry>;

// Itself JSON, but carried as plain text: the read test expects it back as one string, not as a
// parsed object.
const std::string kPrivateData = R"({"documentId":7,"pageId":3,"id":41,"domain":"ANNOTATION"})";

// Member order matters: the clipboard is built on the three fakes and removes its files when it
// ends, so it is declared last and destroyed first. Tests change the fakes after it is built, and
// it sees those changes.
class ClipboardServiceTest : public ::testing::Test {
 protected:
  // The fake codec turns "image:jpeg" into "png:jpeg", so a result shows both that a conversion
  // took place and from what. Content without that beginning, as in broken.jpg, counts as
  // undecodable.
  void SetUp() override {
    files.files["/docs/a.pdf"] = "%PDF-1.7 a";
    files.files["/docs/photo.jpg"] = "image:jpeg";
    files.files["/docs/broken.jpg"] = "not an image";
  }
  std::string folder() const { return files.privateTemporaryDirectory; }
  // The expected path of a copied file: clipName(2, ".pdf") is the private folder followed by
  // "/folivra-clip-77-2.pdf". 77 is the number given to the service's constructor.
  std::string clipName(int counter, const char* suffix) const {
    return folder() + "/folivra-clip-77-" + std::to_string(counter) + suffix;
  }
  // The items with each file named by "url" in place of its content.
  json withContents(json items) {
    // File names change from read to read as the counter rises, so comparing contents keeps the
    // expected tables free of counters. A file that cannot be read becomes "(no file)", which
    // matches no expected item.
    for (json& item : items) {
      if (item.contains("url")) item["url"] = files.read(item["url"]).value_or("(no file)");
    }
    return items;
  }

  FakeSystemClipboard system;
  FakeImageCodec codec;
  FakeFileSystem files;
  Clipboard clipboard{system, codec, files, 77};
};

// Text goes out under two MIME types, and the comparison covers the order of the entries too.
// Items of the wrong shape are skipped one by one without an exception.
TEST_F(ClipboardServiceTest, WritesEachItemByTheTable) {
  const struct {
    json items;
    Entries entries;
  } cases[] = {
      {json::parse(R"([{"format":"text","data":"abc"}])"),
       {{kTextMimeType, "abc"}, {kPlainTextMimeType, "abc"}}},
      {json::parse(R"([{"format":"folivra.mac/private","data":"ref"},{"format":"pdf","url":"/docs/a.pdf"}])"),
       {{kPrivateMimeType, "ref"}, {kPdfMimeType, "%PDF-1.7 a"}}},
      // Every image file is put as PNG, whatever its own format.
      {json::parse(R"([{"format":"image/jpeg","url":"/docs/photo.jpg"}])"), {{kPngMimeType, "png:jpeg"}}},
      {json::parse(R"([{"format":"image/*","url":"/docs/photo.jpg"}])"), {{kPngMimeType, "png:jpeg"}}},
      // A later item of the same kind replaces the earlier one.
      {json::parse(R"([{"format":"text","data":"a"},{"format":"text","data":"b"}])"),
       {{kTextMimeType, "b"}, {kPlainTextMimeType, "b"}}},
      // What cannot be read, or is not the application's, puts nothing.
      {json::parse(R"([{"format":"pdf","url":""}])"), {}},
      {json::parse(R"([{"format":"pdf","url":"/docs/missing.pdf"}])"), {}},
      {json::parse(R"([{"format":"pdf"}])"), {}},
      {json::parse(R"([{"format":"image/png","url":"/docs/broken.jpg"}])"), {}},
      {json::parse(R"([{"format":"text","data":3},{"format":"folivra.mac/private"},{"format":"html","data":"x"},
                       7,{"data":"no format"}])"),
       {}},
      {json::parse(R"({"format":"text","data":"not a list"})"), {}},
  };
  for (const auto& testCase : cases) {
    // Starting from foreign content shows that a write replaces the whole clipboard: even a
    // request that yields no entry, or is not a list, leaves it empty.
    system.entries = {{"text/html", "earlier content of another program"}};
    clipboard.Write(testCase.items);
    EXPECT_EQ(system.entries, testCase.entries) << testCase.items;
  }
}

TEST_F(ClipboardServiceTest, ReadsThePrivateItemFirstThenOneOfPdfImageAndText) {
  const struct {
    Entries entries;
    // The JSON library makes an object of a braced list of name and value pairs, so the extra pair
    // of braces around it makes a list holding one item.
    json items;
    json formats;
  } cases[] = {
      {{{kTextMimeType, "abc"}}, {{{"format", "text"}, {"data", "abc"}}}, {{{"format", "text"}}}},
      // Other programs offer plain text, some with a terminating zero.
      {{{kPlainTextMimeType, std::string("abc\0", 4)}}, {{{"format", "text"}, {"data", "abc"}}}, {{{"format", "text"}}}},
      {{{kPlainTextMimeType, "plain"}, {kTextMimeType, "utf-8"}}, {{{"format", "text"}, {"data", "utf-8"}}},
       {{{"format", "text"}}}},
      {{{kPlainTextMimeType, "abc"}, {kPrivateMimeType, kPrivateData}},
       {{{"format", "folivra.mac/private"}, {"data", kPrivateData}}, {{"format", "text"}, {"data", "abc"}}},
       {{{"format", "folivra.mac/private"}}, {{"format", "text"}}}},
      {{{kPrivateMimeType, ""}}, {{{"format", "folivra.mac/private"}}}, {{{"format", "folivra.mac/private"}}}},
      {{{kTextMimeType, "abc"}, {"image/bmp", "image:bmp"}, {kPdfMimeType, "%PDF"}},
       {{{"format", "pdf"}, {"url", "%PDF"}}},
       {{{"format", "pdf"}}}},
      // PNG is taken before the other images on offer; each becomes PNG.
      {{{"image/bmp", "image:bmp"}, {kPngMimeType, "image:png"}, {kTextMimeType, "abc"}},
       {{{"format", "image/png"}, {"url", "png:png"}}},
       {{{"format", "image/*"}}}},
      {{{"image/x-portable-anymap", "image:pnm"}}, {{{"format", "image/png"}, {"url", "png:pnm"}}},
       {{{"format", "image/*"}}}},
      // Content that cannot be copied out is passed over.
      {{{kPdfMimeType, ""}, {kTextMimeType, "abc"}}, {{{"format", "text"}, {"data", "abc"}}}, {{{"format", "pdf"}}}},
      {{{"image/bmp", "malformed"}, {kPngMimeType, "also malformed"}}, json::array(), {{{"format", "image/*"}}}},
      {{{"image/bmp", "malformed"}, {kTextMimeType, "abc"}}, {{{"format", "text"}, {"data", "abc"}}},
       {{{"format", "image/*"}}}},
      {{{"text/html", "<b>x</b>"}}, json::array(), json::array()},
      {{}, json::array(), json::array()},
  };
  for (const auto& testCase : cases) {
    system.entries = testCase.entries;
    // Counted anew for each case, because the files made by the full reads of earlier cases stay
    // until the clipboard ends. For the same reason the formats are read before the contents.
    const std::size_t fileCount = files.files.size();
    EXPECT_EQ(clipboard.Read(true), testCase.formats) << testCase.items;
    EXPECT_EQ(files.files.size(), fileCount) << "formats only make no file";
    EXPECT_EQ(withContents(clipboard.Read(false)), testCase.items);
    EXPECT_EQ(system.entries, testCase.entries) << "reading changes nothing";
  }
}

// The counter moves past every name it tries, free or taken, and never goes back. The first read
// takes 0, the second finds 1 taken and uses 2.
TEST_F(ClipboardServiceTest, EveryReadMakesANewFileAndNeverReusesAName) {
  system.entries = {{kPdfMimeType, "%PDF-1.7 copied"}};
  files.files[clipName(1, ".pdf")] = "someone else's";
  EXPECT_EQ(clipboard.Read(false), json::parse(R"([{"format":"pdf","url":")" + clipName(0, ".pdf") + "\"}]"));
  EXPECT_EQ(clipboard.Read(false), json::parse(R"([{"format":"pdf","url":")" + clipName(2, ".pdf") + "\"}]"));
  EXPECT_EQ(files.files[clipName(1, ".pdf")], "someone else's");

  // After 64 taken names the document is passed over, as a failed copy is.
  for (int counter = 3; counter < 3 + 64; ++counter) files.files[clipName(counter, ".pdf")] = "taken";
  // Gives the reads something to fall back to once the PDF cannot be copied out.
  system.entries.emplace_back(kTextMimeType, "abc");
  // This read tries the 64 names 3 to 66, finds all of them taken and goes on to the text.
  EXPECT_EQ(clipboard.Read(false), json::parse(R"([{"format":"text","data":"abc"}])"));
  // The failed read still used up its names, so this one starts at 67 and succeeds at once.
  EXPECT_EQ(clipboard.Read(false), json::parse(R"([{"format":"pdf","url":")" + clipName(67, ".pdf") + "\"}]"));

  // Without a private folder nothing is copied out.
  files.privateTemporaryDirectory.clear();
  EXPECT_EQ(clipboard.Read(false), json::parse(R"([{"format":"text","data":"abc"}])"));
}

// Only files this object made are removed. PDF and PNG copies share one counter, so with 0 taken
// the image gets 1 and the document 2.
TEST_F(ClipboardServiceTest, TheFilesItMadeGoWhenItEnds) {
  files.files[clipName(0, ".png")] = "another run's";
  {
    // A second clipboard in its own block, so that its destructor runs before the checks below.
    // The fixture's clipboard has the same number but makes no file here.
    Clipboard ending(system, codec, files, 77);
    system.entries = {{kPngMimeType, "image:a"}};
    ending.Read(false);
    system.entries = {{kPdfMimeType, "%PDF"}};
    ending.Read(false);
    // The second read leaves the file of the first in place, as a program may still be using the
    // path it was given.
    EXPECT_TRUE(files.exists(clipName(1, ".png")));
    EXPECT_TRUE(files.exists(clipName(2, ".pdf")));
  }
  EXPECT_FALSE(files.exists(clipName(1, ".png")));
  EXPECT_FALSE(files.exists(clipName(2, ".pdf")));
  EXPECT_EQ(files.read(clipName(0, ".png")), "another run's");
}

TEST_F(ClipboardServiceTest, ClearEmptiesTheClipboardOfOtherProgramsContent) {
  system.entries = {{"text/html", "<b>x</b>"}, {kTextMimeType, "x"}};
  clipboard.Clear();
  EXPECT_TRUE(system.entries.empty());
}

// A format Qt cannot write leaves the bytes empty, which the table below would then report as a
// picture that does not decode.
std::string Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

TEST(QtImageCodec, DecodesWhatQtReadsWithinItsAllocationLimit) {
  // Unequal sides, so that swapped width and height would show in the size check.
  QImage picture(7, 5, QImage::Format_RGB32);
  picture.fill(Qt::red);
  // A valid header of a 60000 × 60000 picture: 14 GB once decoded.
  const char hugeHeader[] =
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\xea\x60\x00\x00\xea\x60\x08\x06"
      "\x00\x00\x00\x80\xd2\x75\x42\x00\x00\x00\x0b\x49\x44\x41\x54\x78\x9c\x63\x60\x80\x01\x00\x00\x0a\x00\x01"
      "\x7f\x80\x74\x5e\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
  // The signature and header chunk of a PNG take 8 + 25 = 33 bytes, so the one cut at 40 keeps a
  // whole header but no pixels: a valid header alone must not count as a picture.
  const struct {
    const char* name;
    std::string encoded;
    bool decodes;
  } cases[] = {
      {"png", Encoded(picture, "PNG"), true},
      {"bmp", Encoded(picture, "BMP"), true},
      {"jpeg", Encoded(picture, "JPEG"), true},
      {"truncated png", Encoded(picture, "PNG").substr(0, 40), false},
      {"not an image", "GIF89a but nothing more", false},
      {"empty", "", false},
      {"beyond the allocation limit", std::string(hugeHeader, sizeof hugeHeader - 1), false},
  };
  QtImageCodec codec;
  for (const auto& testCase : cases) {
    const auto png = codec.toPng(testCase.encoded);
    // Stops the test on a mismatch, since the lines below rely on a value where one is expected.
    ASSERT_EQ(png.has_value(), testCase.decodes) << testCase.name;
    if (!png) continue;
    const QImage decoded = QImage::fromData(QByteArray::fromStdString(*png), "PNG");
    EXPECT_EQ(decoded.size(), QSize(7, 5)) << testCase.name;
  }
}

// The same round trips once more through the system clipboard on Qt (the
// offscreen platform keeps it in the process) and real files.
class QtClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string sample = std::string(test_paths::samplePdfs()) + "/libre-office-link.pdf";
    if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no sample PDFs";
    // Copied into a string before the variable is set, because setenv may invalidate the pointer
    // getenv returned.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) keptRuntime = runtime;
    ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    std::filesystem::copy_file(sample, document);
  }
  // The optional tells a variable that was not set from one set to empty text, so each is put back
  // as it was.
  void TearDown() override {
    if (keptRuntime) {
      ::setenv("XDG_RUNTIME_DIR", keptRuntime->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  // A file that cannot be opened reads as empty text, so equal contents alone do not prove that a
  // file exists.
  static std::string contentOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  // Declared first, so that the Qt application exists before the members that use Qt and outlives
  // them.
  TestApplication<> application;
  TemporaryFolder folder;
  const std::string document = folder / "a document.pdf";
  QtSystemClipboard system;
  QtImageCodec codec;
  // Built before SetUp points XDG_RUNTIME_DIR at the temporary folder. The test expects copies
  // under that folder, so the variable has to be looked up later than construction.
  LinuxFileSystem files;
  std::optional<std::string> keptRuntime;
};

TEST_F(QtClipboardTest, RoundTripsThroughTheSystemClipboard) {
  Clipboard clipboard(system, codec, files, 77);
  clipboard.Write(json::parse(R"([{"format":"folivra.mac/private","data":"ref"},{"format":"text","data":"Größe"}])"));
  EXPECT_EQ(clipboard.Read(false), json::parse(R"([{"format":"folivra.mac/private","data":"ref"},
                                                   {"format":"text","data":"Größe"}])"));
  // Other programs read the text as Qt's own.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Größe");

  clipboard.Write({{{"format", "pdf"}, {"url", document}}});
  const json first = clipboard.Read(false);
  const json second = clipboard.Read(false);
  // Ends the test before an item that is not there is indexed.
  ASSERT_EQ(first.size(), 1u);
  const std::string copy = first[0]["url"];
  EXPECT_NE(copy, second[0]["url"]);
  EXPECT_EQ(std::filesystem::path(copy).parent_path(),
            folder.path() / ("folivra-" + std::to_string(::geteuid())) / "host");
  EXPECT_EQ(contentOf(copy), contentOf(document));
  struct stat info {};
  ASSERT_EQ(::stat(copy.c_str(), &info), 0);
  // The mask leaves the permission bits: only the owner may read and write the copy.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Another program's bitmap becomes a PNG file; a broken one gives no item.
  QImage picture(7, 5, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  // setMimeData takes ownership, so neither object made here is deleted by the test.
  auto* data = new QMimeData;
  data->setData("image/bmp", QByteArray::fromStdString(Encoded(picture, "BMP")));
  QGuiApplication::clipboard()->setMimeData(data);
  EXPECT_EQ(clipboard.Read(true), json::parse(R"([{"format":"image/*"}])"));
  const json image = clipboard.Read(false);
  ASSERT_EQ(image.size(), 1u);
  EXPECT_EQ(image[0]["format"], "image/png");
  EXPECT_EQ(QImage(QString::fromStdString(image[0]["url"]), "PNG").size(), QSize(7, 5));
  data = new QMimeData;
  data->setData("image/bmp", "BM broken");
  QGuiApplication::clipboard()->setMimeData(data);
  EXPECT_EQ(clipboard.Read(false), json::array());

  // The path comes from an earlier read, and its file is still there because the clipboard that
  // made it is alive.
  clipboard.Write({{{"format", "image/png"}, {"url", image[0]["url"]}}});
  EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("image/png"));
  clipboard.Clear();
  EXPECT_EQ(clipboard.Read(true), json::array());
}

}  // namespace
}  // namespace gui
