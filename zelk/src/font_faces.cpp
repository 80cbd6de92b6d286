/*
 * Builds a list of font faces that can be looked up by name and turns its entries into MuPDF
 * fonts, and separately searches the system for a face that draws a given character. The list
 * starts as the built-in standard faces. `init` rebuilds it with the faces fontconfig reports for
 * the given families and swaps it in under a mutex, the same one the lookups take. `font` looks a
 * name up there and falls back to Helvetica. `nearestFaceWith` neither reads nor changes the list,
 * so a face it returns is opened through `fontOfFace`.
 */
#include "font_faces.h"

#include <fontconfig/fontconfig.h>
#include <mupdf/fitz.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace zelk {
namespace {

std::vector<FontFace> standardFaces() {
  std::vector<FontFace> faces;
  struct Family {
    const char* family;
    const char* names[4];  // regular, bold, italic, bold italic
  };
  static constexpr Family kFamilies[] = {
      {"Helvetica", {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}},
      {"Times", {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"}},
      {"Courier", {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}},
  };
  for (const Family& family : kFamilies) {
    // The bits of `i` follow the order of `names`: 1 is bold, 2 is italic, 3 is both, so
    // `names[2]` of Helvetica, "Helvetica-Oblique", gets bold false and italic true. The empty
    // file is what later sends `font` to MuPDF's built-in faces.
    for (int i = 0; i < 4; ++i) faces.push_back({family.family, family.names[i], (i & 1) != 0, (i & 2) != 0, "", 0});
  }
  return faces;
}

std::string fcString(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  // The pattern owns the string it hands out; the copy made here stays valid once the pattern or
  // its font set is destroyed.
  return FcPatternGetString(pattern, object, 0, &value) == FcResultMatch && value ? reinterpret_cast<char*>(value) : "";
}

int fcInt(FcPattern* pattern, const char* object, int fallback) {
  int value = fallback;
  return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

// OpenType and TrueType files are embedded cut down to the glyphs used;
// Type 1 programs whole.
bool isSubsettableFormat(const std::string& format) { return format == "TrueType" || format == "CFF"; }

// Decides which face goes by the bare family name, here and in `nearestFaceWith`. The match is
// exact, so "Medium" is not regular.
bool isRegularStyle(const std::string& style) {
  return style == "Regular" || style == "Book" || style == "Normal" || style == "Roman";
}

// The faces of one family, its regular face first, named uniquely.
std::vector<FontFace> familyFaces(const std::string& family) {
  std::vector<FontFace> faces;
  FcPattern* pattern = FcPatternCreate();
  // The listed patterns carry just these properties; one read in the loop below must be named here
  // too. The family is left out because the caller's spelling is used.
  FcObjectSet* objects =
      FcObjectSetBuild(FC_STYLE, FC_FULLNAME, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_FONTFORMAT, nullptr);
  if (!pattern || !objects) {
    if (pattern) FcPatternDestroy(pattern);
    if (objects) FcObjectSetDestroy(objects);
    return faces;
  }
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      FontFace face;
      face.family = family;
      face.file = fcString(font, FC_FILE);
      face.index = fcInt(font, FC_INDEX, 0);
      // Variable fonts list their named instances in the upper bits.
      if (face.file.empty() || face.index > 0xffff) continue;
      const std::string style = fcString(font, FC_STYLE);
      // A face with no weight counts as regular. Semi-bold lies below the threshold and is not
      // marked bold, while black lies above it and is.
      face.bold = fcInt(font, FC_WEIGHT, FC_WEIGHT_REGULAR) >= FC_WEIGHT_BOLD;
      face.italic = fcInt(font, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
      const std::string full = fcString(font, FC_FULLNAME);
      // For the family "Noto Sans", style "Book" gives "Noto Sans"; style "Bold" gives the full
      // name, or "Noto Sans Bold" put together here when the file has none.
      face.name = isRegularStyle(style) ? family : !full.empty() ? full : family + " " + style;
      face.subsettable = isSubsettableFormat(fcString(font, FC_FONTFORMAT));
      faces.push_back(std::move(face));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  // fontconfig lists in no fixed order.
  std::sort(faces.begin(), faces.end(), [&](const FontFace& a, const FontFace& b) {
    const bool aRegular = a.name == family, bRegular = b.name == family;
    if (aRegular != bRegular) return aRegular;
    if (a.name != b.name) return a.name < b.name;
    // A face in several files: the one written as a subset of itself first.
    if (a.subsettable != b.subsettable) return a.subsettable;
    // The path settles the remaining ties, so that `init`, which keeps the first face of a name,
    // picks the same file each time.
    return a.file < b.file;
  });
  return faces;
}

// The family names a font name may stand for, most likely first:
// "TimesNewRomanPS-BoldMT" gives "TimesNewRomanPS" and "Times New Roman PS".
std::vector<std::string> familiesOfFontName(const std::string& name, bool& bold, bool& italic) {
  // "Calibri-Bold" and "Calibri,Bold" both split into "Calibri" and "Bold". Without a separator
  // the whole name is the family and both flags come out false.
  const size_t cut = name.find_first_of("-,");
  const std::string family = name.substr(0, cut);
  const std::string style = cut == std::string::npos ? "" : name.substr(cut + 1);
  bold = style.find("Bold") != std::string::npos || style.find("Black") != std::string::npos;
  italic = style.find("Italic") != std::string::npos || style.find("Oblique") != std::string::npos;
  std::vector<std::string> families{family};
  std::string spaced;
  // A space goes only between a lowercase letter and a capital, which keeps runs of capitals such
  // as "PS" together. The casts are needed because a negative char is not a valid argument to
  // these functions.
  for (size_t i = 0; i < family.size(); ++i) {
    if (i > 0 && std::isupper(static_cast<unsigned char>(family[i])) &&
        std::islower(static_cast<unsigned char>(family[i - 1]))) {
      spaced.push_back(' ');
    }
    spaced.push_back(family[i]);
  }
  if (spaced != family) families.push_back(spaced);
  return families;
}

}  // namespace

std::optional<FontFace> FontRegistry::nearestFaceWith(const std::string& face, uint32_t codePoint,
                                                      const std::string& generic, bool bold, bool italic) {
  // This is static and may run before `init`, so it has to start fontconfig itself.
  if (!FcInit()) return std::nullopt;
  bool namedBold = false, namedItalic = false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return std::nullopt;
  const std::vector<std::string> families = familiesOfFontName(face, namedBold, namedItalic);
  // The name can switch a style on but never off: "Calibri-Bold" asks for bold even when `bold` is
  // false.
  bold = bold || namedBold;
  italic = italic || namedItalic;
  // Families are appended in order of preference, so the generic one must come after these.
  for (const std::string& family : families) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  }
  // Without it fontconfig follows an unknown family with its default
  // (sans-serif) faces, whatever the kind of the font.
  if (!generic.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must run before the sort, the configuration's rules first and the defaults
  // for what is still unset after them.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  std::optional<FontFace> found;
  FcResult result = FcResultNoMatch;
  if (FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result)) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      FcCharSet* chars = nullptr;
      FcBool scalable = FcFalse;
      // The character set belongs to the font's pattern and must not be destroyed here.
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch || !FcCharSetHasChar(chars, codePoint)) {
        continue;
      }
      // A face that doesn't say whether it is scalable is let through.
      if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
      FontFace candidate;
      candidate.family = fcString(font, FC_FAMILY);
      candidate.file = fcString(font, FC_FILE);
      candidate.index = fcInt(font, FC_INDEX, 0);
      // An index above 0xffff marks a named instance of a variable font; 0x10000 is the first
      // instance of face 0.
      if (candidate.file.empty() || candidate.index > 0xffff) continue;
      const std::string style = fcString(font, FC_STYLE), full = fcString(font, FC_FULLNAME);
      candidate.name = isRegularStyle(style) || full.empty() ? candidate.family : full;
      candidate.bold = fcInt(font, FC_WEIGHT, FC_WEIGHT_REGULAR) >= FC_WEIGHT_BOLD;
      candidate.italic = fcInt(font, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
      candidate.subsettable = isSubsettableFormat(fcString(font, FC_FONTFORMAT));
      // The first face that passes the checks above decides the name, and later ones can only
      // replace its file. With A as Type 1, A as TrueType, then B, the second replaces the first
      // and B ends the search.
      if (!found) {
        found = std::move(candidate);
      } else if (candidate.name == found->name && candidate.subsettable && !found->subsettable) {
        // The same face in a file that can be written as a subset.
        found = std::move(candidate);
      } else if (candidate.name != found->name) {
        break;
      }
    }
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(pattern);
  return found;
}

FontRegistry& FontRegistry::instance() {
  static FontRegistry registry;
  return registry;
}

FontRegistry::FontRegistry() : faces_(standardFaces()) {}

bool FontRegistry::inited() const {
  std::lock_guard lock(mutex_);
  return inited_;
}

void FontRegistry::init(const std::vector<std::string>& families) {
  // The new list is built without the lock, since asking fontconfig can be slow; readers see the
  // old list until the swap below. If fontconfig fails to start, the list holds the standard faces
  // alone and still counts as inited.
  std::vector<FontFace> faces = standardFaces();
  if (FcInit()) {
    for (const std::string& family : families) {
      for (FontFace& face : familyFaces(family)) {
        // The first holder of a name keeps it, and the standard faces come first: a system face
        // named "Helvetica" is dropped in favour of the built-in one.
        const bool taken = std::any_of(faces.begin(), faces.end(), [&](const FontFace& f) { return f.name == face.name; });
        if (!taken) faces.push_back(std::move(face));
      }
    }
  }
  std::lock_guard lock(mutex_);
  faces_ = std::move(faces);
  inited_ = true;
}

std::vector<FontFace> FontRegistry::faces() const {
  std::lock_guard lock(mutex_);
  return faces_;
}

std::optional<FontFace> FontRegistry::face(const std::string& name) const {
  std::lock_guard lock(mutex_);
  for (const FontFace& face : faces_) {
    if (face.name == name) return face;
  }
  return std::nullopt;
}

fz_font* FontRegistry::font(fz_context* ctx, const std::string& name) const {
  // `face` returns a copy and releases the lock, so the font is loaded without holding it and a
  // concurrent `init` can't invalidate `found`.
  const auto found = face(name);
  fz_font* font = nullptr;
  fz_try(ctx) {
    if (found && !found->file.empty()) font = fz_new_font_from_file(ctx, nullptr, found->file.c_str(), found->index, 0);
    else font = fz_new_base14_font(ctx, found ? found->name.c_str() : "Helvetica");
  }
  fz_catch(ctx) { font = nullptr; }
  if (font) {
    // Text written in the font names it by its face, so that the face is
    // found again when the file is read back.
    fz_strlcpy(font->name, found ? found->name.c_str() : "Helvetica", sizeof font->name);
    return font;
  }
  // Reached when the first attempt threw, for instance on an unreadable file. The font then keeps
  // MuPDF's own name, not that of the requested face.
  fz_try(ctx) { font = fz_new_base14_font(ctx, "Helvetica"); }
  fz_catch(ctx) { font = nullptr; }
  return font;
}

// Unlike `font`, this has no fallback, so the caller must check for null. It needs a face with a
// file, which the standard faces lack.
fz_font* fontOfFace(fz_context* ctx, const FontFace& face) {
  fz_font* font = nullptr;
  fz_try(ctx) { font = fz_new_font_from_file(ctx, nullptr, face.file.c_str(), face.index, 0); }
  fz_catch(ctx) { font = nullptr; }
  if (font) fz_strlcpy(font->name, face.name.c_str(), sizeof font->name);
  return font;
}

}  // namespace zelk
