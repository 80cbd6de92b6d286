#pragma once

// Small PDF files written byte by byte, for cases the samples do not cover.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "second_reader.h"

namespace zelk::testing {

struct TestPage {
  double width = 612;   // points, MediaBox
  double height = 792;
  int rotate = 0;
  std::string content;  // content stream, e.g. "0 0 1 rg 10 10 50 50 re f"
  // Direct annotation dictionaries of the page's /Annots. Page i is object
  // 3 + 2 × i, for destinations.
  std::vector<std::string> annots = {};
  // The page's /Resources dictionary, when its content needs one.
  std::string resources = {};
};

// A /Resources entry naming Helvetica /F1, for pages with text.
inline const std::string kHelveticaResources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

struct TestPdfOptions {
  // An /Encrypt dictionary naming a security handler nobody implements.
  bool unknownSecurityHandler = false;
  // The page tree's /Count as written, instead of the number of pages.
  std::optional<std::string> claimedCount;
  // References written into the page tree's /Kids after the pages' own,
  // e.g. "2 0 R" for a tree that contains itself.
  std::string extraKids;
  // Entries written into the catalog, e.g. "/Outlines 5 0 R".
  std::string catalogEntries;
  // Objects written after the pages' objects: the first is number
  // 3 + 2 × pages, the next one more, and so on.
  std::vector<std::string> extraObjects;
  // Entries written into the trailer, e.g. "/Info 5 0 R".
  std::string trailerEntries;
  // The page tree and its pages without /Type, as some producers write
  // them.
  bool untypedPages = false;
  // The cross-reference table lists only this many objects, the last of
  // them at a wrong offset: MuPDF repairs the file when it first loads
  // that object, and only then finds the rest.
  std::optional<size_t> listedObjects;
};

void writeTestPdf(const std::filesystem::path& file, const std::vector<TestPage>& pages,
                  const TestPdfOptions& options = {});

struct Photo {
  int width = 400;  // pixels; 300 high
  int components = 3;
  bool shared = false;  // one image object drawn on every page, else one each
  bool stencil = false;  // the first page also shows a 1-bit stencil mask
};

// One page per entry of `inches`, showing a photo drawn that wide (its
// page as large as the photo).
void writePhotoFile(const std::filesystem::path& file, const Photo& photo, const std::vector<double>& inches);

// A CMYK JPEG file of one colour given as C, M, Y, K. With `adobeMarker`
// as photo editors write it: the marker, and samples stored inverted (255 is
// no ink); without, as other encoders do: plain samples and no marker.
void writeCmykJpeg(const std::filesystem::path& file, std::array<uint8_t, 4> cmyk, bool adobeMarker);

// An RGB JPEG file of `width` x `height` pixels, its top half red and its
// bottom half blue as stored, with an Exif orientation tag (1 to 8; 6 says
// to show it turned a quarter clockwise, as a phone held upright writes).
void writeOrientedJpeg(const std::filesystem::path& file, int width, int height, int exifOrientation);

// A page as MuPDF alone draws it (pageNumber counts from 1), 72 dots per
// inch: what the program shows, for comparing with the other readers.
second_reader::Picture muPdfPicture(const std::filesystem::path& file, int pageNumber = 1);

// Every byte of a file; empty when it cannot be read.
std::string fileBytes(const std::filesystem::path& file);

// The number of page objects a file holds, in its page tree or not; -1
// when it does not open.
int pageObjects(const std::filesystem::path& file);

// The width of each page's MediaBox in page order (pages of writeTestPdf
// told apart by width); empty when the file does not open.
std::vector<double> pageWidths(const std::filesystem::path& file);

// An image object of a file, as stored.
struct StoredImage {
  int width = 0;
  int height = 0;
  std::string filter;  // the first filter's name, "" for none
  bool stencil = false;  // /ImageMask
};

// Every image object a file holds, by object number; empty when the file
// does not open (without a password).
std::vector<StoredImage> storedImages(const std::filesystem::path& file);

// A file's objects as qpdf reads them, in its JSON form (names "/N",
// strings "u:text"); none when qpdf cannot read the file.
class QpdfObjects {
 public:
  explicit QpdfObjects(const std::filesystem::path& file);
  // The object a reference ("12 0 R") names (of a stream, its
  // dictionary); anything else as it is.
  nlohmann::ordered_json value(const nlohmann::ordered_json& reference) const;
  // The document catalog.
  nlohmann::ordered_json root() const;

 private:
  nlohmann::ordered_json objects_;
};

// One widget of a file's form as qpdf reads it.
struct FormWidget {
  std::string name;    // its field's full name
  std::string value;   // qpdf's JSON form: "u:text", "/Name"; "" for none
  int page = 0;        // from 1
  std::string object;  // "12 0 R"
};

// Every widget of the file's form, as qpdf finds them; empty when qpdf
// cannot read the file.
std::vector<FormWidget> qpdfFormWidgets(const std::filesystem::path& file);

// The values of the widgets on `page`, sorted.
std::vector<std::string> valuesOnPage(const std::vector<FormWidget>& widgets, int page);

// The widget objects, and the field names, that have widgets on more than
// one page, one a line: "" when there are none.
std::string sharedAcrossPages(const std::vector<FormWidget>& widgets);

// Where each link annotation of the file leads, as qpdf reads it, by its
// /NM: the page (from 1) and the view, as "2 /XYZ 0 700 0"; "" for a
// link that leads to no page of the file.
std::map<std::string, std::string> qpdfLinkTargets(const std::filesystem::path& file);

}  // namespace zelk::testing
