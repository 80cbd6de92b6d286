#include "dangling_references.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace zelk {

void findDanglingReferences(fz_context* ctx, pdf_document* doc, pdf_obj* root, const std::set<int>& stops,
                            std::set<int>& walked, std::vector<DanglingReference>& found) {
  const int objects = pdf_xref_len(ctx, doc);
  const int rootNumber = pdf_is_indirect(ctx, root) ? pdf_to_num(ctx, root) : 0;
  const auto dangling = [&](pdf_obj* value) {
    if (!pdf_is_indirect(ctx, value)) return false;
    const int number = pdf_to_num(ctx, value);
    return number < 1 || number >= objects;
  };
  const auto container = [&](pdf_obj* value) {
    return pdf_is_indirect(ctx, value) || pdf_is_dict(ctx, value) || pdf_is_array(ctx, value);
  };
  // A stack, not recursion: a file may nest its objects arbitrarily deep.
  std::vector<pdf_obj*> pending{root};
  while (!pending.empty()) {
    pdf_obj* object = pending.back();
    pending.pop_back();
    if (pdf_is_indirect(ctx, object)) {
      const int number = pdf_to_num(ctx, object);
      if ((number != rootNumber && stops.count(number)) || !walked.insert(number).second) continue;
      object = pdf_resolve_indirect(ctx, object);
    }
    if (pdf_is_dict(ctx, object)) {
      for (int i = 0; i < pdf_dict_len(ctx, object); ++i) {
        pdf_obj* value = pdf_dict_get_val(ctx, object, i);
        if (dangling(value)) {
          found.push_back({pdf_keep_obj(ctx, object), pdf_to_name(ctx, pdf_dict_get_key(ctx, object, i))});
        } else if (container(value)) {
          pending.push_back(value);
        }
      }
    } else if (pdf_is_array(ctx, object)) {
      for (int i = 0; i < pdf_array_len(ctx, object); ++i) {
        pdf_obj* value = pdf_array_get(ctx, object, i);
        if (dangling(value)) {
          found.push_back({pdf_keep_obj(ctx, object), {}, i});
        } else if (container(value)) {
          pending.push_back(value);
        }
      }
    }
  }
}

void clearDanglingReferences(fz_context* ctx, std::vector<DanglingReference>& references) {
  for (DanglingReference& reference : references) {
    if (reference.cleared) continue;
    if (reference.key.empty()) {
      reference.cleared = pdf_keep_obj(ctx, pdf_array_get(ctx, reference.holder, reference.index));
      pdf_array_put(ctx, reference.holder, reference.index, PDF_NULL);
      continue;
    }
    pdf_obj* value = pdf_dict_gets(ctx, reference.holder, reference.key.c_str());
    if (!value) continue;
    reference.cleared = pdf_keep_obj(ctx, value);
    pdf_dict_dels(ctx, reference.holder, reference.key.c_str());
  }
}

void restoreDanglingReferences(fz_context* ctx, std::vector<DanglingReference>& references) {
  for (auto reference = references.rbegin(); reference != references.rend(); ++reference) {
    if (!reference->cleared) continue;
    fz_try(ctx) {
      if (reference->key.empty()) {
        pdf_array_put(ctx, reference->holder, reference->index, reference->cleared);
      } else {
        pdf_dict_puts(ctx, reference->holder, reference->key.c_str(), reference->cleared);
      }
    }
    fz_catch(ctx) {}
    pdf_drop_obj(ctx, reference->cleared);
    reference->cleared = nullptr;
  }
}

void dropDanglingReferences(fz_context* ctx, std::vector<DanglingReference>& references) {
  restoreDanglingReferences(ctx, references);
  for (const DanglingReference& reference : references) pdf_drop_obj(ctx, reference.holder);
  references.clear();
}

}  // namespace zelk
