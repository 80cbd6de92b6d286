#include "removed_pages.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstring>
#include <set>

namespace zelk {
namespace {

// Deeper outlines, name trees or field trees than any real file: a
// malformed or hostile one, not followed further.
constexpr int kMaxSweepDepth = 64;
// Named destinations may name each other; a chain this long is a loop.
constexpr int kMaxSweepDestinationHops = 8;

class RemovedPageSweep {
 public:
  RemovedPageSweep(fz_context* ctx, pdf_document* doc, const std::vector<pdf_obj*>& pages,
                   const std::vector<pdf_obj*>& removed)
      : ctx_(ctx), doc_(doc), pages_(pages) {
    for (pdf_obj* page : pages) tree_.insert(pdf_to_num(ctx, page));
    for (pdf_obj* page : removed) {
      if (tree_.count(pdf_to_num(ctx, page))) continue;  // still placed (a repeat)
      removedPages_.insert(pdf_to_num(ctx, page));
      pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
      for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
        pdf_obj* annot = pdf_array_get(ctx, annots, i);
        if (pdf_is_indirect(ctx, annot)) removedAnnots_.insert(pdf_to_num(ctx, annot));
      }
    }
  }

  void run() {
    pdf_obj* root = pdf_dict_get(ctx_, pdf_trailer(ctx_, doc_), PDF_NAME(Root));
    // Named destinations are looked up while the names are still there.
    sweepOutline(pdf_dict_getp(ctx_, root, "Outlines/First"), 0);
    sweepAnnotations();
    pdf_obj* open = pdf_dict_gets(ctx_, root, "OpenAction");
    if (pdf_is_array(ctx_, open) ? leadsToGonePage(open) : goesToGonePage(open)) pdf_dict_dels(ctx_, root, "OpenAction");
    sweepDestinationDict(pdf_dict_get(ctx_, root, PDF_NAME(Dests)));
    sweepNameTree(pdf_dict_getp(ctx_, root, "Names/Dests"), 0);
    pdf_obj* structure = pdf_dict_gets(ctx_, root, "StructTreeRoot");
    if (sweepStructureKids(pdf_dict_get(ctx_, structure, PDF_NAME(K)), false, 0)) {
      pdf_dict_del(ctx_, structure, PDF_NAME(K));
    }
    pdf_obj* form = pdf_dict_get(ctx_, root, PDF_NAME(AcroForm));
    if (removedPages_.empty() || !pdf_is_dict(ctx_, form)) return;
    sweepFields(pdf_dict_get(ctx_, form, PDF_NAME(Fields)), 0);
    pdf_obj* order = pdf_dict_gets(ctx_, form, "CO");
    for (int i = pdf_array_len(ctx_, order) - 1; i >= 0; --i) {
      if (droppedFields_.count(pdf_to_num(ctx_, pdf_array_get(ctx_, order, i)))) pdf_array_delete(ctx_, order, i);
    }
  }

 private:
  // A page object that is not in the page tree: one just removed, or one a
  // file left behind.
  bool isGonePage(pdf_obj* reference) {
    if (!pdf_is_indirect(ctx_, reference)) return false;
    const int number = pdf_to_num(ctx_, reference);
    if (tree_.count(number)) return false;
    return removedPages_.count(number) ||
           pdf_name_eq(ctx_, pdf_dict_get(ctx_, reference, PDF_NAME(Type)), PDF_NAME(Page));
  }

  // The catalog's /Dests first, then the name tree: a file may hold both.
  pdf_obj* namedDestination(pdf_obj* name) {
    pdf_obj* root = pdf_dict_get(ctx_, pdf_trailer(ctx_, doc_), PDF_NAME(Root));
    const char* text = pdf_is_name(ctx_, name) ? pdf_to_name(ctx_, name) : pdf_to_str_buf(ctx_, name);
    if (pdf_obj* found = pdf_dict_gets(ctx_, pdf_dict_get(ctx_, root, PDF_NAME(Dests)), text)) return found;
    pdf_obj* key = pdf_is_string(ctx_, name) ? name : nullptr;
    if (!key) return nullptr;  // the name tree is keyed by strings
    return pdf_lookup_name(ctx_, doc_, PDF_NAME(Dests), key);
  }

  // A destination array, a name or string naming one, or a dictionary
  // holding one under /D.
  bool leadsToGonePage(pdf_obj* destination) {
    for (int hop = 0; hop < kMaxSweepDestinationHops && destination && !pdf_is_array(ctx_, destination); ++hop) {
      if (pdf_is_name(ctx_, destination) || pdf_is_string(ctx_, destination)) {
        destination = namedDestination(destination);
      } else if (pdf_is_dict(ctx_, destination)) {
        destination = pdf_dict_get(ctx_, destination, PDF_NAME(D));
      } else {
        destination = nullptr;
      }
    }
    return pdf_is_array(ctx_, destination) && isGonePage(pdf_array_get(ctx_, destination, 0));
  }

  bool goesToGonePage(pdf_obj* action) {
    return pdf_name_eq(ctx_, pdf_dict_get(ctx_, action, PDF_NAME(S)), PDF_NAME(GoTo)) &&
           leadsToGonePage(pdf_dict_get(ctx_, action, PDF_NAME(D)));
  }

  // An outline item or annotation keeps its other actions.
  void dropGoneTargets(pdf_obj* holder) {
    if (leadsToGonePage(pdf_dict_get(ctx_, holder, PDF_NAME(Dest)))) pdf_dict_del(ctx_, holder, PDF_NAME(Dest));
    if (goesToGonePage(pdf_dict_get(ctx_, holder, PDF_NAME(A)))) pdf_dict_del(ctx_, holder, PDF_NAME(A));
  }

  bool firstVisit(pdf_obj* object) {
    const int number = pdf_to_num(ctx_, object);
    return number <= 0 || seen_.insert(number).second;
  }

  void sweepOutline(pdf_obj* first, int depth) {
    if (depth >= kMaxSweepDepth) return;
    for (pdf_obj* item = first; pdf_is_dict(ctx_, item) && firstVisit(item);
         item = pdf_dict_get(ctx_, item, PDF_NAME(Next))) {
      dropGoneTargets(item);
      sweepOutline(pdf_dict_get(ctx_, item, PDF_NAME(First)), depth + 1);
    }
  }

  void sweepAnnotations() {
    for (pdf_obj* page : pages_) {
      pdf_obj* annots = pdf_dict_get(ctx_, page, PDF_NAME(Annots));
      for (int k = 0; k < pdf_array_len(ctx_, annots); ++k) {
        pdf_obj* annot = pdf_array_get(ctx_, annots, k);
        if (!pdf_is_dict(ctx_, annot)) continue;
        dropGoneTargets(annot);
        for (pdf_obj* key : {PDF_NAME(IRT), PDF_NAME(Popup), PDF_NAME(Parent)}) {
          pdf_obj* other = pdf_dict_get(ctx_, annot, key);
          if (pdf_is_indirect(ctx_, other) && removedAnnots_.count(pdf_to_num(ctx_, other))) {
            pdf_dict_del(ctx_, annot, key);
          }
        }
        if (isGonePage(pdf_dict_get(ctx_, annot, PDF_NAME(P)))) pdf_dict_del(ctx_, annot, PDF_NAME(P));
      }
    }
  }

  void sweepDestinationDict(pdf_obj* dests) {
    if (!pdf_is_dict(ctx_, dests)) return;
    for (int i = pdf_dict_len(ctx_, dests) - 1; i >= 0; --i) {
      if (leadsToGonePage(pdf_dict_get_val(ctx_, dests, i))) pdf_dict_del(ctx_, dests, pdf_dict_get_key(ctx_, dests, i));
    }
  }

  // What sweeping a node of the name tree did to it. A kid must state the
  // limits of its keys: an emptied one has none and leaves its parent, and
  // a parent restates its own limits after any change below it.
  enum class NameTreeSweep { unchanged, changed, emptied };

  NameTreeSweep sweepNameTree(pdf_obj* node, int depth) {
    if (depth >= kMaxSweepDepth || !pdf_is_dict(ctx_, node) || !firstVisit(node))
      return NameTreeSweep::unchanged;
    bool changed = false;
    pdf_obj* kids = pdf_dict_get(ctx_, node, PDF_NAME(Kids));
    for (int i = pdf_array_len(ctx_, kids) - 1; i >= 0; --i) {
      const NameTreeSweep kid = sweepNameTree(pdf_array_get(ctx_, kids, i), depth + 1);
      if (kid == NameTreeSweep::unchanged) continue;
      if (kid == NameTreeSweep::emptied) pdf_array_delete(ctx_, kids, i);
      changed = true;
    }
    pdf_obj* names = pdf_dict_get(ctx_, node, PDF_NAME(Names));
    for (int i = pdf_array_len(ctx_, names) / 2 * 2 - 2; i >= 0; i -= 2) {
      if (!leadsToGonePage(pdf_array_get(ctx_, names, i + 1))) continue;
      pdf_array_delete(ctx_, names, i + 1);
      pdf_array_delete(ctx_, names, i);
      changed = true;
    }
    if (!changed) return NameTreeSweep::unchanged;
    const int length = pdf_array_len(ctx_, names);
    const int kidCount = pdf_array_len(ctx_, kids);
    if (length < 2 && kidCount == 0) return NameTreeSweep::emptied;
    // The limits name the first and last key the node leads to.
    if (!pdf_dict_get(ctx_, node, PDF_NAME(Limits))) return NameTreeSweep::changed;
    pdf_obj* first = nullptr;
    pdf_obj* last = nullptr;
    if (length >= 2) {
      first = pdf_array_get(ctx_, names, 0);
      last = pdf_array_get(ctx_, names, (length / 2 - 1) * 2);
    } else {
      first = pdf_array_get(ctx_, pdf_dict_get(ctx_, pdf_array_get(ctx_, kids, 0), PDF_NAME(Limits)), 0);
      last = pdf_array_get(ctx_,
                           pdf_dict_get(ctx_, pdf_array_get(ctx_, kids, kidCount - 1), PDF_NAME(Limits)), 1);
    }
    if (!first || !last) return NameTreeSweep::changed;
    pdf_obj* limits = pdf_dict_put_array(ctx_, node, PDF_NAME(Limits), 2);
    pdf_array_push(ctx_, limits, first);
    pdf_array_push(ctx_, limits, last);
    return NameTreeSweep::changed;
  }

  // A marked-content or object reference of the structure tree that
  // names a gone page, or a removed annotation.
  bool isGoneStructureReference(pdf_obj* kid) {
    if (!pdf_is_dict(ctx_, kid)) return false;
    pdf_obj* type = pdf_dict_get(ctx_, kid, PDF_NAME(Type));
    const char* name = pdf_to_name(ctx_, type);
    if (std::strcmp(name, "MCR") != 0 && std::strcmp(name, "OBJR") != 0) return false;
    if (isGonePage(pdf_dict_gets(ctx_, kid, "Pg"))) return true;
    pdf_obj* object = pdf_dict_gets(ctx_, kid, "Obj");
    return pdf_is_indirect(ctx_, object) && removedAnnots_.count(pdf_to_num(ctx_, object));
  }

  // Walks a structure element's /K (an element, a reference, a marked
  // content number or an array of them). A /Pg to a gone page goes, and
  // with it the marked content numbers that meant that page (an element
  // without /Pg means its parent's); references to gone pages go; an
  // element left with nothing after losing its page goes from its parent.
  // Returns whether the whole /K value goes.
  bool sweepStructureKids(pdf_obj* kids, bool pageGone, int depth) {
    if (depth >= kMaxSweepDepth) return false;
    auto goes = [&](pdf_obj* kid) {
      if (pdf_is_int(ctx_, kid)) return pageGone;
      if (isGoneStructureReference(kid)) return true;
      return pdf_is_dict(ctx_, kid) && firstVisit(kid) && sweepStructureElement(kid, pageGone, depth + 1);
    };
    if (!pdf_is_array(ctx_, kids)) return kids && goes(kids);
    for (int i = pdf_array_len(ctx_, kids) - 1; i >= 0; --i) {
      if (goes(pdf_array_get(ctx_, kids, i))) pdf_array_delete(ctx_, kids, i);
    }
    return false;
  }

  // Returns whether the element goes: it lost its page and has nothing left.
  bool sweepStructureElement(pdf_obj* element, bool parentPageGone, int depth) {
    pdf_obj* page = pdf_dict_gets(ctx_, element, "Pg");
    const bool lostPage = page ? isGonePage(page) : parentPageGone;
    if (page && lostPage) pdf_dict_dels(ctx_, element, "Pg");
    pdf_obj* kids = pdf_dict_get(ctx_, element, PDF_NAME(K));
    if (sweepStructureKids(kids, lostPage, depth)) {
      pdf_dict_del(ctx_, element, PDF_NAME(K));
      kids = nullptr;
    }
    const bool empty = !kids || (pdf_is_array(ctx_, kids) && pdf_array_len(ctx_, kids) == 0);
    return lostPage && empty;
  }

  bool isRemovedWidget(pdf_obj* field) {
    if (pdf_is_indirect(ctx_, field) && removedAnnots_.count(pdf_to_num(ctx_, field))) return true;
    pdf_obj* page = pdf_dict_get(ctx_, field, PDF_NAME(P));
    return pdf_name_eq(ctx_, pdf_dict_get(ctx_, field, PDF_NAME(Subtype)), PDF_NAME(Widget)) &&
           pdf_is_indirect(ctx_, page) && removedPages_.count(pdf_to_num(ctx_, page));
  }

  // Drops from `fields` the removed widgets, and the fields whose widgets
  // all went.
  void sweepFields(pdf_obj* fields, int depth) {
    if (depth >= kMaxSweepDepth) return;
    for (int i = pdf_array_len(ctx_, fields) - 1; i >= 0; --i) {
      pdf_obj* field = pdf_array_get(ctx_, fields, i);
      if (!pdf_is_dict(ctx_, field) || !firstVisit(field)) continue;
      bool drop = isRemovedWidget(field);
      pdf_obj* kids = pdf_dict_get(ctx_, field, PDF_NAME(Kids));
      if (!drop && pdf_array_len(ctx_, kids) > 0) {
        sweepFields(kids, depth + 1);
        drop = pdf_array_len(ctx_, kids) == 0;
      }
      if (!drop) continue;
      droppedFields_.insert(pdf_to_num(ctx_, field));
      pdf_array_delete(ctx_, fields, i);
    }
  }

  fz_context* ctx_;
  pdf_document* doc_;
  const std::vector<pdf_obj*>& pages_;
  std::set<int> tree_;            // object numbers of the pages in the tree
  std::set<int> removedPages_;    // of the pages just removed
  std::set<int> removedAnnots_;   // of their annotations
  std::set<int> droppedFields_;
  std::set<int> seen_;            // outline items, name tree nodes and fields walked
};

}  // namespace

void dropRemovedPageReferences(fz_context* ctx, pdf_document* doc, const std::vector<pdf_obj*>& pages,
                               const std::vector<pdf_obj*>& removed) {
  RemovedPageSweep(ctx, doc, pages, removed).run();
}

}  // namespace zelk
