/*
 * Builds small PDF and JPEG files for tests and reads PDF files back through MuPDF or the qpdf
 * command line tool. The PDF writer collects numbered objects as text, notes the byte offset of
 * each while printing them, then adds the cross-reference table and trailer; the photo writer
 * prepares pages and images and hands them to it. Both rely on one numbering, in which a page and
 * its content are neighbours and extra objects follow the last page. The qpdf readers look
 * references up in parsed JSON.
 */
#include "test_pdfs.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "jpeg_encoding.h"
#include "mupdf_context.h"
#include "second_reader.h"

namespace zelk::testing {

namespace {

// A photograph-like picture: smooth colour waves with a little grain.
std::string photoSamples(int width, int height, int components, int seed) {
  std::string samples;
  // A fixed generator: the unsigned arithmetic wraps modulo 2^32, so a seed gives the same grain
  // on each run, and another seed changes both grain and waves.
  uint32_t grain = 12345u + static_cast<uint32_t>(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        grain = grain * 1664525u + 1013904223u;
        const double wave = std::sin(x / (17.0 + 5 * c) + seed) * std::cos(y / (23.0 + 3 * c) - seed);
        // The top three bits of grain give 0 to 7, so the noise is -4 to 3 and a sample stays
        // between 128 - 100 - 4 = 24 and 128 + 100 + 3 = 231, which fits a byte.
        samples.push_back(static_cast<char>(std::lround(128 + 100 * wave + static_cast<int>(grain >> 29) - 4)));
      }
    }
  }
  return samples;
}

// Compresses into the zlib format that /FlateDecode reads. The buffer starts at the worst-case
// size; compress2 replaces size with the length really used, and the string is cut to it so that
// /Length counts no trailing zeros.
std::string deflated(const std::string& bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), 6);
  out.resize(size);
  return out;
}

}  // namespace

// An object's number is its index in the list plus one. With two pages, the pages are 3 and 5,
// their contents 4 and 6, and the first extra object is 7. The references written here and by
// callers depend on this order of push_back calls.
void writeTestPdf(const std::filesystem::path& file, const std::vector<TestPage>& pages,
                  const TestPdfOptions& options) {
  // Objects: 1 catalog, 2 page tree, then a page and its content per page,
  // then the extra objects, then the encryption dictionary.
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R " + options.catalogEntries + ">>");
  std::ostringstream kids;
  for (size_t i = 0; i < pages.size(); ++i) kids << (3 + 2 * i) << " 0 R ";
  const std::string treeType = options.untypedPages ? "" : "/Type /Pages ";
  const std::string pageType = options.untypedPages ? "" : "/Type /Page ";
  // The claimed count goes in as raw text, so a test can write one that disagrees with /Kids or is
  // no number at all.
  objects.push_back("<< " + treeType + "/Kids [" + kids.str() + options.extraKids + "] /Count " +
                    options.claimedCount.value_or(std::to_string(pages.size())) + " >>");
  for (size_t i = 0; i < pages.size(); ++i) {
    const TestPage& page = pages[i];
    std::ostringstream dict;
    dict << "<< " << pageType << "/Parent 2 0 R /MediaBox [0 0 " << page.width << " " << page.height << "] /Rotate "
         << page.rotate << " /Contents " << (4 + 2 * i) << " 0 R";
    if (!page.resources.empty()) dict << " /Resources " << page.resources;
    if (!page.annots.empty()) {
      dict << " /Annots [";
      for (const std::string& annot : page.annots) dict << annot << " ";
      dict << "]";
    }
    dict << " >>";
    objects.push_back(dict.str());
    // /Length counts the content alone, not the line break before endstream.
    objects.push_back("<< /Length " + std::to_string(page.content.size()) + " >>\nstream\n" + page.content +
                      "\nendstream");
  }
  objects.insert(objects.end(), options.extraObjects.begin(), options.extraObjects.end());
  // The encryption dictionary comes last so that it shifts no extra object's number and the
  // trailer can name it as objects.size().
  if (options.unknownSecurityHandler) {
    objects.push_back("<< /Filter /NoSuchHandler /V 1 /R 2 /O <00> /U <00> /P -4 >>");
  }
  std::ostringstream pdf;
  pdf << "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(static_cast<size_t>(pdf.tellp()));
    pdf << (i + 1) << " 0 obj\n" << objects[i] << "\nendobj\n";
  }
  const size_t xref = static_cast<size_t>(pdf.tellp());
  // With six objects and listedObjects 4, the table covers 0 to 4, entry 4 points three bytes past
  // the start of its object, and 5 and 6 are left out. A larger value than there are objects is
  // cut, so offsets is not read past its end.
  const size_t listed = std::min(options.listedObjects.value_or(objects.size()), objects.size());
  pdf << "xref\n0 " << listed + 1 << "\n0000000000 65535 f \n";
  for (size_t i = 0; i < listed; ++i) {
    const bool misplaced = options.listedObjects && i + 1 == listed;
    char line[32];
    // An entry must take exactly 20 bytes, line break included, because readers find entry n by
    // its position.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[i] + (misplaced ? 3 : 0));
    pdf << line;
  }
  pdf << "trailer\n<< /Size " << listed + 1 << " /Root 1 0 R";
  if (!options.trailerEntries.empty()) pdf << " " << options.trailerEntries;
  if (options.unknownSecurityHandler) pdf << " /Encrypt " << objects.size() << " 0 R /ID [<0123> <0123>]";
  pdf << " >>\nstartxref\n" << xref << "\n%%EOF\n";
  // Binary mode keeps each line break a single byte, so the recorded offsets stay true.
  std::ofstream(file, std::ios::binary) << pdf.str();
}

// Walks the object numbers instead of the page tree, which is how it finds pages outside the tree
// too. A page without /Type is not counted, and an error midway gives -1, not a partial count.
int pageObjects(const std::filesystem::path& file) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  int pages = -1;
  pdf_document* doc = nullptr;
  // fz_try works through setjmp and longjmp; without fz_var the value given to doc inside the
  // block could be lost before fz_always drops it.
  fz_var(doc);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, file.c_str());
    pages = 0;
    // Object 0 is the head of the free list, hence the start at 1. The length is asked again on
    // each round because loading an object can make MuPDF repair the file and find more.
    for (int i = 1; i < pdf_xref_len(ctx, doc); ++i) {
      pdf_obj* object = pdf_load_object(ctx, doc, i);
      if (pdf_name_eq(ctx, pdf_dict_get(ctx, object, PDF_NAME(Type)), PDF_NAME(Page))) ++pages;
      pdf_drop_obj(ctx, object);
    }
  }
  fz_always(ctx) { pdf_drop_document(ctx, doc); }
  fz_catch(ctx) { pages = -1; }
  fz_drop_context(ctx);
  return pages;
}

void writeCmykJpeg(const std::filesystem::path& file, std::array<uint8_t, 4> cmyk, bool adobeMarker) {
  SampleGrid grid{.width = 8, .height = 8, .components = 4};
  for (int i = 0; i < grid.width * grid.height; ++i) {
    for (uint8_t c : cmyk) grid.samples.push_back(static_cast<uint8_t>(adobeMarker ? 255 - c : c));
  }
  std::vector<uint8_t> bytes = encodeJpeg(grid, 90).value();
  const uint8_t adobe[] = {0xff, 0xee, 0, 14, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0};
  // The segment goes behind the two-byte start-of-image marker, which has to stay first in a JPEG
  // file.
  if (adobeMarker) bytes.insert(bytes.begin() + 2, std::begin(adobe), std::end(adobe));
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void writeOrientedJpeg(const std::filesystem::path& file, int width, int height, int exifOrientation) {
  SampleGrid grid{.width = width, .height = height, .components = 3};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Integer division gives the odd row to the blue half: 5 rows are 2 red and 3 blue.
      const bool top = y < height / 2;
      grid.samples.insert(grid.samples.end(), {uint8_t(top ? 255 : 0), 0, uint8_t(top ? 0 : 255)});
    }
  }
  std::vector<uint8_t> bytes = encodeJpeg(grid, 95).value();
  // An APP1 "Exif" segment whose big-endian TIFF block has one entry:
  // Orientation (0x0112), a SHORT.
  const uint8_t exif[] = {0xff, 0xe1, 0, 34, 'E', 'x', 'i', 'f', 0, 0,
                          'M',  'M',  0, 42, 0,   0,   0,   8,   0, 1,
                          0x01, 0x12, 0, 3,  0,   0,   0,   1,   0, static_cast<uint8_t>(exifOrientation),
                          0,    0,    0, 0,  0,   0};
  bytes.insert(bytes.begin() + 2, std::begin(exif), std::end(exif));
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

second_reader::Picture muPdfPicture(const std::filesystem::path& file, int pageNumber) {
  fz_context* ctx = threadContext();
  fz_document* doc = fz_open_document(ctx, file.c_str());
  // The identity matrix maps a point to a pixel, and alpha 0 leaves three bytes per pixel, which
  // the row copy below depends on.
  fz_pixmap* pixmap =
      fz_new_pixmap_from_page_number(ctx, doc, pageNumber - 1, fz_identity, fz_device_rgb(ctx), 0);
  second_reader::Picture picture{.width = pixmap->w, .height = pixmap->h};
  for (int y = 0; y < pixmap->h; ++y) {
    // Rows lie stride bytes apart, which may be more than w × 3, so they are copied one by one to
    // leave no gaps in rgb.
    const uint8_t* row = pixmap->samples + static_cast<size_t>(y) * pixmap->stride;
    picture.rgb.insert(picture.rgb.end(), row, row + pixmap->w * 3);
  }
  fz_drop_pixmap(ctx, pixmap);
  fz_drop_document(ctx, doc);
  return picture;
}

std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<double> pageWidths(const std::filesystem::path& file) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  std::vector<double> widths;
  pdf_document* doc = nullptr;
  fz_var(doc);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, file.c_str());
    for (int i = 0; i < pdf_count_pages(ctx, doc); ++i) {
      // This reference is borrowed from the document, so it is not dropped here.
      pdf_obj* page = pdf_lookup_page_obj(ctx, doc, i);
      // /MediaBox may be set on a parent node, so the lookup climbs the tree. The box is taken as
      // stored: /Rotate does not swap its sides.
      const fz_rect box = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)));
      widths.push_back(box.x1 - box.x0);
    }
  }
  fz_always(ctx) { pdf_drop_document(ctx, doc); }
  // Widths gathered before the error are thrown away, so a partial list is not mistaken for a
  // shorter file.
  fz_catch(ctx) { widths.clear(); }
  fz_drop_context(ctx);
  return widths;
}

std::vector<StoredImage> storedImages(const std::filesystem::path& file) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  std::vector<StoredImage> images;
  pdf_document* doc = nullptr;
  fz_var(doc);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, file.c_str());
    for (int i = 1; i < pdf_xref_len(ctx, doc); ++i) {
      pdf_obj* object = pdf_load_object(ctx, doc, i);
      if (pdf_name_eq(ctx, pdf_dict_get(ctx, object, PDF_NAME(Subtype)), PDF_NAME(Image))) {
        pdf_obj* filter = pdf_dict_get(ctx, object, PDF_NAME(Filter));
        // /Filter may be one name or a chain; the first of a chain is the one a reader undoes
        // first.
        if (pdf_is_array(ctx, filter)) filter = pdf_array_get(ctx, filter, 0);
        // The name is copied into the string here, before the object owning its characters is
        // dropped.
        images.push_back({pdf_dict_get_int(ctx, object, PDF_NAME(Width)), pdf_dict_get_int(ctx, object, PDF_NAME(Height)),
                          pdf_is_name(ctx, filter) ? pdf_to_name(ctx, filter) : "",
                          pdf_dict_get_bool(ctx, object, PDF_NAME(ImageMask)) != 0});
      }
      pdf_drop_obj(ctx, object);
    }
  }
  fz_always(ctx) { pdf_drop_document(ctx, doc); }
  fz_catch(ctx) { images.clear(); }
  fz_drop_context(ctx);
  return images;
}

void writePhotoFile(const std::filesystem::path& file, const Photo& photo, const std::vector<double>& inches) {
  const int height = photo.width * 3 / 4;
  const int pages = static_cast<int>(inches.size());
  const int firstExtra = 3 + 2 * pages;
  TestPdfOptions options;
  // Appends an image object and returns its number. Photos and the stencil share one sequence:
  // with two pages firstExtra is 7, so separate photos with a stencil are numbered 7 and 9, and
  // the stencil 8.
  const auto addImage = [&](int seed) {
    const std::string data = deflated(photoSamples(photo.width, height, photo.components, seed));
    std::ostringstream object;
    object << "<< /Type /XObject /Subtype /Image /Width " << photo.width << " /Height " << height
           << " /ColorSpace " << (photo.components == 3 ? "/DeviceRGB" : "/DeviceGray")
           << " /BitsPerComponent 8 /Filter /FlateDecode /Length " << data.size() << " >>\nstream\n" << data
           << "\nendstream";
    options.extraObjects.push_back(object.str());
    return firstExtra + static_cast<int>(options.extraObjects.size()) - 1;
  };
  std::vector<TestPage> list;
  // The 0 is only a filler: without sharing, each page adds its own image, with the page index as
  // seed.
  const int shared = photo.shared ? addImage(0) : 0;
  for (int i = 0; i < pages; ++i) {
    TestPage page;
    page.width = inches[static_cast<size_t>(i)] * 72;
    page.height = page.width * 3 / 4;
    const int image = photo.shared ? shared : addImage(i);
    // Both dictionaries stay open so that the stencil can add /M0; they are closed after the if.
    page.resources = "<< /XObject << /Im0 " + std::to_string(image) + " 0 R";
    // An image fills the unit square, so cm scales it to the page. std::to_string writes plain
    // decimals such as 468.000000; PDF numbers allow no exponent.
    page.content = "q " + std::to_string(page.width) + " 0 0 " + std::to_string(page.height) + " 0 0 cm /Im0 Do Q";
    if (photo.stencil && i == 0) {
      // 64 x 64 one-bit pixels in stripes, painted in blue.
      std::string bits;
      // Eight bytes make a row of 64 pixels, and 64 rows make the 512 bytes stated in /Length.
      for (int row = 0; row < 64; ++row) bits += std::string(8, row % 2 ? '\xF0' : '\x0F');
      options.extraObjects.push_back(
          "<< /Type /XObject /Subtype /Image /Width 64 /Height 64 /ImageMask true /BitsPerComponent 1 /Length 512 "
          ">>\nstream\n" + bits + "\nendstream");
      page.resources += " /M0 " + std::to_string(firstExtra + options.extraObjects.size() - 1) + " 0 R";
      page.content += " 0 0 1 rg q 20 0 0 20 5 5 cm /M0 Do Q";
    }
    page.resources += " >> >>";
    list.push_back(page);
  }
  writeTestPdf(file, list, options);
}

QpdfObjects::QpdfObjects(const std::filesystem::path& file) {
  const auto out = second_reader::run({"qpdf", "--json", "--json-key=qpdf", file.string()});
  // The parser is told not to throw: output that is not JSON gives a discarded value, and objects_
  // stays null.
  const auto parsed = nlohmann::ordered_json::parse(out.out, nullptr, false);
  // The second element maps "obj:12 0 R" to each object and also holds "trailer".
  if (!parsed.is_discarded()) objects_ = parsed["qpdf"][1];
}

// Resolves one step: references inside the result remain strings, to be passed in again. A
// reference to an object that is not there gives null.
nlohmann::ordered_json QpdfObjects::value(const nlohmann::ordered_json& reference) const {
  if (!reference.is_string() || !reference.get<std::string>().ends_with(" R")) return reference;
  if (!objects_.is_object()) return nullptr;
  const auto found = objects_.find("obj:" + reference.get<std::string>());
  if (found == objects_.end()) return {};
  if (found->contains("stream")) return (*found)["stream"].value("dict", nlohmann::ordered_json());
  return found->value("value", nlohmann::ordered_json());
}

nlohmann::ordered_json QpdfObjects::root() const {
  if (!objects_.is_object() || !objects_.contains("trailer")) return {};
  return value(objects_["trailer"].value("value", nlohmann::ordered_json()).value("/Root", nlohmann::ordered_json()));
}

std::vector<FormWidget> qpdfFormWidgets(const std::filesystem::path& file) {
  const auto shown = second_reader::run({"qpdf", "--json", "--json-key=acroform", file.string()});
  const auto form = nlohmann::json::parse(shown.out, nullptr, false);
  std::vector<FormWidget> widgets;
  if (form.is_discarded() || !form.contains("acroform")) return widgets;
  for (const auto& field : form["acroform"]["fields"]) {
    const auto& value = field["value"];
    // A value that is no string becomes "", and a missing page key gives page 0.
    widgets.push_back({field.value("fullname", ""), value.is_string() ? value.get<std::string>() : "",
                       field.value("pageposfrom1", 0), field.value("object", "")});
  }
  return widgets;
}

std::vector<std::string> valuesOnPage(const std::vector<FormWidget>& widgets, int page) {
  std::vector<std::string> values;
  for (const FormWidget& widget : widgets) {
    if (widget.page == page) values.push_back(widget.value);
  }
  // Sorting hides the order in which qpdf lists widgets; equal values are kept, one for each
  // widget.
  std::sort(values.begin(), values.end());
  return values;
}

// Sets of pages make several widgets on one page count once. A field "a" with object 12 0 R on
// page 1 and 15 0 R on page 2 gives just the line "a". Objects are listed before names.
std::string sharedAcrossPages(const std::vector<FormWidget>& widgets) {
  std::map<std::string, std::set<int>> pagesOfObject, pagesOfName;
  for (const FormWidget& widget : widgets) {
    pagesOfObject[widget.object].insert(widget.page);
    pagesOfName[widget.name].insert(widget.page);
  }
  std::string shared;
  for (const auto* pages : {&pagesOfObject, &pagesOfName}) {
    for (const auto& [key, on] : *pages) {
      if (on.size() > 1) shared += key + "\n";
    }
  }
  return shared;
}

std::map<std::string, std::string> qpdfLinkTargets(const std::filesystem::path& file) {
  using Json = nlohmann::ordered_json;
  const QpdfObjects stored(file);
  // An entry of a dictionary, resolved; null where there is none.
  const auto entry = [&](const Json& holder, const char* key) {
    const Json dictionary = stored.value(holder);
    return dictionary.is_object() ? stored.value(dictionary.value(key, Json())) : Json();
  };
  std::map<std::string, std::string> targets;
  const Json kids = entry(entry(stored.root(), "/Pages"), "/Kids");
  std::map<std::string, int> pageNumbers;
  // Only the top node's /Kids are numbered, so the page numbers hold for a flat tree, as
  // writeTestPdf makes for its pages.
  for (size_t i = 0; i < kids.size(); ++i) pageNumbers[kids[i].get<std::string>()] = static_cast<int>(i) + 1;
  for (const Json& page : kids) {
    const Json annots = entry(page, "/Annots");
    for (const Json& reference : annots.is_array() ? annots : Json::array()) {
      const Json annot = stored.value(reference);
      if (!annot.is_object() || annot.value("/Subtype", "") != "/Link") continue;
      const Json action = entry(annot, "/A");
      // An action other than /GoTo, or none, falls back to the annotation's /Dest. A named
      // destination is not an array, so its target stays "".
      const Json dest = entry(action, "/S") == "/GoTo" ? entry(action, "/D") : entry(annot, "/Dest");
      std::string target;
      if (dest.is_array() && !dest.empty() && dest[0].is_string() && pageNumbers.count(dest[0].get<std::string>())) {
        target = std::to_string(pageNumbers[dest[0].get<std::string>()]);
        for (size_t k = 1; k < dest.size(); ++k) {
          // If 5 0 R is the second page, ["5 0 R", "/XYZ", 0, 700, 0] becomes "2 /XYZ 0 700 0":
          // strings go in without quotes, other values as JSON prints them.
          target += " " + (dest[k].is_string() ? dest[k].get<std::string>() : dest[k].dump());
        }
      }
      // Links without /NM share the key "", and a later link with the same key replaces the
      // earlier one.
      targets[annot.value("/NM", "")] = target;
    }
  }
  return targets;
}

}  // namespace zelk::testing
