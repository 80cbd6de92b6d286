#include "page_ties.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <set>
#include <vector>

namespace zelk {
namespace {

bool reachesPageTree(fz_context* ctx, pdf_obj* object, const PageTies& ties) {
  if (ties.pageTree && pdf_is_indirect(ctx, object) && ties.pageTree->count(pdf_to_num(ctx, object))) return true;
  pdf_obj* type = pdf_dict_get(ctx, object, PDF_NAME(Type));
  return pdf_name_eq(ctx, type, PDF_NAME(Page)) || pdf_name_eq(ctx, type, PDF_NAME(Pages)) ||
         pdf_name_eq(ctx, type, PDF_NAME(Catalog));
}

// Whether `object` leads to a page, the page tree or the catalog through
// any chain of references. Walked with a list of its own: a chain of
// actions can be longer than a thread's stack is deep. What a walk that
// found nothing went through is remembered as untied.
bool leadsToAPage(fz_context* ctx, pdf_obj* object, PageTies& ties) {
  std::set<int> walked;
  std::vector<pdf_obj*> pending{object};
  bool tied = false;
  fz_try(ctx) {
    while (!tied && !pending.empty()) {
      pdf_obj* next = pending.back();
      pending.pop_back();
      if (pdf_is_indirect(ctx, next)) {
        const int number = pdf_to_num(ctx, next);
        if (ties.untied.count(number) || ties.stops.count(number) || !walked.insert(number).second) continue;
        if (--ties.budget < 0) tied = true;
      }
      if (tied || reachesPageTree(ctx, next, ties)) {
        tied = true;
      } else if (pdf_is_dict(ctx, next)) {
        for (int i = 0; i < pdf_dict_len(ctx, next); ++i) pending.push_back(pdf_dict_get_val(ctx, next, i));
      } else if (pdf_is_array(ctx, next)) {
        for (int i = 0; i < pdf_array_len(ctx, next); ++i) pending.push_back(pdf_array_get(ctx, next, i));
      }
    }
  }
  fz_catch(ctx) { tied = true; }
  if (!tied) ties.untied.insert(walked.begin(), walked.end());
  return tied;
}

}  // namespace

std::set<int> pageTreeObjects(fz_context* ctx, pdf_document* doc) {
  std::set<int> objects;
  std::vector<pdf_obj*> pending;
  fz_try(ctx) {
    pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    if (pdf_is_indirect(ctx, catalog)) objects.insert(pdf_to_num(ctx, catalog));
    pending.push_back(pdf_dict_get(ctx, catalog, PDF_NAME(Pages)));
    while (!pending.empty()) {
      pdf_obj* node = pending.back();
      pending.pop_back();
      if (!pdf_is_indirect(ctx, node) || !objects.insert(pdf_to_num(ctx, node)).second) continue;
      pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
      for (int i = 0; i < pdf_array_len(ctx, kids); ++i) pending.push_back(pdf_array_get(ctx, kids, i));
    }
  }
  // Pages past what can be read are known by their /Type.
  fz_catch(ctx) {}
  return objects;
}

std::vector<std::string> tiedEntries(fz_context* ctx, pdf_obj* annot, PageTies& ties) {
  std::vector<std::string> keys;
  for (int i = 0; i < pdf_dict_len(ctx, annot); ++i) {
    if (leadsToAPage(ctx, pdf_dict_get_val(ctx, annot, i), ties)) {
      keys.emplace_back(pdf_to_name(ctx, pdf_dict_get_key(ctx, annot, i)));
    }
  }
  return keys;
}

void dropTiesToPages(fz_context* ctx, pdf_obj* annot, PageTies& ties) {
  pdf_dict_del(ctx, annot, PDF_NAME(Dest));
  if (pdf_name_eq(ctx, pdf_dict_getp(ctx, annot, "A/S"), PDF_NAME(GoTo))) pdf_dict_del(ctx, annot, PDF_NAME(A));
  for (const std::string& key : tiedEntries(ctx, annot, ties)) pdf_dict_dels(ctx, annot, key.c_str());
}

}  // namespace zelk
