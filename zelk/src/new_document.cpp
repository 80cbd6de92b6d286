#include "new_document.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/utf8_check.h"
#include "font_embedding.h"
#include "image_export.h"
#include "layout.h"
#include "line_glyphs.h"
#include "mupdf_context.h"
#include "page_reorganizer.h"
#include "pdf_file.h"
#include "text_writer.h"

namespace zelk {
namespace {

constexpr fz_rect kLetter{0, 0, 612, 792};
constexpr float kFontSize = 12;
constexpr float kLineHeight = kFontSize * 1.2f;
constexpr float kMargin = 72;
// A text file larger than this is no clipboard text a user pastes.
constexpr std::streamsize kMaxTextBytes = 64 << 20;
constexpr size_t kSniffBytes = 1024;

enum class Kind { none, pdf, image, text };

// The file's first `limit` bytes; none when it cannot be read.
std::optional<std::string> readStart(const std::string& path, std::streamsize limit) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  limit = std::min(limit, static_cast<std::streamsize>(size));
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<size_t>(limit), '\0');
  in.read(bytes.data(), limit);
  bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

bool startsWith(std::string_view bytes, std::string_view signature) { return bytes.substr(0, signature.size()) == signature; }

bool isImageSignature(std::string_view bytes) {
  using namespace std::string_view_literals;
  static constexpr std::array kSignatures = {"\x89PNG\r\n\x1a\n"sv, "\xff\xd8\xff"sv, "GIF87a"sv, "GIF89a"sv,
                                             "II*\0"sv, "MM\0*"sv, "\0\0\0\x0cjP  \r\n\x87\n"sv, "\xff\x4f\xff\x51"sv,
                                             "BM"sv};
  return std::any_of(kSignatures.begin(), kSignatures.end(), [&](std::string_view s) { return startsWith(bytes, s); });
}

// A text file's contents (without NUL bytes) as UTF-8, at most
// `kMaxTextBytes` of them. A file that is not UTF-8 is taken as
// Windows-1252, what the desktop's plain text files are otherwise; the five
// bytes that code page leaves unused read as U+FFFD.
std::string textOfFile(const std::string& path) {
  // A longer file is cut where a character starts (the byte after the limit
  // tells): a UTF-8 file cut inside a character would no longer read as UTF-8.
  const std::string read = readStart(path, kMaxTextBytes + 1).value_or("");
  std::string_view bytes = folivra::utf8PrefixOfBytes(read, kMaxTextBytes);
  if (folivra::isValidUtf8(bytes)) {
    // The byte order mark that editors write in front of UTF-8 says how the
    // file is written; it is not the file's text.
    if (bytes.starts_with("\xef\xbb\xbf")) bytes.remove_prefix(3);
    return std::string(bytes);
  }
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    const char32_t unicode = fz_unicode_from_windows_1252[byte];
    folivra::appendUtf8(text, unicode ? unicode : U'\uFFFD');
  }
  return text;
}

// What a file of unknown format holds, by its first bytes; a file without
// NUL bytes is text.
Kind sniff(const std::string& path) {
  const auto head = readStart(path, kSniffBytes);
  if (!head) return Kind::none;
  if (head->find("%PDF-") != std::string::npos) return Kind::pdf;
  if (isImageSignature(*head)) return Kind::image;
  const auto bytes = readStart(path, kMaxTextBytes);
  return bytes && bytes->find('\0') == std::string::npos ? Kind::text : Kind::none;
}

// One new page at the end of `doc`, drawn by `draw` in page space (y down).
void addPage(fz_context* ctx, pdf_document* doc, fz_rect paper, const std::function<void(fz_device*)>& draw) {
  pdf_obj* resources = nullptr;
  fz_buffer* contents = nullptr;
  fz_device* device = nullptr;
  pdf_obj* page = nullptr;
  fz_var(resources);
  fz_var(contents);
  fz_var(device);
  fz_var(page);
  fz_try(ctx) {
    device = pdf_page_write(ctx, doc, paper, &resources, &contents);
    draw(device);
    fz_close_device(ctx, device);
    page = pdf_add_page(ctx, doc, paper, 0, resources, contents);
    pdf_insert_page(ctx, doc, -1, page);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, device);
    pdf_drop_obj(ctx, page);
    pdf_drop_obj(ctx, resources);
    fz_drop_buffer(ctx, contents);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// The image's pixel size in points, scaled down to fit a Letter page
// (landscape for wider images); the image fills the page, turned upright as
// its orientation tag says (a camera keeps its pixels as the sensor read
// them and tags how to show them).
void addImagePage(fz_context* ctx, pdf_document* doc, fz_image* image) {
  pdf_obj* xobject = nullptr;
  pdf_obj* resources = nullptr;
  fz_buffer* contents = nullptr;
  pdf_obj* page = nullptr;
  fz_var(xobject);
  fz_var(resources);
  fz_var(contents);
  fz_var(page);
  fz_try(ctx) {
    // MuPDF's orientations 2, 4, 6 and 8 turn the picture a quarter.
    const int orientation = fz_image_orientation(ctx, image);
    const bool quarterTurn = orientation != 0 && orientation % 2 == 0;
    float width = static_cast<float>(quarterTurn ? image->h : image->w);
    float height = static_cast<float>(quarterTurn ? image->w : image->h);
    const bool landscape = width > height;
    const float scale = std::min({1.0f, (landscape ? 792.0f : 612.0f) / width, (landscape ? 612.0f : 792.0f) / height});
    width = std::max(1.0f, width * scale);
    height = std::max(1.0f, height * scale);
    // The XObject as every image the engine adds: a CMYK JPEG keeps the
    // Decode array that shows its colours rather than their complements.
    xobject = addImageXObject(ctx, doc, image);
    resources = pdf_new_dict(ctx, doc, 1);
    pdf_dict_puts(ctx, pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1), "Im0", xobject);
    // The picture upright on the page, in MuPDF's space (y down, the first
    // row at the top), then in PDF's (y up, the first row at y = 1).
    const fz_matrix shown = fz_concat(fz_image_orientation_matrix(ctx, image), fz_scale(width, height));
    const fz_matrix m = fz_concat(fz_concat(fz_make_matrix(1, 0, 0, -1, 0, 1), shown),
                                  fz_make_matrix(1, 0, 0, -1, 0, height));
    contents = fz_new_buffer(ctx, 64);
    fz_append_printf(ctx, contents, "q %g %g %g %g %g %g cm /Im0 Do Q\n", m.a, m.b, m.c, m.d, m.e, m.f);
    page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, width, height), 0, resources, contents);
    pdf_insert_page(ctx, doc, -1, page);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, page);
    fz_drop_buffer(ctx, contents);
    pdf_drop_obj(ctx, resources);
    pdf_drop_obj(ctx, xobject);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// One page per picture of the file: a TIFF file (as a scanner writes a
// document) may hold several.
void addImagePages(fz_context* ctx, pdf_document* doc, const std::string& path) {
  fz_buffer* bytes = fz_read_file(ctx, path.c_str());
  fz_pixmap* pixmap = nullptr;
  fz_image* image = nullptr;
  fz_var(pixmap);
  fz_var(image);
  fz_try(ctx) {
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(ctx, bytes, &data);
    const std::string_view head(reinterpret_cast<const char*>(data), std::min<size_t>(size, 4));
    int pictures = 1;
    fz_var(pictures);
    if (head == std::string_view("II*\0", 4) || head == std::string_view("MM\0*", 4)) {
      // A damaged chain of pictures still shows its first one.
      fz_try(ctx) { pictures = fz_load_tiff_subimage_count(ctx, data, size); }
      fz_catch(ctx) { pictures = 1; }
    }
    if (pictures <= 1) {
      image = fz_new_image_from_buffer(ctx, bytes);
      addImagePage(ctx, doc, image);
    } else {
      // A picture that cannot be read is left out; the others still make pages.
      int added = 0;
      fz_var(added);
      for (int i = 0; i < pictures; ++i) {
        fz_try(ctx) { pixmap = fz_load_tiff_subimage(ctx, data, size, i); }
        fz_catch(ctx) { pixmap = nullptr; }
        if (!pixmap) continue;
        image = fz_new_image_from_pixmap(ctx, pixmap, nullptr);
        addImagePage(ctx, doc, image);
        fz_drop_image(ctx, image);
        image = nullptr;
        fz_drop_pixmap(ctx, pixmap);
        pixmap = nullptr;
        ++added;
      }
      if (added == 0) fz_throw(ctx, FZ_ERROR_GENERIC, "no picture of the file could be read");
    }
  }
  fz_always(ctx) {
    fz_drop_image(ctx, image);
    fz_drop_pixmap(ctx, pixmap);
    fz_drop_buffer(ctx, bytes);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// The fonts of a text document: Helvetica, and for characters it lacks
// MuPDF's own fonts that have them, entered as the fonts of one face of
// the document's own so that layout and shaping find them. `writerOnly`
// gets the characters (their first UTF-16 units) that MuPDF's PDF device
// does not write so that every reader reads them.
constexpr const char* kTextFace = "text";

ParagraphFonts textFonts(fz_context* ctx, const SharedFont& helvetica, const std::u16string& text,
                         std::set<char16_t>& writerOnly) {
  ParagraphFonts fonts;
  fonts.addDocumentFont(kTextFace, helvetica);
  std::set<uint32_t> seen;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];  // a character's first, what a page check meets
    uint32_t cp = unit;
    if (cp >= 0xd800 && cp <= 0xdbff && i + 1 < text.size())
      cp = 0x10000 + ((cp - 0xd800) << 10) + (text[++i] - 0xdc00);
    if (cp <= ' ' || !seen.insert(cp).second) continue;
    const bool inHelvetica = unicodeGlyphOf(ctx, helvetica.get(), static_cast<int>(cp)) != 0;
    // Ghostscript misreads some of Helvetica's Greek and Cyrillic letters
    // as MuPDF's PDF device embeds the font.
    if (!inHelvetica || (cp >= 0x370 && cp < 0x530)) writerOnly.insert(unit);
    if (inHelvetica) continue;
    fz_font* font = nullptr;
    fz_encode_character_with_fallback(ctx, helvetica.get(), static_cast<int>(cp), 0, FZ_LANG_UNSET, &font);
    if (font && font != helvetica.get()) fonts.addDocumentFont(kTextFace, shareFont(fz_keep_font(ctx, font)));
  }
  return fonts;
}

// The text as UTF-16 code units, as paragraphs are laid out: tabs as
// blanks, every line end (a line feed, a carriage return, or the two
// together) as one line feed, other control characters left out.
std::u16string layoutUnitsOf(const std::string& text) {
  std::u16string units;
  for (size_t i = 0; i < text.size();) {
    int rune = 0;
    i += static_cast<size_t>(std::max(fz_chartorune(&rune, text.c_str() + i), 1));
    if (rune == '\t') rune = ' ';
    if (rune == '\r') {
      if (i < text.size() && text[i] == '\n') continue;
      rune = '\n';
    }
    if ((rune < ' ' && rune != '\n') || rune == 0x7f) continue;
    if (rune > 0xffff) {
      units.push_back(static_cast<char16_t>(0xd800 + ((rune - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xdc00 + ((rune - 0x10000) & 0x3ff)));
    } else {
      units.push_back(static_cast<char16_t>(rune));
    }
  }
  return units;
}

// A line of a paragraph: its units, and where it starts on the page.
struct TextLine {
  std::shared_ptr<const std::vector<ParaChar>> paragraph;
  ParaLine range;
  double left = kMargin;
  bool rightToLeft = false;
};

bool isLowSurrogate(char16_t unit) { return unit >= 0xdc00 && unit <= 0xdfff; }

// The paragraph's lines, wrapped at word boundaries (a word longer than a
// line is broken). Blanks at a line's start and end take no room. A
// paragraph that starts with right-to-left text is read from the right:
// its lines end at the right margin.
void wrapParagraph(std::vector<ParaChar> chars, double lineWidth, std::vector<TextLine>& lines) {
  const auto paragraph = std::make_shared<const std::vector<ParaChar>>(std::move(chars));
  const std::vector<ParaChar>& all = *paragraph;
  const bool rightToLeft = startsRightToLeft(all);
  const int count = static_cast<int>(all.size());
  auto advanceOf = [&](int i) { return all[i].advance / kUnitsPerPoint; };
  int lineStart = 0;
  double lineAdvance = 0;  // up to the end of the line's last word
  int lineEnd = 0;         // after the line's last word
  auto endLine = [&](int next) {
    TextLine line{paragraph, {lineStart, lineEnd}, kMargin, rightToLeft};
    double width = 0;
    for (int i = lineStart; i < lineEnd; ++i) width += advanceOf(i);
    if (rightToLeft) line.left = kMargin + lineWidth - width;
    lines.push_back(std::move(line));
    lineStart = lineEnd = next;
    lineAdvance = 0;
  };
  for (int i = 0; i < count;) {
    if (all[i].code == ' ') {
      ++i;
      continue;
    }
    int wordEnd = i;
    double word = 0, blanks = 0;
    for (int k = lineEnd; k < i; ++k) blanks += advanceOf(k);
    while (wordEnd < count && all[wordEnd].code != ' ') word += advanceOf(wordEnd++);
    if (lineEnd > lineStart && lineAdvance + blanks + word > lineWidth) {
      endLine(i);
      blanks = 0;
    }
    if (lineEnd == lineStart) {  // a line starts at its first word
      lineStart = lineEnd = i;
      blanks = 0;
    }
    // A word longer than a line is broken between its characters.
    lineAdvance += blanks;
    for (int k = i; k < wordEnd; ++k) {
      if (lineAdvance + advanceOf(k) > lineWidth && k > lineStart && !isLowSurrogate(all[k].code)) {
        lineEnd = k;
        endLine(k);
      }
      lineAdvance += advanceOf(k);
    }
    lineEnd = wordEnd;
    i = wordEnd;
  }
  endLine(count);
}

// The baseline of a page's line `row`, counted from its top.
float baselineOf(size_t row) { return kMargin + kFontSize + static_cast<float>(row) * kLineHeight; }

// Whether MuPDF's PDF device writes the page so that every reader reads
// it: Latin text in Helvetica. Right-to-left text is ordered and shaped,
// glyphs the device cannot map back to the typed characters; MuPDF's
// other fonts it embeds whole, in a form some readers misread. Those pages
// go through the page text writer.
bool isPlain(std::span<const TextLine> page, const std::set<char16_t>& writerOnly) {
  return std::none_of(page.begin(), page.end(), [&](const TextLine& line) {
    const auto first = line.paragraph->begin() + line.range.start,
               end = line.paragraph->begin() + line.range.end;
    return hasRightToLeftCode(*line.paragraph, line.range.start, line.range.end) ||
           (!writerOnly.empty() &&
            std::any_of(first, end, [&](const ParaChar& c) { return writerOnly.contains(c.code); }));
  });
}

// A new page of lines without right-to-left text: a glyph for each
// character, blanks too (readers that part words by their gaps find
// them), drawn through MuPDF's PDF device, which embeds each font once for
// the whole document.
void addPlainPage(fz_context* ctx, pdf_document* doc, fz_font* helvetica, std::span<const TextLine> lines) {
  fz_text* page = fz_new_text(ctx);
  fz_try(ctx) {
    for (size_t row = 0; row < lines.size(); ++row) {
      const TextLine& line = lines[row];
      const std::vector<ParaChar>& chars = *line.paragraph;
      float x = static_cast<float>(line.left);
      for (int i = line.range.start, units = 1; i < line.range.end; i += units) {
        const uint32_t cp = codePointAt(chars, i, line.range.end, units);
        fz_font* font = nullptr;
        const int gid =
            fz_encode_character_with_fallback(ctx, helvetica, static_cast<int>(cp), 0, FZ_LANG_UNSET, &font);
        fz_show_glyph(ctx, page, font, fz_make_matrix(kFontSize, 0, 0, -kFontSize, x, baselineOf(row)), gid,
                      static_cast<int>(cp), 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
        x += static_cast<float>(chars[i].advance / kUnitsPerPoint);
      }
    }
    const float black = 0;
    addPage(ctx, doc, kLetter, [&](fz_device* device) {
      fz_fill_text(ctx, device, page, fz_identity, fz_device_gray(ctx), &black, 1, fz_default_color_params);
    });
  }
  fz_always(ctx) { fz_drop_text(ctx, page); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// A new page of lines with right-to-left text, its glyphs ordered and
// shaped, in the fonts `writer` enters into `fonts`.
void addShapedPage(fz_context* ctx, pdf_document* doc, ParagraphFonts& paragraphFonts,
                   const std::function<TextStyle(int)>& styleOf, GlyphTextWriter& writer, pdf_obj* fonts,
                   std::span<const TextLine> lines) {
  std::vector<PageOverlay::Run> runs;
  for (size_t row = 0; row < lines.size(); ++row) {
    const TextLine& line = lines[row];
    for (LineGlyph& g : lineGlyphs(ctx, paragraphFonts, styleOf, *line.paragraph, line.range, line.left,
                                   baselineOf(row), line.rightToLeft)) {
      if (g.text.empty() || g.text[0] < U' ') continue;
      if (runs.empty() || runs.back().font != g.font) runs.push_back({.font = g.font, .size = kFontSize});
      runs.back().glyphs.push_back({g.id, static_cast<int>(g.text[0]), g.x, g.y, g.text.substr(1)});
    }
  }
  pdf_obj* resources = nullptr;
  fz_buffer* contents = nullptr;
  pdf_obj* page = nullptr;
  fz_var(resources);
  fz_var(contents);
  fz_var(page);
  fz_try(ctx) {
    resources = pdf_new_dict(ctx, doc, 1);
    pdf_dict_put(ctx, resources, PDF_NAME(Font), fonts);
    contents = fz_new_buffer(ctx, 1024);
    writer.write(runs, fz_make_matrix(1, 0, 0, -1, 0, kLetter.y1), true, contents);
    page = pdf_add_page(ctx, doc, kLetter, 0, resources, contents);
    pdf_insert_page(ctx, doc, -1, page);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, page);
    fz_drop_buffer(ctx, contents);
    pdf_drop_obj(ctx, resources);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// Text in Helvetica 12 pt on Letter pages with 72 pt margins, a paragraph
// a line of the text. Characters Helvetica lacks come from MuPDF's
// fallback fonts; right-to-left text is ordered and shaped as the page
// text of other documents is, so that Arabic letters join.
void addTextPages(fz_context* ctx, pdf_document* doc, const std::string& text) {
  const std::u16string units = layoutUnitsOf(text);
  const SharedFont helvetica = shareFont(fz_new_base14_font(ctx, "Helvetica"));
  std::set<char16_t> writerOnly;
  ParagraphFonts fonts = textFonts(ctx, helvetica, units, writerOnly);
  const TextStyle style{kTextFace, kFontSize, 0xff000000};
  const std::function<TextStyle(int)> styleOf = [&](int) { return style; };
  // A long text repeats few characters: each is measured once.
  std::unordered_map<uint32_t, double> advances;
  const auto advanceOf = [&](uint32_t cp) {
    const auto [at, added] = advances.try_emplace(cp);
    if (added) at->second = fonts.advance(ctx, style, cp);
    return at->second;
  };
  const double lineWidth = kLetter.x1 - 2 * kMargin;
  std::vector<TextLine> lines;
  for (size_t start = 0; start <= units.size();) {
    size_t end = units.find(u'\n', start);
    if (end == std::u16string::npos) end = units.size();
    std::vector<ParaChar> chars;
    for (size_t i = start; i < end; ++i) chars.push_back({units[i], 0, 0});
    // A surrogate pair's advance is its first unit's.
    for (int i = 0, count = static_cast<int>(chars.size()), taken = 1; i < count; i += taken)
      chars[i].advance = advanceOf(codePointAt(chars, i, count, taken));
    shapeRightToLeftAdvances(ctx, fonts, styleOf, chars, 1);
    wrapParagraph(std::move(chars), lineWidth, lines);
    start = end + 1;
  }
  while (!lines.empty() && lines.back().range.start == lines.back().range.end) lines.pop_back();

  // Most text files hold no right-to-left text: their pages, drawn without
  // shaping, are far quicker to write and lighter. The shaped pages share
  // one set of fonts, each embedded once for the whole document.
  const auto linesPerPage = static_cast<size_t>((kLetter.y1 - 2 * kMargin) / kLineHeight);
  std::vector<std::span<const TextLine>> pages;
  for (size_t first = 0; first < lines.size(); first += linesPerPage)
    pages.emplace_back(lines.begin() + static_cast<std::ptrdiff_t>(first),
                       std::min(linesPerPage, lines.size() - first));
  const auto plain = [&](std::span<const TextLine> page) { return isPlain(page, writerOnly); };
  if (std::all_of(pages.begin(), pages.end(), plain)) {
    for (const auto& page : pages) addPlainPage(ctx, doc, helvetica.get(), page);
    return;
  }
  pdf_obj* sharedFonts = pdf_add_new_dict(ctx, doc, 4);
  fz_try(ctx) {
    writeBlocksText(ctx, doc, sharedFonts, [&](GlyphTextWriter& writer) {
      for (const auto& page : pages) {
        if (plain(page))
          addPlainPage(ctx, doc, helvetica.get(), page);
        else
          addShapedPage(ctx, doc, fonts, styleOf, writer, sharedFonts, page);
      }
    });
  }
  fz_always(ctx) { pdf_drop_obj(ctx, sharedFonts); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// A locked PDF opens with the item's "password". Its pages come with their
// annotations, links and form fields: a page copied in one document and
// pasted into another is the page the user copied. A file that does not
// open adds nothing; false when its pages could not be copied.
bool addPdfPages(fz_context* ctx, pdf_document* doc, const std::string& path, const std::string& password) {
  OpenError error;
  auto source = openWithPassword(path, password, error);
  if (!source) return true;
  auto lock = source->lock();
  bool copied = true;
  PageGrafter grafter(ctx, doc);
  fz_try(ctx) {
    const int count = source->pageCount();
    for (int i = 0; i < count; ++i) pdf_drop_obj(ctx, grafter.graft(source->document(), i));
    grafter.linkPages();
  }
  fz_catch(ctx) { copied = false; }
  if (!copied) {
    // The caller takes the pages back out; their fields go from the form.
    fz_try(ctx) { grafter.withdraw(); }
    fz_catch(ctx) {}
  }
  return copied;
}

bool isImageFormat(const std::string& format) {
  static constexpr std::string_view kFormats[] = {"image/png",       "image/*", "image/jpeg",
                                                  "image/jpeg2000", "image/gif", "image/tiff"};
  return std::find(std::begin(kFormats), std::end(kFormats), format) != std::end(kFormats);
}

// Adds the item's pages; an item that cannot be read adds none.
void addItem(fz_context* ctx, pdf_document* doc, const Json& item) {
  if (!item.is_object()) return;
  const std::string format = textField(item, "format").value_or("");
  Kind kind = Kind::none;
  std::string text, path;
  if (format == "text") {
    text = textField(item, "data").value_or("");
    kind = Kind::text;
  } else if (auto url = textField(item, "url")) {
    path = pathFromUrl(*url);
    kind = format == "pdf" ? Kind::pdf : isImageFormat(format) ? Kind::image : Kind::none;
    if (format == "unknown") kind = sniff(path);
    if (kind == Kind::text) text = textOfFile(path);
  }
  // Each item stands alone: one that breaks leaves the pages of the others.
  const int before = pdf_count_pages(ctx, doc);
  fz_try(ctx) {
    if (kind == Kind::pdf && !addPdfPages(ctx, doc, path, textField(item, "password").value_or("")))
      fz_throw(ctx, FZ_ERROR_GENERIC, "the PDF's pages could not be copied");
    if (kind == Kind::image) addImagePages(ctx, doc, path);
    if (kind == Kind::text) addTextPages(ctx, doc, text);
    // An empty text file is still a document the user chose: one empty page.
    if (kind == Kind::text && !path.empty() && pdf_count_pages(ctx, doc) == before)
      addPage(ctx, doc, kLetter, [](fz_device*) {});
  }
  fz_catch(ctx) {
    if (pdf_count_pages(ctx, doc) > before) pdf_delete_page_range(ctx, doc, before, -1);
  }
}

}  // namespace

std::shared_ptr<PdfFile> buildNewDocument(const Json& items, OpenError& error) {
  fz_context* ctx = threadContext();
  error = {OpenFailure::notPdf, "no input item gave a page"};
  if (!ctx || !items.is_array()) return nullptr;
  pdf_document* doc = nullptr;
  fz_var(doc);
  int pages = 0;
  fz_try(ctx) {
    doc = pdf_create_document(ctx);
    for (const Json& item : items) addItem(ctx, doc, item);
    pages = pdf_count_pages(ctx, doc);
  }
  fz_catch(ctx) { pages = 0; }
  if (pages == 0) {
    pdf_drop_document(ctx, doc);
    return nullptr;
  }
  error = {};
  return PdfFile::adopt(doc);
}

}  // namespace zelk
