#pragma once

#include <mupdf/pdf.h>

namespace zelk {

// A new reference to `object` for one more holder: a new indirect reference
// with the same object number and generation. An object that is not
// indirect cannot be referred to again: it comes back kept, still shared.
// MuPDF counts an object's holders in a signed 16-bit field, and past
// 32,767 holders the count wraps and the object is never freed, as one
// reference shared by every page of a large tree, or by every item of a
// long outline, would be. Throws MuPDF's errors.
pdf_obj* newReferenceTo(fz_context* ctx, pdf_document* doc, pdf_obj* object);

}  // namespace zelk
