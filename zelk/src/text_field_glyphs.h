#pragma once

typedef struct fz_context fz_context;
typedef struct pdf_annot pdf_annot;
typedef struct pdf_obj pdf_obj;

namespace zelk {

// A text field's appearance writes its value in the form's font, whose
// one-byte codes reach only Windows-1252: any other letter (Ł, ř, ő, Ş …)
// would be drawn as a stand-in. When the value holds such a letter, the
// text of the appearance MuPDF built is drawn again glyph by glyph where
// MuPDF laid it out, in fonts embedded for it, so that this program and
// other readers show what was typed. Fields whose text the form font
// encodes, password fields and turned fields keep MuPDF's appearance.
// `fontsBefore`: the fonts the appearance named before MuPDF drew it anew;
// those an earlier drawing wrote for it are deleted once it names them no
// longer. Throws MuPDF errors.
void drawTextBeyondFormFont(fz_context* ctx, pdf_annot* widget, pdf_obj* fontsBefore);

}  // namespace zelk
