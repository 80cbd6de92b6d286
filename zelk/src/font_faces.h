#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

typedef struct fz_context fz_context;
typedef struct fz_font fz_font;

namespace zelk {

// One face text can be written in.
struct FontFace {
  std::string family;
  std::string name;  // unique in the list; a family's regular face has the family's name
  bool bold = false;
  bool italic = false;
  std::string file;  // empty for the standard faces, which MuPDF carries
  int index = 0;     // of the face within its file
  bool subsettable = false;  // OpenType or TrueType, written as a subset
};

// The process-wide list of faces: the twelve standard faces first, then
// the system faces of the families the host named, found through
// fontconfig. Paragraph layout and text writing find their fonts here.
// Safe from any thread.
class FontRegistry {
 public:
  static FontRegistry& instance();

  bool inited() const;
  // Finds the font files of `families` and builds the list (again).
  void init(const std::vector<std::string>& families);
  std::vector<FontFace> faces() const;
  // None for a name the list does not hold.
  std::optional<FontFace> face(const std::string& name) const;
  // The system face most like `face` (a family, or a font name such as
  // "Calibri-Bold") that draws `codePoint`, in fontconfig's order of
  // likeness; none when no face draws it. For a glyph a font lacks. When
  // the system has no face of the family, `generic` ("serif",
  // "sans-serif", "monospace") says which kind of face comes next, and
  // `bold` and `italic` add to what the name tells.
  static std::optional<FontFace> nearestFaceWith(const std::string& face, uint32_t codePoint,
                                                 const std::string& generic = {}, bool bold = false,
                                                 bool italic = false);
  // The MuPDF font of a face name, a new reference; an unknown face, or
  // one whose file cannot be read, gives Helvetica. Null only when MuPDF
  // fails altogether.
  fz_font* font(fz_context* ctx, const std::string& name) const;

 private:
  FontRegistry();
  mutable std::mutex mutex_;
  bool inited_ = false;
  std::vector<FontFace> faces_;
};

// The MuPDF font of a system face, named by the face as the written text
// names it, a new reference; null when its file cannot be read.
fz_font* fontOfFace(fz_context* ctx, const FontFace& face);

}  // namespace zelk
