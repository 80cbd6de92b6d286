/*
 * Copies an indirect reference by its two numbers, without loading the object it names.
 */
#include "object_references.h"

namespace zelk {

pdf_obj* newReferenceTo(fz_context* ctx, pdf_document* doc, pdf_obj* object) {
  if (!pdf_is_indirect(ctx, object)) return pdf_keep_obj(ctx, object);
  return pdf_new_indirect(ctx, doc, pdf_to_num(ctx, object), pdf_to_gen(ctx, object));
}

}  // namespace zelk
