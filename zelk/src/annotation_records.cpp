#include "annotation_records.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include "dangling_references.h"
#include "font_faces.h"
#include "free_text_style.h"
#include "image_export.h"
#include "layout.h"
#include "line_glyphs.h"
#include "mupdf_context.h"
#include "page_links.h"
#include "page_loading.h"
#include "page_ties.h"
#include "page_space.h"
#include "pdf_file.h"
#include "record_limits.h"
#include "text_writer.h"

namespace zelk {
namespace {

constexpr std::string_view kKinds[] = {"Highlight", "Underline", "StrikeOut", "Square", "Circle", "Line",
                                       "Ink",       "FreeText",  "Text",      "Link",   "Stamp"};

// Private entries of the annotation dictionary: the application's own kind
// of an annotation (a signature), and its "DA", "DS" and "RC" texts where
// the PDF's had to differ from them.
constexpr const char* kPrivateType = "FVType";
constexpr const char* kPrivateDa = "FVDA";
constexpr const char* kPrivateDs = "FVDS";
constexpr const char* kPrivateRc = "FVRC";
// The font resource a free text's /DA names when the application's face
// is no valid PDF name.
constexpr const char* kAliasFont = "FVFont";

// Kinds whose appearance MuPDF draws from the annotation's entries.
bool isSynthesised(std::string_view type) {
  return isMarkup(type) || type == "Square" || type == "Circle" || type == "Ink" || type == "Text" ||
         type == "FreeText";
}

// Annotations written directly into /Annots get objects of their own: an
// annotation is known by its object number.
void makeAnnotationsIndirect(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
  pdf_obj* added = nullptr;
  fz_var(added);
  fz_try(ctx) {
    pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    const int count = pdf_array_len(ctx, annots);
    for (int i = 0; i < count; ++i) {
      pdf_obj* item = pdf_array_get(ctx, annots, i);
      if (pdf_is_indirect(ctx, item) || !pdf_is_dict(ctx, item)) continue;
      added = pdf_add_object(ctx, doc, item);
      pdf_array_put(ctx, annots, i, added);
      pdf_drop_obj(ctx, added);
      added = nullptr;
    }
  }
  fz_catch(ctx) { pdf_drop_obj(ctx, added); }
}

// A text string as a record shows it: whole while `room` holds it.
std::string shownTextOf(fz_context* ctx, pdf_obj* value, size_t& room) {
  if (!pdf_is_string(ctx, value)) return {};
  const char* text = nullptr;
  fz_try(ctx) { text = pdf_to_text_string(ctx, value); }
  fz_catch(ctx) { text = nullptr; }
  return recordText(text, room);
}

std::string textOf(fz_context* ctx, pdf_obj* value) {
  if (!pdf_is_string(ctx, value)) return {};
  const char* text = nullptr;
  fz_try(ctx) { text = pdf_to_text_string(ctx, value); }
  fz_catch(ctx) { text = nullptr; }
  return text ? text : "";
}

std::optional<uint32_t> colourOf(fz_context* ctx, pdf_obj* annot) {
  pdf_obj* c = pdf_dict_get(ctx, annot, PDF_NAME(C));
  const int n = pdf_array_len(ctx, c);
  double r, g, b;
  auto at = [&](int i) { return std::clamp(finite(pdf_to_real(ctx, pdf_array_get(ctx, c, i))), 0.0, 1.0); };
  if (n == 3) {
    r = at(0), g = at(1), b = at(2);
  } else if (n == 1) {
    r = g = b = at(0);
  } else if (n == 4) {
    const double k = 1 - at(3);
    r = (1 - at(0)) * k, g = (1 - at(1)) * k, b = (1 - at(2)) * k;
  } else {
    return std::nullopt;
  }
  pdf_obj* ca = pdf_dict_get(ctx, annot, PDF_NAME(CA));
  const double alpha = pdf_is_number(ctx, ca) ? std::clamp(finite(pdf_to_real(ctx, ca), 1), 0.0, 1.0) : 1.0;
  auto byte = [](double v) { return static_cast<uint32_t>(std::lround(v * 255)); };
  return byte(alpha) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

double thicknessOf(fz_context* ctx, pdf_obj* annot) {
  pdf_obj* width = pdf_dict_get(ctx, pdf_dict_get(ctx, annot, PDF_NAME(BS)), PDF_NAME(W));
  if (pdf_is_number(ctx, width)) return std::max(0.0, finite(pdf_to_real(ctx, width), 1));
  pdf_obj* border = pdf_dict_get(ctx, annot, PDF_NAME(Border));
  if (pdf_array_len(ctx, border) >= 3 && pdf_is_number(ctx, pdf_array_get(ctx, border, 2))) {
    return std::max(0.0, finite(pdf_to_real(ctx, pdf_array_get(ctx, border, 2)), 1));
  }
  return 1.0;
}

Rect boundsOf(const std::vector<Point>& points) {
  double l = points[0].x, t = points[0].y, r = l, b = t;
  for (const Point& p : points) {
    l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
  }
  return {l, t, r - l, b - t};
}

Rect unite(const Rect& a, const Rect& b) {
  const double l = std::min(a.x, b.x), t = std::min(a.y, b.y);
  return {l, t, std::max(a.right(), b.right()) - l, std::max(a.bottom(), b.bottom()) - t};
}

Rect inflate(const Rect& r, double by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

Json linkAction(fz_context* ctx, pdf_document* doc, pdf_obj* annot) {
  const LinkTarget target = readTarget(ctx, doc, annot);
  if (target.kind == LinkTarget::Kind::uri) return {{"type", 2}, {"uri", target.uri}};
  if (target.kind != LinkTarget::Kind::destination) return nullptr;
  return {{"type", 1},
          {"dest",
           {{"page", target.page},
            {"fit", target.fit},
            {"x", target.point.x},
            {"y", target.point.y},
            {"zoom", target.zoom.value_or(1.0)}}}};
}

// The /DA written for the application's "DA": the same text when its face
// can be written as a name, else one naming the font resource standing in
// for the face.
std::string pdfDefaultAppearanceFor(const std::string& da) {
  const auto style = parseDefaultAppearance(da);
  if (!style || isPlainPdfName(style->face)) return da;
  FreeTextStyle alias = *style;
  alias.face = kAliasFont;
  return defaultAppearanceText(alias);
}

// The free text's "DA" as the application reads it: its own text when it
// wrote one, else the PDF's with the face's escapes decoded, else one made
// from /DS. The application's own copies of DA, DS and RC are used only while
// the PDF's entries are still what was written from them: another editor
// changing the entry since wins.
void readFreeTextStyle(fz_context* ctx, pdf_obj* annot, Json& record) {
  const std::string pdfDa = textOf(ctx, pdf_dict_get(ctx, annot, PDF_NAME(DA)));
  const std::string pdfDs = textOf(ctx, pdf_dict_get(ctx, annot, PDF_NAME(DS)));
  std::string ownDa = textOf(ctx, pdf_dict_gets(ctx, annot, kPrivateDa));
  if (pdfDefaultAppearanceFor(ownDa) != pdfDa) ownDa.clear();
  const std::string ownDs = textOf(ctx, pdf_dict_gets(ctx, annot, kPrivateDs));
  const std::string ds = !ownDs.empty() && portableStyleText(ownDs) == pdfDs ? ownDs : pdfDs;
  const auto parsed = parseDefaultAppearance(pdfDa);
  if (!ownDa.empty()) {
    record["DA"] = ownDa;
  } else if (!pdfDa.empty()) {
    record["DA"] = withDecodedFace(pdfDa);
  } else if (auto style = parseDefaultStyle(ds)) {
    record["DA"] = defaultAppearanceText(*style);
  }
  if (!ds.empty()) record["DS"] = ds;
  pdf_obj* rc = pdf_dict_get(ctx, annot, PDF_NAME(RC));
  if (pdf_obj* own = pdf_dict_gets(ctx, annot, kPrivateRc);
      pdf_is_string(ctx, own) && pdf_is_string(ctx, rc) && portableStyleText(textOf(ctx, own)) == textOf(ctx, rc)) {
    record["RC"] = textOf(ctx, own);
  } else if (pdf_is_string(ctx, rc)) {
    record["RC"] = textOf(ctx, rc);
  }
  if (pdf_obj* q = pdf_dict_get(ctx, annot, PDF_NAME(Q)); pdf_is_int(ctx, q)) record["Q"] = pdf_to_int(ctx, q);
  if (parsed) {
    record["@textState"] = {{"fontName", parsed->face}, {"fontSize", parsed->size}, {"color", parsed->argb}};
  }
}

// `textRoom`: the bytes of the record's texts that may be carried whole.
std::optional<Json> readRecord(fz_context* ctx, pdf_document* doc, pdf_obj* annot, const PageSpace& space,
                               size_t textRoom = SIZE_MAX) {
  const char* subtype = pdf_to_name(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)));
  const std::string type = subtype ? subtype : "";
  if (!isAnnotationKind(type)) return std::nullopt;
  Json record;
  record["type"] = type;
  if (const std::string own = textOf(ctx, pdf_dict_gets(ctx, annot, kPrivateType)); !own.empty()) record["@type"] = own;
  // Without a rectangle array MuPDF gives an infinite, inverted one; such an
  // annotation sits at the user space's origin instead.
  pdf_obj* rectObject = pdf_dict_get(ctx, annot, PDF_NAME(Rect));
  fz_rect given = pdf_is_array(ctx, rectObject) ? pdf_to_rect(ctx, rectObject) : fz_make_rect(0, 0, 0, 0);
  given = fz_make_rect(std::min(given.x0, given.x1), std::min(given.y0, given.y1), std::max(given.x0, given.x1),
                       std::max(given.y0, given.y1));
  Rect rect = space.toPage(given);
  if (auto colour = colourOf(ctx, annot)) record["C"] = *colour;
  const double thickness = thicknessOf(ctx, annot);
  record["@thickness"] = thickness;
  // Plain texts past the room are cut; the rich text is kept whole, since a
  // cut would break its markup: the reply's budget bounds it.
  for (const char* key : {"T", "M", "Contents"}) {
    if (pdf_obj* text = pdf_dict_gets(ctx, annot, key); pdf_is_string(ctx, text)) {
      record[key] = shownTextOf(ctx, text, textRoom);
    }
  }

  if (isMarkup(type)) {
    Json rects = Json::array();
    std::optional<Rect> all;
    pdf_obj* quads = pdf_dict_get(ctx, annot, PDF_NAME(QuadPoints));
    const int n = pdf_array_len(ctx, quads) / 8;
    for (int q = 0; q < n; ++q) {
      std::vector<Point> corners;
      for (int k = 0; k < 4; ++k) {
        const float x = pdf_to_real(ctx, pdf_array_get(ctx, quads, q * 8 + k * 2));
        const float y = pdf_to_real(ctx, pdf_array_get(ctx, quads, q * 8 + k * 2 + 1));
        corners.push_back(space.toPage(fz_make_point(x, y)));
      }
      const Rect box = boundsOf(corners);
      rects.push_back(rectJson(box));
      all = all ? unite(*all, box) : box;
    }
    record["@rects"] = std::move(rects);
    if (all) rect = *all;
  } else if (type == "Line") {
    pdf_obj* l = pdf_dict_get(ctx, annot, PDF_NAME(L));
    bool proper = pdf_array_len(ctx, l) == 4;
    for (int i = 0; proper && i < 4; ++i) proper = pdf_is_number(ctx, pdf_array_get(ctx, l, i));
    Point a{rect.x, rect.y}, b{rect.right(), rect.bottom()};
    if (proper) {
      auto n = [&](int i) { return static_cast<float>(pdf_to_real(ctx, pdf_array_get(ctx, l, i))); };
      a = space.toPage(fz_make_point(n(0), n(1)));
      b = space.toPage(fz_make_point(n(2), n(3)));
    }
    record["L"] = {{a.x, a.y}, {b.x, b.y}};
    Json ending = {"None", "None"};
    pdf_obj* le = pdf_dict_get(ctx, annot, PDF_NAME(LE));
    for (int i = 0; i < 2 && pdf_array_len(ctx, le) == 2; ++i) {
      if (const char* name = pdf_to_name(ctx, pdf_array_get(ctx, le, i)); name && *name) ending[i] = name;
    }
    record["@ending"] = std::move(ending);
  } else if (type == "Ink") {
    Json strokes = Json::array();
    std::vector<Point> all;
    pdf_obj* list = pdf_dict_get(ctx, annot, PDF_NAME(InkList));
    for (int s = 0; s < pdf_array_len(ctx, list); ++s) {
      pdf_obj* stroke = pdf_array_get(ctx, list, s);
      Json points = Json::array();
      for (int k = 0; k + 1 < pdf_array_len(ctx, stroke); k += 2) {
        const Point p = space.toPage(fz_make_point(pdf_to_real(ctx, pdf_array_get(ctx, stroke, k)),
                                                   pdf_to_real(ctx, pdf_array_get(ctx, stroke, k + 1))));
        points.push_back({p.x, p.y});
        all.push_back(p);
      }
      strokes.push_back(std::move(points));
    }
    record["InkList"] = std::move(strokes);
    // A signature keeps the rectangle it was given.
    if (!all.empty() && !record.contains("@type")) rect = inflate(boundsOf(all), thickness * kUnitsPerPoint / 2);
  } else if (type == "Text" || type == "Stamp") {
    if (const char* name = pdf_to_name(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Name))); name && *name) {
      record["Name"] = name;
    }
  } else if (type == "Link") {
    if (Json action = linkAction(ctx, doc, annot); !action.is_null()) record["A"] = std::move(action);
  } else if (type == "FreeText") {
    readFreeTextStyle(ctx, annot, record);
  }
  record["rect"] = rectJson(rect);
  return record;
}

// ---- Writing ----

// Small MuPDF steps, each catching its own errors, so that building PDF
// objects from JSON never jumps over a C++ object.
pdf_obj* newDict(fz_context* ctx, pdf_document* doc) {
  pdf_obj* out = nullptr;
  fz_try(ctx) { out = pdf_new_dict(ctx, doc, 4); }
  fz_catch(ctx) { out = nullptr; }
  return out;
}
pdf_obj* newArray(fz_context* ctx, pdf_document* doc) {
  pdf_obj* out = nullptr;
  fz_try(ctx) { out = pdf_new_array(ctx, doc, 4); }
  fz_catch(ctx) { out = nullptr; }
  return out;
}
pdf_obj* newLeaf(fz_context* ctx, const Json& value) {
  pdf_obj* out = nullptr;
  const bool isBool = value.is_boolean(), isNumber = value.is_number(), isString = value.is_string();
  const bool truth = isBool && value.get<bool>();
  const double number = isNumber ? value.get<double>() : 0;
  const std::string text = isString ? value.get<std::string>() : std::string();
  if (isNumber && !std::isfinite(number)) return nullptr;
  fz_try(ctx) {
    if (isBool) out = truth ? PDF_TRUE : PDF_FALSE;
    else if (isNumber && number == std::floor(number) && std::fabs(number) < 2e9) out = pdf_new_int(ctx, static_cast<int64_t>(number));
    else if (isNumber) out = pdf_new_real(ctx, static_cast<float>(number));
    else if (isString && text.starts_with('/')) out = pdf_new_name(ctx, text.c_str() + 1);
    else if (isString) out = pdf_new_text_string(ctx, text.c_str());
  }
  fz_catch(ctx) { out = nullptr; }
  return out;
}
void putKey(fz_context* ctx, pdf_obj* dict, const std::string& key, pdf_obj* value) {
  fz_try(ctx) { pdf_dict_puts(ctx, dict, key.c_str(), value); }
  fz_always(ctx) { pdf_drop_obj(ctx, value); }
  fz_catch(ctx) {}
}
void pushItem(fz_context* ctx, pdf_obj* array, pdf_obj* value) {
  fz_try(ctx) { pdf_array_push(ctx, array, value); }
  fz_always(ctx) { pdf_drop_obj(ctx, value); }
  fz_catch(ctx) {}
}

// An appearance record's "Resources" as PDF objects: texts with a leading
// "/" are names.
pdf_obj* objectFromJson(fz_context* ctx, pdf_document* doc, const Json& value, int depth = 0) {
  if (depth > 16) return nullptr;
  if (value.is_object()) {
    pdf_obj* dict = newDict(ctx, doc);
    if (!dict) return nullptr;
    for (const auto& [key, item] : value.items()) {
      if (pdf_obj* converted = objectFromJson(ctx, doc, item, depth + 1)) putKey(ctx, dict, key, converted);
    }
    return dict;
  }
  if (value.is_array()) {
    pdf_obj* array = newArray(ctx, doc);
    if (!array) return nullptr;
    for (const Json& item : value) {
      if (pdf_obj* converted = objectFromJson(ctx, doc, item, depth + 1)) pushItem(ctx, array, converted);
    }
    return array;
  }
  return newLeaf(ctx, value);
}

// Sets a Form XObject of `content` as the annotation's normal appearance,
// replacing any other; takes `resources`.
bool setAppearance(fz_context* ctx, pdf_document* doc, pdf_obj* annot, fz_rect bbox, fz_matrix matrix,
                   pdf_obj* resources, const std::string& content) {
  fz_buffer* buffer = nullptr;
  pdf_obj* form = nullptr;
  bool ok = true;
  fz_var(buffer);
  fz_var(form);
  fz_try(ctx) {
    buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(content.data()), content.size());
    form = pdf_new_xobject(ctx, doc, bbox, matrix, resources, buffer);
    pdf_obj* ap = pdf_dict_put_dict(ctx, annot, PDF_NAME(AP), 1);
    pdf_dict_put(ctx, ap, PDF_NAME(N), form);
    pdf_dict_del(ctx, annot, PDF_NAME(AS));
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, form);
    fz_drop_buffer(ctx, buffer);
    pdf_drop_obj(ctx, resources);
  }
  fz_catch(ctx) { ok = false; }
  return ok;
}

// An annotation's rectangle as the page is shown: its upright size in
// points, and the turn from an appearance drawn upright (x to the right,
// y up) into the page's user space. Readers fit the turned box of an
// appearance onto /Rect, so the turn needs no offset.
struct UprightBox {
  float width = 0;
  float height = 0;
  fz_matrix turn = fz_identity;
  fz_rect bbox() const { return fz_make_rect(0, 0, width, height); }
};

UprightBox uprightBox(const PageSpace& space, fz_rect user) {
  UprightBox box;
  box.turn = fz_concat(fz_scale(1, -1), space.inverse);
  box.turn.e = box.turn.f = 0;
  const fz_rect shown = fz_transform_rect(user, space.ctm);
  box.width = shown.x1 - shown.x0;
  box.height = shown.y1 - shown.y0;
  return box;
}

// The image file's picture as a stamp's appearance, filling the
// rectangle. MuPDF's own stamp image setter would shrink the rectangle to
// the picture's proportions.
bool setImageAppearance(fz_context* ctx, pdf_document* doc, pdf_obj* annot, const std::string& path,
                        const UprightBox& box) {
  fz_image* image = nullptr;
  pdf_obj* imageObject = nullptr;
  pdf_obj* resources = nullptr;
  fz_var(image);
  fz_var(imageObject);
  fz_var(resources);
  bool ok = true;
  fz_try(ctx) {
    image = fz_new_image_from_file(ctx, path.c_str());
    imageObject = addImageXObject(ctx, doc, image);
    resources = pdf_new_dict(ctx, doc, 1);
    pdf_dict_puts(ctx, pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1), "Im0", imageObject);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, imageObject);
    fz_drop_image(ctx, image);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, resources);
    ok = false;
  }
  if (!ok) return false;
  char content[128];
  std::snprintf(content, sizeof content, "q %.4f 0 0 %.4f 0 0 cm /Im0 Do Q", box.width, box.height);
  return setAppearance(ctx, doc, annot, box.bbox(), box.turn, resources, content);
}

// MuPDF's own font for a character `font` lacks, shared; null when it has
// none either.
SharedFont builtInFontWithCharacter(fz_context* ctx, fz_font* font, int character) {
  fz_font* found = nullptr;
  fz_var(found);
  fz_try(ctx) {
    fz_encode_character_with_fallback(ctx, font, character, 0, FZ_LANG_UNSET, &found);
    if (found == font) found = nullptr;
    if (found) fz_keep_font(ctx, found);
  }
  fz_catch(ctx) { found = nullptr; }
  return found ? shareFont(found) : nullptr;
}

// Draws the right-to-left words of a free text's layout shaped, so that
// Arabic letters join as the application shows them. The layout gives each
// code unit its box (x, baseline, width, height in points) where the
// application drew it: the units of a word of right-to-left letters (and
// the marks on them) are shaped together and fill the span of their boxes,
// which keeps the words, and the text between them, in the order the
// application showed. True for each unit drawn here; a word some of whose
// letters find no font is left to the caller whole.
std::vector<bool> drawShapedFreeTextWords(fz_context* ctx, const Json& paragraph, const std::string& faceName,
                                          const SharedFont& documentFace,
                                          const std::function<void(LineGlyph&)>& draw) {
  const Json& unicodes = paragraph["unicodes"];
  const Json& rects = paragraph["rects"];
  const size_t n = std::min(unicodes.size(), rects.size());
  std::vector<bool> drawn(n, false);
  std::vector<ParaChar> chars;
  for (size_t i = 0; i < n; ++i) chars.push_back({static_cast<char16_t>(unicodes[i].get<int64_t>()), 0, 0});
  // A word starts with a right-to-left letter (a mark alone rides on
  // whatever it follows) and runs on one baseline.
  const auto startsWord = [&](size_t i) { return startsRightToLeft({chars[i]}); };
  ParagraphFonts fonts;
  if (documentFace) fonts.addDocumentFont(faceName, documentFace);
  const TextStyle style{faceName, paragraph.value("fontSize", 12.0),
                        paragraph.value("color", uint32_t{0xff000000})};
  const std::function<TextStyle(int)> styleOf = [&](int) { return style; };
  for (size_t start = 0; start < n;) {
    if (!startsWord(start)) {
      ++start;
      continue;
    }
    const double baseline = rects[start][1].get<double>();
    size_t end = start;
    double left = rects[start][0].get<double>(), right = left;
    while (end < n && rects[end][1].get<double>() == baseline && isRightToLeftCharacter(chars[end].code)) {
      left = std::min(left, rects[end][0].get<double>());
      right = std::max(right, rects[end][0].get<double>() + rects[end][2].get<double>());
      ++end;
    }
    // The word's glyphs fill its span; a mark's box is its letter's.
    for (size_t i = start; i < end; ++i) chars[i].advance = startsWord(i) ? rects[i][2].get<double>() : 0;
    double width = 0;
    for (size_t i = start; i < end; ++i) width += chars[i].advance;
    for (size_t i = start; i < end; ++i)
      chars[i].advance *= width > 0 ? (right - left) / width * kUnitsPerPoint : kUnitsPerPoint;
    const ParaLine word{static_cast<int>(start), static_cast<int>(end)};
    std::vector<LineGlyph> glyphs =
        lineGlyphs(ctx, fonts, styleOf, chars, word, left, static_cast<float>(baseline), true);
    size_t covered = 0;
    for (const LineGlyph& g : glyphs) covered += g.text.size();
    if (covered >= end - start) {
      for (LineGlyph& g : glyphs) draw(g);
      std::fill(drawn.begin() + start, drawn.begin() + end, true);
    }
    start = end;
  }
  return drawn;
}

// A free text drawn from the application's glyph layout: each code unit at
// its baseline point (right-to-left words shaped, as above), in
// the face's font embedded in the file. A character the face lacks comes
// from Helvetica, else from an installed font that has it, else from
// MuPDF's own fallback fonts, so that every character the application
// shows is in the file.
bool setParagraphAppearance(fz_context* ctx, pdf_document* doc, pdf_obj* annot, const Json& paragraph,
                            const UprightBox& box) {
  const Json& unicodes = paragraph["unicodes"];
  const Json& rects = paragraph["rects"];
  const double size = paragraph.value("fontSize", 12.0);
  const uint32_t argb = paragraph.value("color", uint32_t{0xff000000});
  const std::string faceName = paragraph.value("faceName", "");
  FontRegistry& registry = FontRegistry::instance();
  const auto known = registry.face(faceName);
  const std::string faceFamily = known ? known->family : faceName;
  // A face the registry lacks is drawn in its standard stand-in. A face
  // of a collection file is written as a subset of that one face.
  const SharedFont face = shareFont(registry.font(ctx, known ? faceName : baseFontFor(faceName)));
  std::vector<SharedFont> standIns;  // Helvetica first, then those found
  PageOverlay glyphs;
  auto runOf = [&](const SharedFont& font) -> PageOverlay::Run& {
    if (glyphs.runs.empty() || glyphs.runs.back().font != font) {
      PageOverlay::Run run;
      run.font = font;
      run.size = static_cast<float>(size);
      run.rgb[0] = ((argb >> 16) & 0xff) / 255.0f;
      run.rgb[1] = ((argb >> 8) & 0xff) / 255.0f;
      run.rgb[2] = (argb & 0xff) / 255.0f;
      glyphs.runs.push_back(std::move(run));
    }
    return glyphs.runs.back();
  };
  auto glyphOf = [&](fz_font* font, uint32_t cp) {
    int id = 0;
    fz_var(id);
    fz_try(ctx) { id = fz_encode_character(ctx, font, static_cast<int>(cp)); }
    fz_catch(ctx) { id = 0; }
    return id;
  };
  const size_t n = std::min(unicodes.size(), rects.size());
  const std::vector<bool> shaped =
      drawShapedFreeTextWords(ctx, paragraph, faceName, known ? nullptr : face, [&](LineGlyph& glyph) {
        const int unicode = static_cast<int>(glyph.text[0]);
        runOf(glyph.font).glyphs.push_back({glyph.id, unicode, glyph.x, glyph.y, glyph.text.substr(1)});
      });
  for (size_t i = 0; i < n; ++i) {
    if (shaped[i]) continue;
    uint32_t cp = static_cast<uint32_t>(unicodes[i].get<int64_t>());
    // A surrogate pair is one character, drawn at its first unit's place.
    if (cp >= 0xd800 && cp <= 0xdbff && i + 1 < n) {
      const auto low = static_cast<uint32_t>(unicodes[i + 1].get<int64_t>());
      if (low >= 0xdc00 && low <= 0xdfff) cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
    }
    const float x = static_cast<float>(rects[i][0].get<double>()), y = static_cast<float>(rects[i][1].get<double>());
    if (cp > 0xffff) ++i;
    if (cp <= ' ') continue;
    int id = face ? glyphOf(face.get(), cp) : 0;
    if (id > 0) {
      runOf(face).glyphs.push_back({id, static_cast<int>(cp), x, y, {}});
      continue;
    }
    if (standIns.empty()) standIns.push_back(shareFont(registry.font(ctx, "Helvetica")));
    SharedFont standIn;
    for (const SharedFont& font : standIns) {
      if (font && (id = glyphOf(font.get(), cp)) > 0) {
        standIn = font;
        break;
      }
    }
    if (!standIn) {
      if (const auto nearest = FontRegistry::nearestFaceWith(faceFamily, cp)) standIn = shareFont(fontOfFace(ctx, *nearest));
      if (!standIn && standIns[0]) standIn = builtInFontWithCharacter(ctx, standIns[0].get(), static_cast<int>(cp));
      if (standIn && (id = glyphOf(standIn.get(), cp)) > 0) standIns.push_back(standIn);
      else standIn = nullptr;
    }
    if (standIn) runOf(standIn).glyphs.push_back({id, static_cast<int>(cp), x, y, {}});
  }
  pdf_obj* resources = nullptr;
  fz_buffer* content = nullptr;
  std::string text;
  fz_var(resources);
  fz_var(content);
  bool ok = true;
  fz_try(ctx) {
    resources = pdf_new_dict(ctx, doc, 1);
    pdf_obj* fonts = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 2);
    content = fz_new_buffer(ctx, 256);
    writeGlyphRuns(ctx, doc, fonts, glyphs.runs, fz_identity, false, content);
    unsigned char* data = nullptr;
    const size_t length = fz_buffer_storage(ctx, content, &data);
    text.assign(reinterpret_cast<const char*>(data), length);
  }
  fz_always(ctx) { fz_drop_buffer(ctx, content); }
  fz_catch(ctx) { ok = false; }
  if (!ok) {
    pdf_drop_obj(ctx, resources);
    return false;
  }
  return setAppearance(ctx, doc, annot, box.bbox(), box.turn, resources, text);
}

pdf_obj* findAnnotation(fz_context* ctx, pdf_obj* page, int object, int* index = nullptr) {
  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
    pdf_obj* item = pdf_array_get(ctx, annots, i);
    if (pdf_to_num(ctx, item) == object) {
      if (index) *index = i;
      return item;
    }
  }
  return nullptr;
}

// What a change writes, worked out before MuPDF is touched.
struct Plan {
  std::string type;
  std::optional<fz_rect> rect;  // user space
  bool rectGiven = false;
  std::optional<std::array<float, 3>> rgb;
  std::optional<float> alpha;
  std::optional<float> thickness;
  std::optional<std::array<std::string, 2>> endings;
  std::vector<std::pair<const char*, std::string>> texts;  // key, text string
  std::optional<std::string> name;
  std::optional<std::vector<float>> quads;
  std::optional<std::vector<std::vector<float>>> ink;  // x, y, x, y, ...
  std::optional<std::array<float, 4>> line;
  Json action;  // link
  int destinationPage = -1;
  std::optional<int> quadding;
  std::optional<std::string> pdfDa;  // the /DA written
  bool aliasFont = false;
  std::string aliasBaseFont;
};

std::optional<std::string> pdfName(const std::string& text) {
  std::string name = text.starts_with('/') ? text.substr(1) : text;
  if (name.empty()) return std::nullopt;
  return name;
}

// Writes the plan's entries; MuPDF's own setters are not used, since they
// refuse kinds without the property (a Rect on a line) and each marks the
// appearance for a new synthesis.
bool writePlan(fz_context* ctx, pdf_document* doc, pdf_obj* annot, const Plan& plan) {
  bool ok = true;
  fz_try(ctx) {
    if (plan.rect) pdf_dict_put_rect(ctx, annot, PDF_NAME(Rect), *plan.rect);
    if (plan.rgb) {
      pdf_obj* c = pdf_dict_put_array(ctx, annot, PDF_NAME(C), 3);
      for (float v : *plan.rgb) pdf_array_push_real(ctx, c, v);
    }
    if (plan.alpha) {
      if (*plan.alpha < 1) pdf_dict_put_real(ctx, annot, PDF_NAME(CA), *plan.alpha);
      else pdf_dict_del(ctx, annot, PDF_NAME(CA));
    }
    if (plan.type == "Link") {
      pdf_obj* border = pdf_dict_put_array(ctx, annot, PDF_NAME(Border), 3);
      for (int i = 0; i < 3; ++i) pdf_array_push_int(ctx, border, 0);
    } else if (plan.thickness) {
      // Only the width changes: the style and dash other software wrote
      // into /BS or /Border stay. Another writer may share one /BS or
      // /Border object between annotations, so a shared one is copied
      // before it changes.
      pdf_obj* bs = pdf_dict_get(ctx, annot, PDF_NAME(BS));
      if (pdf_is_indirect(ctx, bs) && pdf_is_dict(ctx, bs)) {
        bs = pdf_copy_dict(ctx, bs);
        pdf_dict_put_drop(ctx, annot, PDF_NAME(BS), bs);
      }
      pdf_obj* border = pdf_dict_get(ctx, annot, PDF_NAME(Border));
      if (pdf_is_indirect(ctx, border) && pdf_is_array(ctx, border)) {
        border = pdf_copy_array(ctx, border);
        pdf_dict_put_drop(ctx, annot, PDF_NAME(Border), border);
      }
      const bool oldBorder = pdf_is_array(ctx, border) && pdf_array_len(ctx, border) >= 3;
      if (oldBorder) pdf_array_put_drop(ctx, border, 2, pdf_new_real(ctx, *plan.thickness));
      // The appearance is drawn from /BS alone: a dash given only in
      // /Border goes into a new /BS too, or the redrawn border is solid.
      pdf_obj* borderDash = oldBorder ? pdf_array_get(ctx, border, 3) : nullptr;
      const bool dashOnlyInBorder = !pdf_is_dict(ctx, bs) && pdf_is_array(ctx, borderDash) && pdf_array_len(ctx, borderDash) > 0;
      if (pdf_is_dict(ctx, bs) || !oldBorder || dashOnlyInBorder) {
        if (!pdf_is_dict(ctx, bs)) bs = pdf_dict_put_dict(ctx, annot, PDF_NAME(BS), 3);
        pdf_dict_put_real(ctx, bs, PDF_NAME(W), *plan.thickness);
        if (dashOnlyInBorder) {
          pdf_dict_put(ctx, bs, PDF_NAME(S), PDF_NAME(D));
          pdf_dict_put_drop(ctx, bs, PDF_NAME(D), pdf_copy_array(ctx, borderDash));
        }
      }
    }
    if (plan.endings) {
      pdf_obj* le = pdf_dict_put_array(ctx, annot, PDF_NAME(LE), 2);
      for (const std::string& e : *plan.endings) pdf_array_push_name(ctx, le, e.c_str());
    }
    for (const auto& [key, text] : plan.texts) pdf_dict_puts_drop(ctx, annot, key, pdf_new_text_string(ctx, text.c_str()));
    if (plan.name) pdf_dict_put_name(ctx, annot, PDF_NAME(Name), plan.name->c_str());
    if (plan.quads) {
      pdf_obj* q = pdf_dict_put_array(ctx, annot, PDF_NAME(QuadPoints), static_cast<int>(plan.quads->size()));
      for (float v : *plan.quads) pdf_array_push_real(ctx, q, v);
    }
    if (plan.ink) {
      pdf_obj* list = pdf_dict_put_array(ctx, annot, PDF_NAME(InkList), static_cast<int>(plan.ink->size()));
      for (const auto& stroke : *plan.ink) {
        pdf_obj* s = pdf_array_push_array(ctx, list, static_cast<int>(stroke.size()));
        for (float v : stroke) pdf_array_push_real(ctx, s, v);
      }
    }
    if (plan.line) {
      pdf_obj* l = pdf_dict_put_array(ctx, annot, PDF_NAME(L), 4);
      for (float v : *plan.line) pdf_array_push_real(ctx, l, v);
    }
    if (plan.quadding) pdf_dict_put_int(ctx, annot, PDF_NAME(Q), *plan.quadding);
    if (plan.pdfDa) pdf_dict_put_text_string(ctx, annot, PDF_NAME(DA), plan.pdfDa->c_str());
    if (plan.aliasFont) {
      pdf_obj* fonts = pdf_dict_put_dict(ctx, pdf_dict_put_dict(ctx, annot, PDF_NAME(DR), 1), PDF_NAME(Font), 1);
      pdf_obj* font = pdf_dict_puts_dict(ctx, fonts, kAliasFont, 4);
      pdf_dict_put(ctx, font, PDF_NAME(Type), PDF_NAME(Font));
      pdf_dict_put(ctx, font, PDF_NAME(Subtype), PDF_NAME(Type1));
      pdf_dict_put(ctx, font, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
      pdf_dict_put_name(ctx, font, PDF_NAME(BaseFont), plan.aliasBaseFont.c_str());
    }
  }
  fz_catch(ctx) { ok = false; }
  if (!ok) return false;
  if (plan.action.is_object()) {
    // Read out of the JSON first: nothing may throw inside MuPDF's error handling.
    const bool isUri = plan.action.value("type", 0) == 2;
    const std::string uri = isUri ? asciiUri(plan.action.value("uri", std::string())) : std::string();
    const Json dest = plan.action.value("dest", Json::object());
    const bool fit = dest.value("fit", false);
    const float left = dest.value("left", 0.0f), top = dest.value("top", 0.0f), zoom = dest.value("zoom", 0.0f);
    pdf_obj* action = nullptr;
    fz_var(action);
    fz_try(ctx) {
      action = pdf_new_dict(ctx, doc, 3);
      if (isUri) {
        pdf_dict_put(ctx, action, PDF_NAME(S), PDF_NAME(URI));
        pdf_dict_put_string(ctx, action, PDF_NAME(URI), uri.c_str(), uri.size());
      } else {
        pdf_dict_put(ctx, action, PDF_NAME(S), PDF_NAME(GoTo));
        pdf_obj* d = pdf_dict_put_array(ctx, action, PDF_NAME(D), 5);
        const int pageObject = pdf_to_num(ctx, pdf_lookup_page_obj(ctx, doc, plan.destinationPage));
        pdf_array_push_drop(ctx, d, pdf_new_indirect(ctx, doc, pageObject, 0));
        if (fit) {
          pdf_array_push(ctx, d, PDF_NAME(Fit));
        } else {
          pdf_array_push(ctx, d, PDF_NAME(XYZ));
          pdf_array_push_real(ctx, d, left);
          pdf_array_push_real(ctx, d, top);
          pdf_array_push_real(ctx, d, zoom);
        }
      }
      pdf_dict_put(ctx, annot, PDF_NAME(A), action);
      pdf_dict_del(ctx, annot, PDF_NAME(Dest));
    }
    fz_always(ctx) { pdf_drop_obj(ctx, action); }
    fz_catch(ctx) { ok = false; }
  }
  return ok;
}

// Ink strokes (page space) mapped from the rectangle `from` onto `to`:
// without `from`, from the strokes' own bounds. A side of no extent is
// moved, not scaled.
Json inkMovedInto(const Json& strokes, std::optional<Rect> from, Rect to) {
  std::vector<Point> all;
  for (const Json& stroke : strokes) {
    for (const Json& point : stroke) all.push_back(*pointFromJson(point));
  }
  if (all.empty()) return strokes;
  const Rect source = from.value_or(boundsOf(all));
  if (to.width < 0) to = {to.x + to.width / 2, to.y, 0, to.height};
  if (to.height < 0) to = {to.x, to.y + to.height / 2, to.width, 0};
  const double sx = source.width > 0 ? to.width / source.width : 1;
  const double sy = source.height > 0 ? to.height / source.height : 1;
  // A side of no extent keeps its place in the middle of the new one.
  const double dx = source.width > 0 ? to.x : to.x + to.width / 2;
  const double dy = source.height > 0 ? to.y : to.y + to.height / 2;
  Json out = Json::array();
  for (const Json& stroke : strokes) {
    Json points = Json::array();
    for (const Json& point : stroke) {
      const Point p = *pointFromJson(point);
      points.push_back({dx + (p.x - source.x) * sx, dy + (p.y - source.y) * sy});
    }
    out.push_back(std::move(points));
  }
  return out;
}

float channelOf(uint32_t argb, int shift) { return static_cast<float>((argb >> shift) & 0xff) / 255.0f; }

// A signature is an ink that the application marks with "@type", in the
// change or in the record it changes.
bool isSignature(const Json& props, const Json& current) {
  return props.contains("@type") || (current.is_object() && current.contains("@type"));
}

// Works out what `props` write on a page; `current` is the annotation's
// record before the change (null on insert).
Plan makePlan(fz_context* ctx, pdf_document* doc, const std::string& type, const Json& props, const Json& current,
              const PageSpace& space, const std::optional<MarkedText>& marked) {
  Plan plan;
  plan.type = type;
  double thickness = current.is_object() ? current.value("@thickness", 1.0) : 1.0;
  if (auto width = numberField(props, "@thickness")) {
    thickness = *width;
    plan.thickness = static_cast<float>(*width);
  }
  if (auto given = props.find("rect"); given != props.end()) {
    plan.rect = space.toUser(*rectFromJson(*given));
    plan.rectGiven = true;
  }
  if (auto c = props.find("C"); c != props.end()) {
    const auto argb = c->get<uint32_t>();
    plan.rgb = std::array<float, 3>{channelOf(argb, 16), channelOf(argb, 8), channelOf(argb, 0)};
    plan.alpha = channelOf(argb, 24);
  }
  if (auto e = props.find("@ending"); e != props.end() && type == "Line") {
    plan.endings = std::array<std::string, 2>{(*e)[0].get<std::string>(), (*e)[1].get<std::string>()};
  }
  for (const char* key : {"T", "M", "Contents", "DS", "RC"}) {
    auto text = textField(props, key);
    if (!text) continue;
    // A record given back with a text cut for its reply keeps the whole text.
    if (current.is_object() && isCutFormOf(*text, current.value(key, ""))) continue;
    const bool style = type == "FreeText" && (key == std::string_view("DS") || key == std::string_view("RC"));
    // Other readers get web colours and one size; the application gets
    // back the text it wrote.
    plan.texts.emplace_back(key, style ? portableStyleText(*text) : *text);
    if (style) plan.texts.emplace_back(key[0] == 'D' ? kPrivateDs : kPrivateRc, *text);
  }
  if (auto own = textField(props, "@type")) plan.texts.emplace_back(kPrivateType, *own);
  if (auto name = textField(props, "Name"); name && (type == "Text" || type == "Stamp")) plan.name = pdfName(*name);

  if (isMarkup(type) && marked) {
    std::vector<float> quads;
    std::optional<fz_rect> all;
    for (const Rect& area : marked->areas) {
      const fz_rect user = space.muPdfToUser(area);
      // Corners in the order PDF readers take: upper left, upper right,
      // lower left, lower right.
      const float q[8] = {user.x0, user.y1, user.x1, user.y1, user.x0, user.y0, user.x1, user.y0};
      quads.insert(quads.end(), q, q + 8);
      all = all ? fz_union_rect(*all, user) : user;
    }
    plan.quads = std::move(quads);
    const fz_point start = fz_transform_point(fz_make_point(static_cast<float>(marked->start.x), static_cast<float>(marked->start.y)), space.inverse);
    plan.rect = all ? *all : fz_make_rect(start.x, start.y, start.x, start.y);
  }
  const bool signature = isSignature(props, current);
  Json inkList = props.value("InkList", Json());
  if (type == "Ink" && inkList.is_null() && current.is_object() && current.contains("InkList")) {
    // A change without strokes keeps them; a new rectangle alone (a move,
    // a resize) takes them along.
    inkList = current["InkList"];
    if (plan.rectGiven) {
      const Rect to = *rectFromJson(props["rect"]);
      inkList = signature ? inkMovedInto(inkList, *rectFromJson(current["rect"]), to)
                          : inkMovedInto(inkList, std::nullopt, inflate(to, -thickness * kUnitsPerPoint / 2));
    }
  }
  if (type == "Ink" && !plan.rectGiven && signature && current.is_object()) {
    plan.rect = space.toUser(*rectFromJson(current["rect"]));
  }
  if (type == "Ink" && inkList.is_array()) {
    std::vector<std::vector<float>> strokes;
    std::vector<Point> all;
    for (const Json& stroke : inkList) {
      std::vector<float> flat;
      for (const Json& point : stroke) {
        const Point p = *pointFromJson(point);
        all.push_back(p);
        const fz_point user = space.toUser(p);
        flat.push_back(user.x);
        flat.push_back(user.y);
      }
      strokes.push_back(std::move(flat));
    }
    plan.ink = std::move(strokes);
    if (!all.empty() && !signature) {
      plan.rect = space.toUser(inflate(boundsOf(all), thickness * kUnitsPerPoint / 2));
    }
  }
  if (type == "Line") {
    std::optional<Point> a, b;
    if (auto l = props.find("L"); l != props.end()) {
      a = pointFromJson((*l)[0]);
      b = pointFromJson((*l)[1]);
    } else if (!current.is_object() && plan.rect) {
      // A line inserted without points runs across its rectangle.
      const Rect r = *rectFromJson(props["rect"]);
      a = Point{r.x, r.y};
      b = Point{r.right(), r.bottom()};
    }
    if (a && b) {
      const fz_point ua = space.toUser(*a), ub = space.toUser(*b);
      plan.line = std::array<float, 4>{ua.x, ua.y, ub.x, ub.y};
    }
  }
  if (type == "Link" && props.contains("A")) {
    plan.action = props["A"];
    if (plan.action["type"] == 1) {
      Json& dest = plan.action["dest"];
      plan.destinationPage = dest["page"].get<int>();
      // The destination's point from the target page's space to its user space.
      pdf_obj* target = nullptr;
      PageSpace targetSpace;
      if (pageAt(ctx, doc, plan.destinationPage, target, targetSpace)) {
        const fz_point user = targetSpace.toUser(Point{dest.value("x", 0.0), dest.value("y", 0.0)});
        dest["left"] = user.x;
        dest["top"] = user.y;
      } else {
        dest["left"] = 0.0;
        dest["top"] = 0.0;
      }
      if (!dest.contains("zoom")) dest["zoom"] = 0.0;
      if (!dest.contains("fit")) dest["fit"] = false;
    }
  }
  if (type == "FreeText") {
    if (auto q = intField(props, "Q", 0, 2)) plan.quadding = *q;
    if (auto da = textField(props, "DA")) {
      plan.pdfDa = pdfDefaultAppearanceFor(*da);
      if (*plan.pdfDa != *da) {
        // The face cannot be written as a name: the PDF names a font
        // resource standing in for it, and the application's text is kept.
        plan.aliasFont = true;
        plan.aliasBaseFont = baseFontFor(parseDefaultAppearance(*da)->face);
      }
      plan.texts.emplace_back(kPrivateDa, *da);
    }
  }
  return plan;
}

// The dash an annotation's border asks for, as a content-stream operator:
// /BS with style /D (its /D, or the default [3]), else the dash array of
// /Border; empty when the border is solid.
std::string borderDashOperator(fz_context* ctx, pdf_obj* annot) {
  pdf_obj* dash = nullptr;
  pdf_obj* bs = pdf_dict_get(ctx, annot, PDF_NAME(BS));
  if (pdf_is_dict(ctx, bs)) {
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, bs, PDF_NAME(S)), PDF_NAME(D))) return {};
    dash = pdf_dict_get(ctx, bs, PDF_NAME(D));
    if (!pdf_is_array(ctx, dash)) return "[3] 0 d\n";
  } else {
    pdf_obj* border = pdf_dict_get(ctx, annot, PDF_NAME(Border));
    if (pdf_is_array(ctx, border)) dash = pdf_array_get(ctx, border, 3);
  }
  const int count = pdf_array_len(ctx, dash);
  if (count == 0) return {};
  std::string op = "[";
  for (int i = 0; i < count; ++i) {
    const float length = pdf_to_real(ctx, pdf_array_get(ctx, dash, i));
    if (!(length >= 0 && length < 1e4f)) return {};
    char number[32];
    std::snprintf(number, sizeof number, i ? " %g" : "%g", length);
    op += number;
  }
  return op + "] 0 d\n";
}

// MuPDF's drawing of a border ignores its dash: the dash goes in front of
// the drawing it made.
void dashSynthesisedBorder(fz_context* ctx, pdf_document* doc, pdf_annot* annot) {
  pdf_obj* obj = pdf_annot_obj(ctx, annot);
  const std::string dash = borderDashOperator(ctx, obj);
  if (dash.empty()) return;
  pdf_obj* form = pdf_dict_get(ctx, pdf_dict_get(ctx, obj, PDF_NAME(AP)), PDF_NAME(N));
  if (!pdf_is_stream(ctx, form)) return;
  fz_buffer* old = nullptr;
  fz_buffer* dashed = nullptr;
  fz_var(old);
  fz_var(dashed);
  fz_try(ctx) {
    old = pdf_load_stream(ctx, form);
    dashed = fz_new_buffer(ctx, dash.size() + old->len);
    fz_append_string(ctx, dashed, dash.c_str());
    fz_append_buffer(ctx, dashed, old);
    pdf_update_stream(ctx, doc, form, dashed, 0);
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, old);
    fz_drop_buffer(ctx, dashed);
  }
  fz_catch(ctx) {}
}

// MuPDF draws the kinds it can from the entries just written.
void synthesise(fz_context* ctx, pdf_document* doc, int pageIndex, int object) {
  pdf_page* page = nullptr;
  fz_var(page);
  fz_try(ctx) {
    page = loadPage(ctx, doc, pageIndex);
    for (pdf_annot* annot = pdf_first_annot(ctx, page); annot; annot = pdf_next_annot(ctx, annot)) {
      if (pdf_to_num(ctx, pdf_annot_obj(ctx, annot)) != object) continue;
      pdf_dirty_annot(ctx, annot);
      pdf_update_annot(ctx, annot);
      dashSynthesisedBorder(ctx, doc, annot);
      break;
    }
  }
  fz_always(ctx) { fz_drop_page(ctx, reinterpret_cast<fz_page*>(page)); }
  fz_catch(ctx) {}
}

// MuPDF's ink drawing sets its own rectangle; the ink's is the one worked
// out here (a signature's is the application's). The drawing is in user
// space with an identity matrix, so its box simply becomes the rectangle.
// A signature's strokes reach the edges of its rectangle: its box takes in
// their whole width, and readers fit that box onto the rectangle, so that
// no stroke along an edge is cut in half.
void keepInkRect(fz_context* ctx, pdf_obj* annot, fz_rect rect, bool signature) {
  fz_try(ctx) {
    pdf_dict_put_rect(ctx, annot, PDF_NAME(Rect), rect);
    pdf_obj* form = pdf_dict_get(ctx, pdf_dict_get(ctx, annot, PDF_NAME(AP)), PDF_NAME(N));
    if (pdf_is_stream(ctx, form)) {
      const float width =
          signature ? pdf_dict_get_real(ctx, pdf_dict_get(ctx, annot, PDF_NAME(BS)), PDF_NAME(W)) : 0;
      pdf_dict_put_rect(ctx, form, PDF_NAME(BBox), fz_expand_rect(rect, width / 2));
      pdf_dict_put_matrix(ctx, form, PDF_NAME(Matrix), fz_identity);
    }
  }
  fz_catch(ctx) {}
}

// Writes `props` into the annotation; the application's appearance last,
// after MuPDF's synthesis, so that nothing replaces it.
AnnotationOutcome apply(fz_context* ctx, pdf_document* doc, int pageIndex, pdf_obj* annot, const std::string& type,
                        const Json& props, const Json& current, const PageSpace& space,
                        const std::optional<MarkedText>& marked) {
  const Plan plan = makePlan(ctx, doc, type, props, current, space, marked);
  if (!writePlan(ctx, doc, annot, plan)) return {kFailed, "the annotation could not be written"};
  const int object = pdf_to_num(ctx, annot);
  const auto paragraph = props.find("@paragraph");
  const bool ownFreeText = type == "FreeText" && paragraph != props.end() && paragraph->is_object();
  const fz_rect written = pdf_to_rect(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Rect)));
  // A free text given a new rectangle alone (a move, a nudge, a resize
  // before the application lays it out anew) keeps the appearance it has:
  // readers fit it onto the rectangle, and MuPDF's drawing would replace
  // the application's layout and fonts.
  bool textUnchanged = type == "FreeText" && current.is_object() && pdf_is_stream(ctx, pdf_dict_getp(ctx, annot, "AP/N"));
  for (const char* key : {"Contents", "DA", "DS", "RC", "Q", "@paragraph"}) textUnchanged = textUnchanged && !props.contains(key);
  // Nor does a new comment of a kind that does not draw it: MuPDF's drawing
  // would replace another program's appearance and resize a note's icon.
  const bool commentOnly = type != "FreeText" && current.is_object() && props.size() == 1 &&
                           props.contains("Contents") &&
                           pdf_is_stream(ctx, pdf_dict_getp(ctx, annot, "AP/N"));
  if (isSynthesised(type) && !ownFreeText && !textUnchanged && !commentOnly)
    synthesise(ctx, doc, pageIndex, object);
  // MuPDF's drawing of nothing (an ink without points, a markup over no
  // text) leaves an inverted rectangle: the one written stays then.
  // (pdf_to_rect would set its corners in order.)
  pdf_obj* drawn = pdf_dict_get(ctx, annot, PDF_NAME(Rect));
  const bool lost = pdf_array_get_real(ctx, drawn, 0) > pdf_array_get_real(ctx, drawn, 2) ||
                    pdf_array_get_real(ctx, drawn, 1) > pdf_array_get_real(ctx, drawn, 3);
  // MuPDF shrinks a note's rectangle to the icon it draws: a change that
  // does not move the note keeps a box that holds the icon, and readers fit
  // the icon onto it. (A box too small for the icon takes the icon's.)
  const bool noteKept =
      type == "Text" && !plan.rect && !lost && fz_contains_rect(written, pdf_to_rect(ctx, drawn));
  if (type == "Ink" && (plan.rect || lost)) {
    keepInkRect(ctx, annot, plan.rect.value_or(written), isSignature(props, current));
  } else if (lost || noteKept) {
    fz_try(ctx) { pdf_dict_put_rect(ctx, annot, PDF_NAME(Rect), written); }
    fz_catch(ctx) {}
  }
  const UprightBox box = uprightBox(space, pdf_to_rect(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Rect))));
  if (ownFreeText && !setParagraphAppearance(ctx, doc, annot, *paragraph, box)) {
    return {kFailed, "the free text could not be drawn"};
  }
  if (auto ap = props.find("AP"); ap != props.end() && ap->is_object() && ap->contains("N")) {
    const Json& normal = (*ap)["N"];
    fz_rect bbox = box.bbox();
    fz_matrix matrix = box.turn;
    if (auto given = normal.find("@bbox"); given != normal.end()) {
      const Rect b = *rectFromJson(*given);
      bbox = fz_make_rect(static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.right()),
                          static_cast<float>(b.bottom()));
      if (b.width > 0 && b.height > 0) {
        matrix = fz_concat(fz_scale(static_cast<float>(box.width / b.width), static_cast<float>(box.height / b.height)),
                           box.turn);
      }
    }
    pdf_obj* resources = nullptr;
    if (auto r = normal.find("Resources"); r != normal.end() && r->is_object()) resources = objectFromJson(ctx, doc, *r);
    if (!setAppearance(ctx, doc, annot, bbox, matrix, resources, normal.value("@data", std::string()))) {
      return {kFailed, "the appearance could not be written"};
    }
  } else if (auto image = textField(props, "@image")) {
    if (!setImageAppearance(ctx, doc, annot, *image, box)) return {kMalformed, "the image cannot be read"};
  }
  // A stamp given a new rectangle alone keeps its appearance as it is,
  // /Matrix included (it may turn the picture): readers fit it onto the
  // new rectangle.
  return {};
}

// Every number of `value` (nested lists and objects too) is a coordinate
// a page can hold: beyond it a float written into the file overflows.
bool numbersWithin(const Json& value, double largest, int depth = 0) {
  if (value.is_number()) return std::fabs(value.get<double>()) <= largest;
  if (depth > 4 || !value.is_structured()) return true;
  for (const Json& item : value) {
    if (!numbersWithin(item, largest, depth + 1)) return false;
  }
  return true;
}

// Every number of the props that is written into the file, with the
// largest magnitude it may have: beyond it a float overflows or the
// drawing is lost, and the request is refused rather than saved wrong.
struct AnnotationNumberLimit {
  std::array<const char*, 3> path;  // object keys, unused ones null
  double largest;
  const char* refusal;
};
constexpr double kLargestAnnotationCoordinate = 1e6;
constexpr AnnotationNumberLimit kAnnotationNumberLimits[] = {
    {{"rect"}, kLargestAnnotationCoordinate, "rect lies outside any page"},
    {{"L"}, kLargestAnnotationCoordinate, "L lies outside any page"},
    {{"InkList"}, kLargestAnnotationCoordinate, "InkList lies outside any page"},
    {{"@selection"}, kLargestAnnotationCoordinate, "@selection lies outside any page"},
    {{"@paragraph", "rects"}, kLargestAnnotationCoordinate, "@paragraph lies outside any page"},
    {{"@paragraph", "fontSize"}, 1000, "@paragraph has a font size out of range"},
    {{"AP", "N", "@bbox"}, kLargestAnnotationCoordinate, "the appearance box lies outside any page"},
    {{"A", "dest", "x"}, kLargestAnnotationCoordinate, "the link's target lies outside any page"},
    {{"A", "dest", "y"}, kLargestAnnotationCoordinate, "the link's target lies outside any page"},
    {{"A", "dest", "zoom"}, 100, "the link's zoom is out of range"},
};

std::optional<std::string> numberOutOfRange(const Json& props) {
  for (const AnnotationNumberLimit& limit : kAnnotationNumberLimits) {
    const Json* value = &props;
    for (const char* key : limit.path) {
      if (!key) break;
      const auto found = value->is_object() ? value->find(key) : value->end();
      value = found == value->end() ? nullptr : &*found;
      if (!value) break;
    }
    if (value && !numbersWithin(*value, limit.largest)) return limit.refusal;
  }
  return std::nullopt;
}

bool isNumberList(const Json& value, size_t size) {
  if (!value.is_array() || value.size() != size) return false;
  for (const Json& n : value) {
    if (!n.is_number() || !std::isfinite(n.get<double>())) return false;
  }
  return true;
}

std::optional<enum pdf_annot_type> annotType(const std::string& type) {
  static const std::pair<std::string_view, enum pdf_annot_type> kTypes[] = {
      {"Highlight", PDF_ANNOT_HIGHLIGHT}, {"Underline", PDF_ANNOT_UNDERLINE}, {"StrikeOut", PDF_ANNOT_STRIKE_OUT},
      {"Square", PDF_ANNOT_SQUARE},       {"Circle", PDF_ANNOT_CIRCLE},       {"Line", PDF_ANNOT_LINE},
      {"Ink", PDF_ANNOT_INK},             {"FreeText", PDF_ANNOT_FREE_TEXT}, {"Text", PDF_ANNOT_TEXT},
      {"Link", PDF_ANNOT_LINK},           {"Stamp", PDF_ANNOT_STAMP}};
  for (const auto& [name, value] : kTypes) {
    if (name == type) return value;
  }
  return std::nullopt;
}

}  // namespace

bool isMarkup(std::string_view type) { return type == "Highlight" || type == "Underline" || type == "StrikeOut"; }

bool isAnnotationKind(const std::string& type) {
  return std::find(std::begin(kKinds), std::end(kKinds), type) != std::end(kKinds);
}

std::vector<AnnotationRecord> readAnnotations(PdfFile& file, int pageIndex) {
  fz_context* ctx = threadContext();
  pdf_document* doc = file.document();
  pdf_obj* page = nullptr;
  PageSpace space;
  std::vector<AnnotationRecord> records;
  if (!pageAt(ctx, doc, pageIndex, page, space)) return records;
  makeAnnotationsIndirect(ctx, doc, page);
  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  std::set<int> seen;
  ReplyTextBudget texts;
  for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
    pdf_obj* item = pdf_array_get(ctx, annots, i);
    const int object = pdf_to_num(ctx, item);
    if (object <= 0 || !seen.insert(object).second) continue;
    auto record = readRecord(ctx, doc, item, space, texts.left());
    if (!record) continue;
    if (!texts.take(record->dump(-1, ' ', false, Json::error_handler_t::replace).size())) break;
    records.push_back({object, std::move(*record)});
  }
  return records;
}

std::optional<Json> readAnnotation(PdfFile& file, int pageIndex, int object) {
  fz_context* ctx = threadContext();
  pdf_obj* page = nullptr;
  PageSpace space;
  if (!pageAt(ctx, file.document(), pageIndex, page, space)) return std::nullopt;
  pdf_obj* annot = findAnnotation(ctx, page, object);
  if (!annot) return std::nullopt;
  return readRecord(ctx, file.document(), annot, space);
}

AnnotationOutcome checkAnnotationProps(const std::string& type, const Json& props, int pageCount, bool inserting) {
  auto malformed = [](const std::string& key) { return AnnotationOutcome{kMalformed, "malformed \"" + key + "\""}; };
  if (!isAnnotationKind(type)) return {kMalformed, "unsupported annotation type: " + type};
  if (inserting && !props.contains("rect") && !isMarkup(type)) return malformed("rect");
  if (props.contains("rect") && !rectFromJson(props["rect"])) return malformed("rect");
  if (auto refusal = numberOutOfRange(props)) return {kMalformed, *refusal};
  if (props.contains("C")) {
    const Json& c = props["C"];
    if (!c.is_number_integer() || c.get<int64_t>() < 0 || c.get<int64_t>() > 0xffffffffLL) return malformed("C");
  }
  if (props.contains("@thickness")) {
    const auto width = numberField(props, "@thickness");
    if (!width || *width < 0 || *width > 1000) return malformed("@thickness");
  }
  for (const char* key : {"T", "M", "Contents", "DA", "DS", "RC", "Name", "@type", "@image"}) {
    if (props.contains(key) && !props[key].is_string()) return malformed(key);
  }
  if (props.contains("Q") && !intField(props, "Q", 0, 2)) return malformed("Q");
  if (props.contains("@ending")) {
    const Json& e = props["@ending"];
    if (!e.is_array() || e.size() != 2 || !e[0].is_string() || !e[1].is_string() ||
        !pdfName(e[0].get<std::string>()) || !pdfName(e[1].get<std::string>())) {
      return malformed("@ending");
    }
  }
  if (props.contains("L")) {
    const Json& l = props["L"];
    if (!l.is_array() || l.size() != 2 || !isNumberList(l[0], 2) || !isNumberList(l[1], 2)) return malformed("L");
  }
  if (props.contains("InkList")) {
    const Json& list = props["InkList"];
    if (!list.is_array()) return malformed("InkList");
    for (const Json& stroke : list) {
      if (!stroke.is_array()) return malformed("InkList");
      for (const Json& point : stroke) {
        if (!isNumberList(point, 2)) return malformed("InkList");
      }
    }
  }
  if (props.contains("@selection")) {
    const Json& s = props["@selection"];
    const bool points = s.is_object() && s.contains("start") && s.contains("end") && isNumberList(s["start"], 2) &&
                        isNumberList(s["end"], 2);
    if (!s.is_boolean() && !points) return malformed("@selection");
  }
  if (props.contains("A")) {
    const Json& a = props["A"];
    const int kind = a.is_object() ? intField(a, "type", 1, 2).value_or(0) : 0;
    if (kind == 2 && !textField(a, "uri")) return malformed("A");
    if (kind == 1) {
      const auto dest = a.find("dest");
      if (dest == a.end() || !dest->is_object()) return malformed("A");
      const auto page = intField(*dest, "page", INT32_MIN, INT32_MAX);
      if (!page) return malformed("A");
      if (*page < 0 || *page >= pageCount) return {kMalformed, "the link leads to a page outside the document"};
      if (dest->contains("fit") && !(*dest)["fit"].is_boolean()) return malformed("A");
      for (const char* key : {"x", "y", "zoom"}) {
        if (dest->contains(key) && !numberField(*dest, key)) return malformed("A");
      }
    }
    if (kind == 0) return malformed("A");
  }
  if (props.contains("AP")) {
    const Json& ap = props["AP"];
    if (!ap.is_object() || !ap.contains("N") || !ap["N"].is_object() || !textField(ap["N"], "@data")) {
      return malformed("AP");
    }
    if (ap["N"].contains("@bbox") && !rectFromJson(ap["N"]["@bbox"])) return malformed("AP");
  }
  if (props.contains("@paragraph")) {
    const Json& p = props["@paragraph"];
    if (!p.is_object() || !p.contains("unicodes") || !p["unicodes"].is_array() || !p.contains("rects") ||
        !p["rects"].is_array()) {
      return malformed("@paragraph");
    }
    for (const Json& unit : p["unicodes"]) {
      if (!unit.is_number_integer()) return malformed("@paragraph");
    }
    for (const Json& r : p["rects"]) {
      if (!isNumberList(r, 4)) return malformed("@paragraph");
    }
    if (p.contains("fontSize") && !numberField(p, "fontSize")) return malformed("@paragraph");
    if (p.contains("color") && !(p["color"].is_number_integer() && p["color"].get<int64_t>() >= 0 &&
                                 p["color"].get<int64_t>() <= 0xffffffffLL)) {
      return malformed("@paragraph");
    }
    if (p.contains("faceName") && !p["faceName"].is_string()) return malformed("@paragraph");
  }
  if (auto image = textField(props, "@image")) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(*image, error)) return {kMalformed, "the image file cannot be read"};
  }
  return {};
}

int insertAnnotation(PdfFile& file, int pageIndex, const std::string& type, const Json& props,
                     const std::optional<MarkedText>& marked, AnnotationOutcome& outcome) {
  fz_context* ctx = threadContext();
  pdf_document* doc = file.document();
  const auto pdfType = annotType(type);
  if (!pdfType) {
    outcome = {kMalformed, "unsupported annotation type"};
    return 0;
  }
  pdf_page* page = nullptr;
  pdf_annot* annot = nullptr;
  int object = 0;
  fz_var(page);
  fz_var(annot);
  fz_try(ctx) {
    page = loadPage(ctx, doc, pageIndex);
    // Despite its description, MuPDF 1.21 hands the caller a reference.
    annot = pdf_create_annot_raw(ctx, page, *pdfType);
    object = pdf_to_num(ctx, pdf_annot_obj(ctx, annot));
    pdf_set_annot_flags(ctx, annot, PDF_ANNOT_IS_PRINT);
  }
  fz_always(ctx) {
    pdf_drop_annot(ctx, annot);
    fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
  }
  fz_catch(ctx) { object = 0; }
  if (object <= 0) {
    outcome = {kFailed, "the annotation could not be made"};
    return 0;
  }
  pdf_obj* pageObject = nullptr;
  PageSpace space;
  pdf_obj* annotObject = nullptr;
  if (pageAt(ctx, doc, pageIndex, pageObject, space)) annotObject = findAnnotation(ctx, pageObject, object);
  if (!annotObject) {
    outcome = {kFailed, "the annotation could not be made"};
    return 0;
  }
  outcome = apply(ctx, doc, pageIndex, annotObject, type, props, nullptr, space, marked);
  if (!outcome.ok()) {
    removeAnnotation(file, pageIndex, object);
    return 0;
  }
  return object;
}

AnnotationOutcome updateAnnotation(PdfFile& file, int pageIndex, int object, const Json& props,
                                   const std::optional<MarkedText>& marked) {
  fz_context* ctx = threadContext();
  pdf_document* doc = file.document();
  pdf_obj* page = nullptr;
  PageSpace space;
  if (!pageAt(ctx, doc, pageIndex, page, space)) return {kNotFound, "the page cannot be read"};
  pdf_obj* annot = findAnnotation(ctx, page, object);
  if (!annot) return {kNotFound, "no such annotation"};
  const auto current = readRecord(ctx, doc, annot, space);
  if (!current) return {kNotFound, "no such annotation"};
  return apply(ctx, doc, pageIndex, annot, (*current)["type"].get<std::string>(), props, *current, space, marked);
}

namespace {

// Takes `object` out of the page's /Annots with its popup and its replies
// (annotations whose /IRT names it), theirs in turn; `removed` gets every
// reply taken.
void takeOutWithReplies(fz_context* ctx, pdf_obj* page, int object, std::set<int>& seen, std::vector<int>& removed) {
  if (!seen.insert(object).second) return;
  pdf_obj* annot = findAnnotation(ctx, page, object);
  if (!annot) return;
  // The dictionary itself: the reference in /Annots goes in the loop.
  pdf_obj* dict = pdf_resolve_indirect(ctx, annot);
  pdf_obj* popup = pdf_dict_get(ctx, dict, PDF_NAME(Popup));
  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  std::vector<int> replies;
  for (int i = pdf_array_len(ctx, annots) - 1; i >= 0; --i) {
    pdf_obj* item = pdf_array_get(ctx, annots, i);
    const bool itself = pdf_to_num(ctx, item) == object;
    const bool named = popup && pdf_objcmp(ctx, item, popup) == 0;
    const bool isPopup = pdf_name_eq(ctx, pdf_dict_get(ctx, item, PDF_NAME(Subtype)), PDF_NAME(Popup));
    const bool child = isPopup && pdf_to_num(ctx, pdf_dict_get(ctx, item, PDF_NAME(Parent))) == object;
    // Its popup goes with it: left behind, it would keep the annotation in
    // the file through its /Parent, and show its text. A popup known only
    // by its /Parent is named in the annotation, so that an undelete
    // brings it back.
    if (child && !popup && pdf_is_indirect(ctx, item)) pdf_dict_put(ctx, dict, PDF_NAME(Popup), item);
    if (itself || named || child) pdf_array_delete(ctx, annots, i);
    else if (!isPopup && pdf_is_indirect(ctx, item) && pdf_to_num(ctx, pdf_dict_get(ctx, item, PDF_NAME(IRT))) == object) {
      replies.push_back(pdf_to_num(ctx, item));
    }
  }
  for (int reply : replies) {
    if (seen.count(reply)) continue;
    removed.push_back(reply);
    takeOutWithReplies(ctx, page, reply, seen, removed);
  }
}

// The object numbers of the page's /Annots in order, 0 for a direct item.
std::vector<int> annotsObjects(fz_context* ctx, pdf_obj* page) {
  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  std::vector<int> objects;
  for (int i = 0; i < pdf_array_len(ctx, annots); ++i)
    objects.push_back(pdf_to_num(ctx, pdf_array_get(ctx, annots, i)));
  return objects;
}

// Where each item taken out with an annotation stood in /Annots (`before`):
// the order of /Annots is the order readers draw in and the order the
// annotations are listed, which an undelete gives back. Listed by place.
AnnotsPlaces placesTakenOut(fz_context* ctx, pdf_obj* page, const std::vector<int>& before) {
  AnnotsPlaces places;
  for (int i = 0; i < int(before.size()); ++i) {
    if (before[i] > 0 && !findAnnotation(ctx, page, before[i])) places.emplace_back(before[i], i);
  }
  return places;
}

// Puts back what removeAnnotation took out, each where placesTakenOut saw
// it. Put back in the order of their old places, each lands where it was,
// as long as the rest of /Annots is as the deletion left it; else it lands
// as near as the list allows. `restored` gets every reply put back.
void putBackInPlaces(fz_context* ctx, pdf_document* doc, pdf_obj* page, int object,
                     const AnnotsPlaces& places, std::vector<int>& restored) {
  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  if (!pdf_is_array(ctx, annots)) annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 1);
  for (const auto& [number, place] : places) {
    if (findAnnotation(ctx, page, number)) continue;
    pdf_obj* item = pdf_new_indirect(ctx, doc, number, 0);
    const bool popup = pdf_name_eq(ctx, pdf_dict_get(ctx, item, PDF_NAME(Subtype)), PDF_NAME(Popup));
    pdf_array_insert_drop(ctx, annots, item, std::min(place, pdf_array_len(ctx, annots)));
    if (number != object && !popup) restored.push_back(number);
  }
}

}  // namespace

bool removeAnnotation(PdfFile& file, int pageIndex, int object, std::vector<int>* replies,
                      AnnotsPlaces* places) {
  fz_context* ctx = threadContext();
  pdf_obj* page = nullptr;
  PageSpace space;
  if (!pageAt(ctx, file.document(), pageIndex, page, space)) return false;
  if (!findAnnotation(ctx, page, object)) return false;
  bool ok = true;
  std::vector<int> removed;
  const std::vector<int> before = annotsObjects(ctx, page);
  fz_try(ctx) {
    std::set<int> seen;
    takeOutWithReplies(ctx, page, object, seen, removed);
    if (places) *places = placesTakenOut(ctx, page, before);
  }
  fz_catch(ctx) { ok = false; }
  if (replies) *replies = std::move(removed);
  return ok;
}

bool restoreAnnotation(PdfFile& file, int pageIndex, int object, std::vector<int>* replies,
                       const AnnotsPlaces& places) {
  fz_context* ctx = threadContext();
  pdf_document* doc = file.document();
  pdf_obj* page = nullptr;
  PageSpace space;
  if (!pageAt(ctx, doc, pageIndex, page, space)) return false;
  if (findAnnotation(ctx, page, object)) return true;
  bool ok = true;
  std::vector<int> restored;
  fz_try(ctx) { putBackInPlaces(ctx, doc, page, object, places, restored); }
  fz_catch(ctx) { ok = false; }
  if (replies) *replies = std::move(restored);
  return ok && findAnnotation(ctx, page, object);
}

namespace {

// Carries every point of a flat list of x, y numbers through `by`.
void transformPoints(fz_context* ctx, pdf_obj* list, fz_matrix by) {
  for (int i = 0; i + 1 < pdf_array_len(ctx, list); i += 2) {
    const fz_point p =
        fz_transform_point_xy(pdf_array_get_real(ctx, list, i), pdf_array_get_real(ctx, list, i + 1), by);
    pdf_array_put_drop(ctx, list, i, pdf_new_real(ctx, p.x));
    pdf_array_put_drop(ctx, list, i + 1, pdf_new_real(ctx, p.y));
  }
}

// Turns each of the annotation's own appearance streams by `turn` (no
// offset: readers fit the turned box onto /Rect). A form that stands for
// several looks (/N and /D alike) is turned once.
void turnAppearances(fz_context* ctx, pdf_obj* annot, fz_matrix turn) {
  pdf_obj* ap = pdf_dict_get(ctx, annot, PDF_NAME(AP));
  std::set<int> turned;
  for (int i = 0; i < pdf_dict_len(ctx, ap); ++i) {
    pdf_obj* entry = pdf_dict_get_val(ctx, ap, i);
    const bool states = !pdf_is_stream(ctx, entry) && pdf_is_dict(ctx, entry);
    for (int j = 0; j < (states ? pdf_dict_len(ctx, entry) : 1); ++j) {
      pdf_obj* stream = states ? pdf_dict_get_val(ctx, entry, j) : entry;
      if (!pdf_is_stream(ctx, stream) || !turned.insert(pdf_to_num(ctx, stream)).second) continue;
      const fz_matrix matrix = fz_concat(pdf_dict_get_matrix(ctx, stream, PDF_NAME(Matrix)), turn);
      pdf_dict_put_matrix(ctx, stream, PDF_NAME(Matrix), matrix);
    }
  }
}

}  // namespace

void copyAppearanceStreams(fz_context* ctx, pdf_document* doc, pdf_obj* annot) {
  pdf_obj* ap = pdf_dict_get(ctx, annot, PDF_NAME(AP));
  if (!pdf_is_dict(ctx, ap)) return;
  ap = pdf_deep_copy_obj(ctx, ap);
  pdf_dict_put_drop(ctx, annot, PDF_NAME(AP), ap);
  for (int i = 0; i < pdf_dict_len(ctx, ap); ++i) {
    pdf_obj* stream = pdf_dict_get_val(ctx, ap, i);
    if (!pdf_is_stream(ctx, stream)) continue;
    fz_buffer* raw = pdf_load_raw_stream(ctx, stream);
    pdf_obj* dict = nullptr;
    fz_var(dict);
    fz_try(ctx) {
      dict = pdf_copy_dict(ctx, stream);
      pdf_dict_put_drop(ctx, ap, pdf_dict_get_key(ctx, ap, i), pdf_add_stream(ctx, doc, raw, dict, 1));
    }
    fz_always(ctx) {
      pdf_drop_obj(ctx, dict);
      fz_drop_buffer(ctx, raw);
    }
    fz_catch(ctx) { fz_rethrow(ctx); }
  }
}

int copyAnnotation(PdfFile& source, int sourcePage, int object, PdfFile& target, int targetPage,
                   Point topLeft, bool detached) {
  fz_context* ctx = threadContext();
  pdf_document* from = source.document();
  pdf_document* to = target.document();
  int copied = 0;
  pdf_obj* copy = nullptr;
  pdf_obj* grafted = nullptr;
  pdf_obj* kept = nullptr;
  fz_var(copy);
  fz_var(grafted);
  fz_var(kept);
  fz_try(ctx) {
    pdf_obj* page = nullptr;
    PageSpace space;
    pdf_obj* annot = nullptr;
    if (pageAt(ctx, from, sourcePage, page, space)) {
      annot = findAnnotation(ctx, page, object);
      if (!annot && detached) {
        // Only the dictionary that was taken off this page: an object
        // number still on the page, or of anything else, is not it.
        kept = pdf_new_indirect(ctx, from, object, 0);
        pdf_obj* p = pdf_dict_get(ctx, kept, PDF_NAME(P));
        const bool ours = !p || pdf_to_num(ctx, p) == pdf_to_num(ctx, page);
        if (pdf_is_dict(ctx, kept) && pdf_dict_get(ctx, kept, PDF_NAME(Subtype)) && ours) annot = kept;
      }
    }
    PageSpace targetSpace;
    pdf_obj* destination = nullptr;
    if (annot && pageAt(ctx, to, targetPage, destination, targetSpace)) {
      copy = pdf_copy_dict(ctx, annot);
      for (pdf_obj* key : {PDF_NAME(P), PDF_NAME(Popup), PDF_NAME(IRT), PDF_NAME(Parent)})
        pdf_dict_del(ctx, copy, key);
      if (from == to) copyAppearanceStreams(ctx, to, copy);
      if (from != to) {
        const std::set<int> pageTree = pageTreeObjects(ctx, from);
        PageTies ties{.pageTree = &pageTree};
        dropTiesToPages(ctx, copy, ties);
        grafted = graftWithoutDanglingReferences(ctx, from, to, copy);
      } else {
        grafted = pdf_graft_object(ctx, to, copy);
      }
      const fz_rect rect = pdf_dict_get_rect(ctx, grafted, PDF_NAME(Rect));
      // The copy shows on its page as the original shows on its own, its
      // shown top-left corner at `topLeft`: between pages turned
      // differently it turns with them, so that a text stays upright and
      // a shape keeps its proportions. The corner is that of the box the
      // user sees and selects: an ink's strokes or a markup's quads, also
      // where /Rect does not hold them.
      const fz_rect given = fz_transform_rect(rect, space.ctm);
      fz_point corner{given.x0, given.y0};
      if (const auto record = readRecord(ctx, from, annot, space, 0)) {
        corner = space.toMuPdf(Point{(*record)["rect"][0].get<double>(), (*record)["rect"][1].get<double>()});
      }
      const fz_point at = targetSpace.toMuPdf(topLeft);
      const fz_matrix by = fz_concat(fz_concat(space.ctm, fz_translate(at.x - corner.x, at.y - corner.y)),
                                     targetSpace.inverse);
      pdf_dict_put_rect(ctx, grafted, PDF_NAME(Rect), fz_transform_rect(rect, by));
      for (const char* key : {"QuadPoints", "L", "Vertices", "CL"}) {
        if (pdf_obj* list = pdf_dict_gets(ctx, grafted, key)) {
          pdf_dict_puts_drop(ctx, grafted, key, pdf_deep_copy_obj(ctx, list));
          transformPoints(ctx, pdf_dict_gets(ctx, grafted, key), by);
        }
      }
      if (pdf_obj* ink = pdf_dict_get(ctx, grafted, PDF_NAME(InkList))) {
        pdf_obj* strokes = pdf_deep_copy_obj(ctx, ink);
        pdf_dict_put_drop(ctx, grafted, PDF_NAME(InkList), strokes);
        for (int i = 0; i < pdf_array_len(ctx, strokes); ++i)
          transformPoints(ctx, pdf_array_get(ctx, strokes, i), by);
      }
      const fz_matrix turn{by.a, by.b, by.c, by.d, 0, 0};
      if (!fz_is_identity(turn)) turnAppearances(ctx, grafted, turn);
      pdf_dict_put(ctx, grafted, PDF_NAME(P), destination);
      pdf_obj* reference = pdf_add_object(ctx, to, grafted);
      copied = pdf_to_num(ctx, reference);
      pdf_obj* annots = pdf_dict_get(ctx, destination, PDF_NAME(Annots));
      if (!pdf_is_array(ctx, annots)) annots = pdf_dict_put_array(ctx, destination, PDF_NAME(Annots), 1);
      pdf_array_push_drop(ctx, annots, reference);
    }
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, grafted);
    pdf_drop_obj(ctx, copy);
    pdf_drop_obj(ctx, kept);
  }
  fz_catch(ctx) { copied = 0; }
  return copied;
}

}  // namespace zelk
