#include "page_reorganizer.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "annotation_records.h"
#include "mupdf_context.h"
#include "object_references.h"
#include "pdf_file.h"
#include "removed_pages.h"

namespace zelk {
namespace {

constexpr uint32_t kBlankIndex = 0xffff;
constexpr uint32_t kZeroBits = 0x1fu << 26;
constexpr uint32_t kOtherFileBit = 1u << 31;
constexpr fz_rect kLetter{0, 0, 612, 792};

// References this function owns, dropped at its end.
struct OwnedObjects {
  fz_context* ctx;
  std::vector<pdf_obj*> objects;
  ~OwnedObjects() {
    for (pdf_obj* object : objects) pdf_drop_obj(ctx, object);
  }
};

bool isSubtype(fz_context* ctx, pdf_obj* annot, pdf_obj* name) {
  return pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), name);
}

int rotationOf(fz_context* ctx, pdf_obj* page) {
  const int rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)));
  return ((rotate / 90 % 4 + 4) % 4) * 90;
}

// The paper as shown, after the page's rotation.
fz_rect shownPaper(fz_context* ctx, pdf_obj* page) {
  fz_rect box;
  fz_matrix ctm;
  pdf_page_obj_transform(ctx, page, &box, &ctm);
  const fz_rect shown = fz_transform_rect(box, ctm);
  if (fz_is_empty_rect(shown)) return kLetter;
  return fz_make_rect(0, 0, shown.x1 - shown.x0, shown.y1 - shown.y0);
}

// A later place of a page of this document: a new page object sharing the
// contents and resources, with copies of its annotations. Form widgets
// would be second views of the same fields, and popups belong to their
// original markup, so neither is copied.
pdf_obj* copyPage(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
  pdf_obj* copy = pdf_add_object_drop(ctx, doc, pdf_copy_dict(ctx, page));
  fz_try(ctx) {
    pdf_dict_del(ctx, copy, PDF_NAME(Parent));
    pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    pdf_obj* copies = pdf_dict_put_array(ctx, copy, PDF_NAME(Annots), pdf_array_len(ctx, annots));
    for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
      pdf_obj* annot = pdf_array_get(ctx, annots, i);
      if (!pdf_is_dict(ctx, annot) || isSubtype(ctx, annot, PDF_NAME(Widget)) || isSubtype(ctx, annot, PDF_NAME(Popup))) {
        continue;
      }
      pdf_obj* annotCopy = pdf_copy_dict(ctx, annot);
      pdf_dict_del(ctx, annotCopy, PDF_NAME(Popup));
      pdf_dict_put(ctx, annotCopy, PDF_NAME(P), copy);
      copyAppearanceStreams(ctx, doc, annotCopy);
      pdf_array_push_drop(ctx, copies, pdf_add_object_drop(ctx, doc, annotCopy));
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, copy);
    fz_rethrow(ctx);
  }
  return copy;
}

// Prepares a page of another file for grafting: its inherited attributes
// on the page itself, its form widgets gone (their fields stay behind),
// and no annotation pointing back at the page, or at another page of its
// file, which would graft that page a second time.
void prepareForGraft(fz_context* ctx, pdf_obj* page) {
  pdf_flatten_inheritable_page_items(ctx, page);
  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  for (int i = pdf_array_len(ctx, annots) - 1; i >= 0; --i) {
    pdf_obj* annot = pdf_array_get(ctx, annots, i);
    if (!pdf_is_dict(ctx, annot) || isSubtype(ctx, annot, PDF_NAME(Widget))) {
      pdf_array_delete(ctx, annots, i);
    } else {
      pdf_dict_del(ctx, annot, PDF_NAME(P));
      dropPageDestinations(ctx, annot);
    }
  }
}

// The page tree becomes its root holding `pages` in order, written at once:
// inserting and deleting page by page would walk the tree for every page,
// which takes quadratic time on a large flat tree. The pages carry what
// they inherited (see prepareForGraft and the old pages' flattening), so
// the nodes they leave take nothing with them.
void replacePageTree(fz_context* ctx, pdf_document* doc, const std::vector<pdf_obj*>& pages) {
  pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
  pdf_obj* root = pdf_dict_get(ctx, catalog, PDF_NAME(Pages));
  if (!pdf_is_dict(ctx, root)) fz_throw(ctx, FZ_ERROR_GENERIC, "no page tree");
  // Each page's /Parent must name an object: a root that damaged files hold
  // in the catalog itself becomes one.
  if (!pdf_is_indirect(ctx, root)) {
    pdf_dict_put_drop(ctx, catalog, PDF_NAME(Pages), pdf_add_object(ctx, doc, root));
    root = pdf_dict_get(ctx, catalog, PDF_NAME(Pages));
  }
  pdf_obj* kids = pdf_new_array(ctx, doc, static_cast<int>(pages.size()));
  fz_try(ctx) {
    for (pdf_obj* page : pages) {
      pdf_array_push(ctx, kids, page);
      pdf_dict_put_drop(ctx, page, PDF_NAME(Parent), newReferenceTo(ctx, doc, root));
    }
    pdf_dict_put(ctx, root, PDF_NAME(Kids), kids);
    pdf_dict_put_int(ctx, root, PDF_NAME(Count), static_cast<int64_t>(pages.size()));
  }
  fz_always(ctx) { pdf_drop_obj(ctx, kids); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace

pdf_obj* graftPage(fz_context* ctx, pdf_document* doc, pdf_graft_map* map, pdf_document* source, int index) {
  pdf_obj* sourcePage = pdf_lookup_page_obj(ctx, source, index);
  prepareForGraft(ctx, sourcePage);
  pdf_graft_mapped_page(ctx, map, -1, source, index);
  pdf_obj* page = pdf_keep_obj(ctx, pdf_lookup_page_obj(ctx, doc, pdf_count_pages(ctx, doc) - 1));
  fz_try(ctx) {
    pdf_obj* sourceAnnots = pdf_dict_get(ctx, sourcePage, PDF_NAME(Annots));
    if (!pdf_dict_get(ctx, page, PDF_NAME(Annots)) && pdf_array_len(ctx, sourceAnnots) > 0) {
      pdf_dict_put_drop(ctx, page, PDF_NAME(Annots), pdf_graft_mapped_object(ctx, map, sourceAnnots));
    }
    pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    for (int i = 0; i < pdf_array_len(ctx, annots); ++i) pdf_dict_put(ctx, pdf_array_get(ctx, annots, i), PDF_NAME(P), page);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, page);
    fz_rethrow(ctx);
  }
  return page;
}

std::optional<std::vector<PagePlan>> parsePagePlan(const Json& entries, size_t fileCount, std::string& error) {
  if (!entries.is_array() || entries.empty()) {
    error = "\"entries\" must list at least one page";
    return std::nullopt;
  }
  std::vector<PagePlan> plan;
  plan.reserve(entries.size());
  for (const Json& entry : entries) {
    if (!entry.is_number_integer() || entry.get<int64_t>() < 0 || entry.get<int64_t>() > 0xffffffffLL) {
      error = "an entry is not an unsigned 32-bit integer";
      return std::nullopt;
    }
    const auto bits = static_cast<uint32_t>(entry.get<int64_t>());
    PagePlan page;
    page.index = static_cast<int>(bits & 0xffff);
    page.file = static_cast<int>((bits >> 16) & 0xff);
    page.quarterTurns = static_cast<int>((bits >> 24) & 3);
    if (bits & kZeroBits) {
      error = "an entry sets bits that must be zero";
      return std::nullopt;
    }
    if (bits & kOtherFileBit) {
      if (static_cast<size_t>(page.file) >= fileCount || page.index == static_cast<int>(kBlankIndex)) {
        error = "an entry names no page of the listed files";
        return std::nullopt;
      }
      page.source = PagePlan::Source::other;
    } else {
      if (page.file != 0) {
        error = "an entry of this document names a file";
        return std::nullopt;
      }
      page.source = page.index == static_cast<int>(kBlankIndex) ? PagePlan::Source::blank : PagePlan::Source::own;
    }
    plan.push_back(page);
  }
  return plan;
}

bool checkPagePlan(const std::vector<PagePlan>& plan, int ownPages, const std::vector<int>& otherPages,
                   std::string& error) {
  for (const PagePlan& page : plan) {
    const int count = page.source == PagePlan::Source::own     ? ownPages
                      : page.source == PagePlan::Source::other ? otherPages.at(page.file)
                                                               : 1;
    if (page.source != PagePlan::Source::blank && page.index >= count) {
      error = "a page index is outside its document";
      return false;
    }
  }
  return true;
}

std::optional<std::vector<int>> reorganizePages(PdfFile& file, const std::vector<PagePlan>& plan,
                                                const std::vector<std::shared_ptr<PdfFile>>& others,
                                                std::vector<int>& copied) {
  fz_context* ctx = threadContext();
  pdf_document* doc = file.document();
  OwnedObjects old{ctx, {}};
  OwnedObjects made{ctx, {}};
  std::vector<int> rotations;
  std::vector<int> keptFrom(plan.size(), -1);
  std::vector<pdf_graft_map*> maps(others.size(), nullptr);
  std::vector<bool> placed;
  bool changedTree = false;
  bool ok = true;
  fz_var(changedTree);
  // The old pages through the page map: one pass over the tree.
  file.holdPageMap();
  const int count = realPageCount(doc);
  old.objects.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    if (pdf_obj* page = file.pageObject(i)) old.objects.push_back(pdf_keep_obj(ctx, page));
  }
  file.releasePageMap();
  const bool oldPagesRead = old.objects.size() == static_cast<size_t>(std::max(count, 0));
  fz_try(ctx) {
    if (!oldPagesRead) fz_throw(ctx, FZ_ERROR_GENERIC, "the page tree cannot be read");
    for (size_t i = 0; i < old.objects.size(); ++i) {
      // A page may leave the node it inherited its boxes and resources from.
      pdf_flatten_inheritable_page_items(ctx, old.objects[i]);
      rotations.push_back(rotationOf(ctx, old.objects[i]));
    }
    placed.assign(old.objects.size(), false);
    made.objects.assign(plan.size(), nullptr);
    for (size_t i = 0; i < plan.size(); ++i) {
      const PagePlan& page = plan[i];
      if (page.source == PagePlan::Source::own) {
        pdf_obj* object = old.objects[page.index];
        if (!placed[page.index]) {
          placed[page.index] = true;
          keptFrom[i] = page.index;
          made.objects[i] = pdf_keep_obj(ctx, object);
        } else {
          made.objects[i] = copyPage(ctx, doc, object);
          copied.push_back(pdf_to_num(ctx, object));
        }
      } else if (page.source == PagePlan::Source::other) {
        if (!maps[page.file]) maps[page.file] = pdf_new_graft_map(ctx, doc);
        changedTree = true;
        made.objects[i] = graftPage(ctx, doc, maps[page.file], others[page.file]->document(), page.index);
      }
    }
    // Rotations first: a blank page takes its neighbour's paper as shown.
    for (size_t i = 0; i < plan.size(); ++i) {
      if (!made.objects[i] || plan[i].quarterTurns == 0) continue;
      const int rotate = (rotationOf(ctx, made.objects[i]) + plan[i].quarterTurns * 90) % 360;
      pdf_dict_put_int(ctx, made.objects[i], PDF_NAME(Rotate), rotate);
    }
    for (size_t i = 0; i < plan.size(); ++i) {
      if (plan[i].source != PagePlan::Source::blank) continue;
      fz_rect paper = kLetter;
      if (i > 0) {
        paper = shownPaper(ctx, made.objects[i - 1]);
      } else {
        for (size_t k = 1; k < plan.size(); ++k) {
          if (plan[k].source == PagePlan::Source::blank) continue;
          paper = shownPaper(ctx, made.objects[k]);
          break;
        }
      }
      made.objects[i] = pdf_add_page(ctx, doc, paper, plan[i].quarterTurns * 90, nullptr, nullptr);
    }
    changedTree = true;
    replacePageTree(ctx, doc, made.objects);
  }
  fz_always(ctx) {
    for (pdf_graft_map* map : maps) pdf_drop_graft_map(ctx, map);
  }
  fz_catch(ctx) { ok = false; }
  if (ok) {
    std::vector<pdf_obj*> removed;
    for (size_t i = 0; i < old.objects.size(); ++i) {
      if (!placed[i]) removed.push_back(old.objects[i]);
    }
    // The new page list stands even where a tie to a removed page could
    // not be cut: the file then keeps that page's objects, as before.
    fz_try(ctx) { dropRemovedPageReferences(ctx, doc, made.objects, removed); }
    fz_catch(ctx) {}
    return keptFrom;
  }
  copied.clear();
  // Back to the old page list, as far as MuPDF lets us.
  fz_try(ctx) {
    for (size_t i = 0; i < old.objects.size() && i < rotations.size(); ++i) {
      pdf_dict_put_int(ctx, old.objects[i], PDF_NAME(Rotate), rotations[i]);
    }
    if (changedTree) replacePageTree(ctx, doc, old.objects);
  }
  fz_catch(ctx) {}
  return std::nullopt;
}

}  // namespace zelk
