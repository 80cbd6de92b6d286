#include "page_reorganizer.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cstring>
#include <cctype>
#include <sstream>

#include "annotation_records.h"
#include "mupdf_context.h"
#include "object_references.h"
#include "page_links.h"
#include "page_ties.h"
#include "pdf_file.h"
#include "removed_pages.h"

namespace zelk {
namespace {

constexpr uint32_t kBlankIndex = 0xffff;
constexpr uint32_t kZeroBits = 0x1fu << 26;
constexpr uint32_t kOtherFileBit = 1u << 31;
constexpr fz_rect kLetter{0, 0, 612, 792};
// Deeper field trees than any real file: a malformed one, cut there.
constexpr int kDeepestField = 32;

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

// The page's turn as drawn. A /Rotate that is no multiple of 90 is snapped
// to the nearest quarter as the renderer does, so a turn added here starts
// from what the user sees.
int rotationOf(fz_context* ctx, pdf_obj* page) {
  const int rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate))) % 360;
  return (rotate < 0 ? rotate + 360 + 45 : rotate + 45) / 90 % 4 * 90;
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

// The page tree becomes its root holding `pages` in order, written at once:
// inserting and deleting page by page would walk the tree for every page,
// which takes quadratic time on a large flat tree. The pages carry what
// they inherited (see PageGrafter::cutTies and the old pages' flattening), so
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

PageGrafter::PageGrafter(fz_context* ctx, pdf_document* doc) : ctx_(ctx), doc_(doc) {}

PageGrafter::~PageGrafter() {
  for (const auto& source : sources_) {
    for (Round& round : source->rounds) {
      pdf_drop_graft_map(ctx_, round.map);
      for (const auto& [number, copy] : round.fields) pdf_drop_obj(ctx_, copy);
    }
    pdf_drop_graft_map(ctx_, source->pages);
    for (const auto& [place, destination] : source->destinations) pdf_drop_obj(ctx_, destination.view);
    for (const auto& [number, page] : source->firstGrafts) pdf_drop_obj(ctx_, page);
    dropDanglingReferences(ctx_, source->dangling);
  }
  for (const GraftedLink& link : links_) pdf_drop_obj(ctx_, link.annot);
}

PageGrafter::Source& PageGrafter::sourceFor(pdf_document* doc) {
  auto found = std::find_if(sources_.begin(), sources_.end(), [&](const auto& source) { return source->doc == doc; });
  if (found == sources_.end()) {
    sources_.push_back(std::make_unique<Source>());
    sources_.back()->doc = doc;
    found = sources_.end() - 1;
  }
  Source& source = **found;
  if (!source.pages) {
    source.pages = pdf_new_graft_map(ctx_, doc_);
    source.pageTree = pageTreeObjects(ctx_, doc);
  }
  return source;
}

// A page grafted again must not share its widgets with its earlier graft:
// one widget object on two pages is one widget to readers, shown on one of
// them. Its annotations and fields go through a graft map of their own,
// one for each further graft, shared by the source's pages grafted that
// many times, so that a field with widgets on several pages still has
// them all as its kids. The first graft uses the page map itself: what
// annotations share with their page is then copied once.
PageGrafter::Round& PageGrafter::roundFor(Source& source, int index) {
  const auto taken = static_cast<size_t>(source.grafts[index]++);
  if (source.rounds.size() <= taken) source.rounds.resize(taken + 1);
  Round& round = source.rounds[taken];
  if (!round.map) round.map = taken == 0 ? pdf_keep_graft_map(ctx_, source.pages) : pdf_new_graft_map(ctx_, doc_);
  return round;
}

pdf_obj* PageGrafter::graft(pdf_document* sourceDoc, int index) {
  Source& source = sourceFor(sourceDoc);
  Round& round = roundFor(source, index);
  pdf_obj* sourcePage = pdf_lookup_page_obj(ctx_, sourceDoc, index);
  ties_ = PageTies{.pageTree = &source.pageTree};
  pdf_obj* page = nullptr;
  pdf_obj* copy = nullptr;
  fz_var(page);
  fz_var(copy);
  fz_try(ctx_) {
    readLinks(source, index, sourcePage);
    cutTies(sourcePage);
    clearDangling(source, sourcePage);
    // MuPDF grafts the page without its annotations.
    pdf_graft_mapped_page(ctx_, source.pages, -1, sourceDoc, index);
    page = pdf_keep_obj(ctx_, pdf_lookup_page_obj(ctx_, doc_, pdf_count_pages(ctx_, doc_) - 1));
    if (!source.firstGrafts.count(pdf_to_num(ctx_, sourcePage))) {
      source.firstGrafts.emplace(pdf_to_num(ctx_, sourcePage), pdf_keep_obj(ctx_, page));
    }
    pdf_obj* sourceAnnots = pdf_dict_get(ctx_, sourcePage, PDF_NAME(Annots));
    pdf_dict_del(ctx_, page, PDF_NAME(Annots));
    if (pdf_array_len(ctx_, sourceAnnots) > 0) {
      pdf_obj* annots = pdf_dict_put_array(ctx_, page, PDF_NAME(Annots), pdf_array_len(ctx_, sourceAnnots));
      for (int i = 0; i < pdf_array_len(ctx_, sourceAnnots); ++i) {
        pdf_obj* annot = pdf_array_get(ctx_, sourceAnnots, i);
        if (!pdf_is_dict(ctx_, annot)) continue;
        copy = isSubtype(ctx_, annot, PDF_NAME(Widget)) ? graftWidget(source, round, annot)
                                                        : pdf_graft_mapped_object(ctx_, round.map, annot);
        pdf_dict_put(ctx_, copy, PDF_NAME(P), page);
        pdf_array_push(ctx_, annots, copy);
        if (const auto found = source.destinations.find({index, i}); found != source.destinations.end()) {
          links_.push_back({pdf_keep_obj(ctx_, copy), &source, &found->second});
        }
        pdf_drop_obj(ctx_, copy);
        copy = nullptr;
      }
    }
  }
  fz_always(ctx_) {
    restoreDanglingReferences(ctx_, source.dangling);
    putBack();
  }
  fz_catch(ctx_) {
    pdf_drop_obj(ctx_, copy);
    pdf_drop_obj(ctx_, page);
    fz_rethrow(ctx_);
  }
  return page;
}

// Takes an entry off a source object until putBack().
void PageGrafter::take(pdf_obj* holder, const char* key) {
  pdf_obj* value = pdf_dict_gets(ctx_, holder, key);
  if (!value) return;
  taken_.push_back({pdf_keep_obj(ctx_, holder), key, pdf_keep_obj(ctx_, value)});
  pdf_dict_dels(ctx_, holder, key);
}

// Clears, for the graft, the dangling references of what the page and its
// form bring along: the copies have none.
void PageGrafter::clearDangling(Source& source, pdf_obj* page) {
  findDanglingReferences(ctx_, source.doc, page, source.pageTree, source.searched, source.dangling);
  if (pdf_obj* formResources = pdf_dict_getp(ctx_, pdf_trailer(ctx_, source.doc), "Root/AcroForm/DR")) {
    findDanglingReferences(ctx_, source.doc, formResources, source.pageTree, source.searched,
                           source.dangling);
  }
  clearDanglingReferences(ctx_, source.dangling);
}

// The source as it was: a page can be grafted again, by this grafter or
// the next one, and its file shown, as if nothing had been taken.
void PageGrafter::putBack() {
  for (auto entry = taken_.rbegin(); entry != taken_.rend(); ++entry) {
    fz_try(ctx_) { pdf_dict_puts(ctx_, entry->holder, entry->key.c_str(), entry->value); }
    fz_catch(ctx_) {}
    pdf_drop_obj(ctx_, entry->holder);
    pdf_drop_obj(ctx_, entry->value);
  }
  taken_.clear();
}

// Readies a page of another file for grafting: its inherited attributes
// on the page itself, and no annotation leading back to the page, or to
// another page of its file, which would graft that page a second time.
// Widgets are left as they are: they are copied apart from their fields'
// other widgets (see graftWidget), whose copies lose their ties.
void PageGrafter::cutTies(pdf_obj* page) {
  pdf_flatten_inheritable_page_items(ctx_, page);
  pdf_obj* annots = pdf_dict_get(ctx_, page, PDF_NAME(Annots));
  std::vector<pdf_obj*> markup;
  for (int i = 0; i < pdf_array_len(ctx_, annots); ++i) {
    pdf_obj* annot = pdf_array_get(ctx_, annots, i);
    if (!pdf_is_dict(ctx_, annot) || isSubtype(ctx_, annot, PDF_NAME(Widget))) continue;
    markup.push_back(annot);
    // Grafted with the page, each as one copy: a popup's parent, a reply's
    // markup on this page, stay.
    if (pdf_is_indirect(ctx_, annot)) ties_.stops.insert(pdf_to_num(ctx_, annot));
  }
  for (pdf_obj* annot : markup) take(annot, "P");
  for (pdf_obj* annot : markup) {
    for (const std::string& key : tiedEntries(ctx_, annot, ties_)) take(annot, key.c_str());
  }
}

// Reads where the links of a page lead, at the page's first graft, and
// takes their destinations off until the page is grafted: the output has
// none of the source's pages, nor its named destinations, until
// linkPages() points the copies at the pages grafted. A destination that
// cannot be read leads nowhere.
void PageGrafter::readLinks(Source& source, int index, pdf_obj* page) {
  pdf_obj* annots = pdf_dict_get(ctx_, page, PDF_NAME(Annots));
  for (int i = 0; i < pdf_array_len(ctx_, annots); ++i) {
    pdf_obj* annot = pdf_array_get(ctx_, annots, i);
    if (!pdf_is_dict(ctx_, annot) || isSubtype(ctx_, annot, PDF_NAME(Widget))) continue;
    pdf_obj* action = pdf_dict_get(ctx_, annot, PDF_NAME(A));
    const bool goTo = pdf_name_eq(ctx_, pdf_dict_get(ctx_, action, PDF_NAME(S)), PDF_NAME(GoTo));
    if (!goTo && !pdf_dict_get(ctx_, annot, PDF_NAME(Dest))) continue;
    if (!source.destinations.count({index, i})) {
      readDestination(source, {index, i},
                      goTo ? pdf_dict_get(ctx_, action, PDF_NAME(D)) : pdf_dict_get(ctx_, annot, PDF_NAME(Dest)), goTo);
    }
    take(annot, goTo ? "A" : "Dest");
  }
}

void PageGrafter::readDestination(Source& source, std::pair<int, int> place, pdf_obj* given, bool inAction) {
  pdf_obj* view = nullptr;
  int page = 0;
  fz_var(view);
  fz_var(page);
  fz_try(ctx_) {
    pdf_obj* dest = explicitDestination(ctx_, source.doc, given);
    // Some producers name the page by its index.
    pdf_obj* target = pdf_array_get(ctx_, dest, 0);
    if (pdf_is_int(ctx_, target)) {
      const int number = pdf_to_int(ctx_, target);
      target = number >= 0 && number < pdf_count_pages(ctx_, source.doc) ? pdf_lookup_page_obj(ctx_, source.doc, number)
                                                                         : nullptr;
    }
    if (pdf_is_indirect(ctx_, target)) {
      page = pdf_to_num(ctx_, target);
      // The rest of the array: numbers and names, which hold no ties.
      view = pdf_new_array(ctx_, doc_, pdf_array_len(ctx_, dest));
      for (int k = 1; k < pdf_array_len(ctx_, dest); ++k) {
        pdf_obj* item = pdf_resolve_indirect(ctx_, pdf_array_get(ctx_, dest, k));
        pdf_array_push(ctx_, view, pdf_is_name(ctx_, item) || pdf_is_number(ctx_, item) ? item : PDF_NULL);
      }
    }
  }
  fz_catch(ctx_) {
    pdf_drop_obj(ctx_, view);
    view = nullptr;
  }
  // Also when it leads nowhere: read once.
  source.destinations[place] = {page, view, inAction};
}

void PageGrafter::linkPages() {
  std::vector<GraftedLink> links = std::move(links_);
  links_.clear();
  pdf_obj* dest = nullptr;
  fz_var(dest);
  fz_try(ctx_) {
    for (const GraftedLink& link : links) {
      const auto page = link.source->firstGrafts.find(link.destination->pageObject);
      if (!link.destination->view || page == link.source->firstGrafts.end()) continue;
      dest = pdf_copy_array(ctx_, link.destination->view);
      pdf_array_insert(ctx_, dest, page->second, 0);
      if (link.destination->inAction) {
        pdf_obj* action = pdf_dict_put_dict(ctx_, link.annot, PDF_NAME(A), 2);
        pdf_dict_put(ctx_, action, PDF_NAME(S), PDF_NAME(GoTo));
        pdf_dict_put(ctx_, action, PDF_NAME(D), dest);
      } else {
        pdf_dict_put(ctx_, link.annot, PDF_NAME(Dest), dest);
      }
      pdf_drop_obj(ctx_, dest);
      dest = nullptr;
    }
  }
  fz_always(ctx_) {
    pdf_drop_obj(ctx_, dest);
    for (const GraftedLink& link : links) pdf_drop_obj(ctx_, link.annot);
  }
  fz_catch(ctx_) { fz_rethrow(ctx_); }
}

// The widget's copy, with copies of the fields above it up to its
// top-level field, each made once a round: the fields' other widgets join
// them as their own pages are grafted. A field copied before takes the
// chain below it as a kid; a new top-level field joins the form.
pdf_obj* PageGrafter::graftWidget(Source& source, Round& round, pdf_obj* widget) {
  // First: the copies' appearances name the form's fonts as joined.
  if (!source.joinedForm) joinForm(source);
  // The chain up the /Parent links, each field once and only those that
  // can be referred to.
  pdf_obj* chain[kDeepestField];
  int length = 0;
  for (pdf_obj* node = widget; pdf_is_dict(ctx_, node) && length < kDeepestField;
       node = pdf_dict_get(ctx_, node, PDF_NAME(Parent))) {
    if (length > 0 && (!pdf_is_indirect(ctx_, node) || std::any_of(chain, chain + length, [&](pdf_obj* field) {
                         return pdf_to_num(ctx_, field) == pdf_to_num(ctx_, node);
                       }))) {
      break;
    }
    chain[length++] = node;
  }
  pdf_obj* first = nullptr;
  pdf_obj* below = nullptr;
  pdf_obj* copy = nullptr;
  fz_var(first);
  fz_var(below);
  fz_var(copy);
  fz_try(ctx_) {
    for (int i = 0; i < length; ++i) {
      bool existed = false;
      copy = copyField(source, round, chain[i], existed);
      if (!first) first = pdf_keep_obj(ctx_, copy);
      if (below) {
        pdf_dict_put_drop(ctx_, below, PDF_NAME(Parent), newReferenceTo(ctx_, doc_, copy));
        pdf_obj* kids = pdf_dict_get(ctx_, copy, PDF_NAME(Kids));
        if (!pdf_is_array(ctx_, kids)) kids = pdf_dict_put_array(ctx_, copy, PDF_NAME(Kids), 1);
        pdf_array_push(ctx_, kids, below);
        pdf_drop_obj(ctx_, below);
      }
      below = copy;
      copy = nullptr;
      if (existed) break;
      if (i == length - 1) addTopField(source, below);
    }
  }
  fz_always(ctx_) {
    pdf_drop_obj(ctx_, copy);
    pdf_drop_obj(ctx_, below);
  }
  fz_catch(ctx_) {
    pdf_drop_obj(ctx_, first);
    fz_rethrow(ctx_);
  }
  return first;
}

// A copy of one node of the field tree, kept, without its ties to other
// widgets, pages and fields: those the graft would follow into every page
// of the source. `existed` tells a copy made before in this round.
pdf_obj* PageGrafter::copyField(const Source& source, Round& round, pdf_obj* field, bool& existed) {
  const int number = pdf_is_indirect(ctx_, field) ? pdf_to_num(ctx_, field) : 0;
  if (const auto found = round.fields.find(number); number > 0 && found != round.fields.end()) {
    existed = true;
    return pdf_keep_obj(ctx_, found->second);
  }
  pdf_obj* bare = pdf_copy_dict(ctx_, field);
  pdf_obj* grafted = nullptr;
  pdf_obj* copy = nullptr;
  fz_var(grafted);
  fz_try(ctx_) {
    // Actions stay behind too: a reset or submit button names fields of
    // its own file, and an action may go to any of its pages, which the
    // graft would bring along whole, pages not chosen included.
    for (pdf_obj* key : {PDF_NAME(Kids), PDF_NAME(Parent), PDF_NAME(P), PDF_NAME(Popup), PDF_NAME(A), PDF_NAME(AA)}) {
      pdf_dict_del(ctx_, bare, key);
    }
    // A signature signs the bytes of its own file and proves nothing in
    // another; its references may name the source's catalog, which would
    // bring the whole source along. The copy is a field not signed.
    if (pdf_name_eq(ctx_, pdf_dict_get_inheritable(ctx_, field, PDF_NAME(FT)), PDF_NAME(Sig))) {
      pdf_dict_del(ctx_, bare, PDF_NAME(V));
    }
    dropTiesToPages(ctx_, bare, ties_);
    grafted = pdf_graft_mapped_object(ctx_, round.map, bare);
    renameFonts(source, grafted);
    aliasRenamedFonts(source, grafted);
    copy = pdf_add_object(ctx_, doc_, grafted);
    if (number > 0) round.fields.emplace(number, pdf_keep_obj(ctx_, copy));
  }
  fz_always(ctx_) {
    pdf_drop_obj(ctx_, grafted);
    pdf_drop_obj(ctx_, bare);
  }
  fz_catch(ctx_) {
    pdf_drop_obj(ctx_, copy);
    fz_rethrow(ctx_);
  }
  return copy;
}

pdf_obj* PageGrafter::form() {
  pdf_obj* root = pdf_dict_get(ctx_, pdf_trailer(ctx_, doc_), PDF_NAME(Root));
  pdf_obj* form = pdf_dict_get(ctx_, root, PDF_NAME(AcroForm));
  if (!pdf_is_dict(ctx_, form)) form = pdf_dict_put_dict(ctx_, root, PDF_NAME(AcroForm), 2);
  if (!pdf_is_array(ctx_, pdf_dict_get(ctx_, form, PDF_NAME(Fields)))) {
    pdf_dict_put_array(ctx_, form, PDF_NAME(Fields), 8);
  }
  return form;
}

// The source form's defaults for its fields join the document's form
// where it has none: the default appearance, and the resources it names
// (fonts above all), which readers that redraw a field look up there.
void PageGrafter::joinForm(Source& source) {
  source.joinedForm = true;
  pdf_obj* theirs = pdf_dict_getp(ctx_, pdf_trailer(ctx_, source.doc), "Root/AcroForm");
  pdf_obj* ours = form();
  // Widgets the source left for readers to draw still need drawing.
  if (pdf_to_bool(ctx_, pdf_dict_gets(ctx_, theirs, "NeedAppearances"))) {
    pdf_dict_puts(ctx_, ours, "NeedAppearances", PDF_TRUE);
  }
  pdf_obj* theirResources = pdf_dict_get(ctx_, theirs, PDF_NAME(DR));
  if (pdf_is_dict(ctx_, theirResources)) {
    pdf_obj* ourResources = pdf_dict_get(ctx_, ours, PDF_NAME(DR));
    if (!pdf_is_dict(ctx_, ourResources)) ourResources = pdf_dict_put_dict(ctx_, ours, PDF_NAME(DR), 1);
    for (int i = 0; i < pdf_dict_len(ctx_, theirResources); ++i) {
      pdf_obj* kind = pdf_dict_get_key(ctx_, theirResources, i);
      pdf_obj* theirKind = pdf_dict_get_val(ctx_, theirResources, i);
      pdf_obj* ourKind = pdf_dict_get(ctx_, ourResources, kind);
      if (!ourKind) {
        pdf_dict_put_drop(ctx_, ourResources, kind, pdf_graft_mapped_object(ctx_, source.pages, theirKind));
        continue;
      }
      if (!pdf_is_dict(ctx_, ourKind) || !pdf_is_dict(ctx_, theirKind)) continue;
      for (int k = 0; k < pdf_dict_len(ctx_, theirKind); ++k) {
        pdf_obj* name = pdf_dict_get_key(ctx_, theirKind, k);
        pdf_obj* resource = pdf_graft_mapped_object(ctx_, source.pages, pdf_dict_get_val(ctx_, theirKind, k));
        pdf_obj* held = pdf_dict_get(ctx_, ourKind, name);
        if (!held) {
          pdf_dict_put_drop(ctx_, ourKind, name, resource);
          continue;
        }
        // Forms name their fonts alike (/F1, /Helv): another font of the
        // same name joins under a name of its own, which the copied
        // fields' default appearances then use, so that a reader redrawing
        // a field draws it in its own font.
        if (pdf_name_eq(ctx_, kind, PDF_NAME(Font)) && pdf_objcmp(ctx_, held, resource) != 0) {
          std::string unique;
          for (int n = 2; unique.empty() || pdf_dict_gets(ctx_, ourKind, unique.c_str()); ++n) {
            unique = std::string(pdf_to_name(ctx_, name)) + "_" + std::to_string(n);
          }
          pdf_dict_puts(ctx_, ourKind, unique.c_str(), resource);
          source.fontRenames[pdf_to_name(ctx_, name)] = unique;
        }
        pdf_drop_obj(ctx_, resource);
      }
    }
  }
  if (!pdf_dict_get(ctx_, ours, PDF_NAME(DA)) && pdf_dict_get(ctx_, theirs, PDF_NAME(DA))) {
    pdf_dict_put_drop(ctx_, ours, PDF_NAME(DA),
                      pdf_graft_mapped_object(ctx_, source.pages, pdf_dict_get(ctx_, theirs, PDF_NAME(DA))));
    renameFonts(source, ours);
  }
}

// A default appearance ("/F1 10 Tf 0 g") names its font by the name it had
// in its own form: renamed where that name now holds another font. Its
// bytes are kept as they are, strings and comments skipped; only a name
// that changes is written anew.
void PageGrafter::renameFonts(const Source& source, pdf_obj* holder) {
  if (source.fontRenames.empty()) return;
  pdf_obj* appearance = pdf_dict_get(ctx_, holder, PDF_NAME(DA));
  if (!pdf_is_string(ctx_, appearance)) return;
  const std::string bytes(pdf_to_str_buf(ctx_, appearance), pdf_to_str_len(ctx_, appearance));
  const auto delimits = [](char c) { return std::isspace(static_cast<unsigned char>(c)) || std::strchr("()<>[]{}/%", c); };
  std::string renamed;
  bool changed = false;
  for (size_t i = 0; i < bytes.size();) {
    const char c = bytes[i];
    if (c == '%') {  // a comment, to the end of its line
      const size_t end = bytes.find_first_of("\r\n", i);
      const size_t stop = end == std::string::npos ? bytes.size() : end;
      renamed.append(bytes, i, stop - i);
      i = stop;
    } else if (c == '(') {  // a string, with its nested parentheses and escapes
      size_t j = i + 1;
      for (int depth = 1; j < bytes.size() && depth > 0; ++j) {
        if (bytes[j] == '\\') ++j;
        else if (bytes[j] == '(') ++depth;
        else if (bytes[j] == ')') --depth;
      }
      j = std::min(j, bytes.size());
      renamed.append(bytes, i, j - i);
      i = j;
    } else if (c == '/') {
      size_t j = i + 1;
      while (j < bytes.size() && !delimits(bytes[j])) ++j;
      const auto found = source.fontRenames.find(bytes.substr(i + 1, j - i - 1));
      if (found != source.fontRenames.end()) {
        renamed += "/" + found->second;
        changed = true;
      } else {
        renamed.append(bytes, i, j - i);
      }
      i = j;
    } else {
      renamed += c;
      ++i;
    }
  }
  if (changed) pdf_dict_put_drop(ctx_, holder, PDF_NAME(DA), pdf_new_string(ctx_, renamed.data(), renamed.size()));
}

// A field may carry fonts of its own (/DR), where readers redrawing it
// look before the form's: the names its default appearance now uses join
// them too. They join a copy, since its fonts are often those its page
// draws its text with, under the old names.
void PageGrafter::aliasRenamedFonts(const Source& source, pdf_obj* holder) {
  pdf_obj* resources = pdf_dict_get(ctx_, holder, PDF_NAME(DR));
  pdf_obj* fonts = pdf_dict_get(ctx_, resources, PDF_NAME(Font));
  if (source.fontRenames.empty() || !pdf_is_dict(ctx_, fonts)) return;
  pdf_obj* ownFonts = nullptr;
  for (const auto& [name, unique] : source.fontRenames) {
    pdf_obj* font = pdf_dict_gets(ctx_, fonts, name.c_str());
    if (!font || pdf_dict_gets(ctx_, fonts, unique.c_str())) continue;
    if (!ownFonts) {
      ownFonts = pdf_copy_dict(ctx_, fonts);
      pdf_obj* ownResources = pdf_copy_dict(ctx_, resources);
      pdf_dict_put_drop(ctx_, ownResources, PDF_NAME(Font), ownFonts);
      pdf_dict_put_drop(ctx_, holder, PDF_NAME(DR), ownResources);
      fonts = ownFonts;
    }
    pdf_dict_puts(ctx_, ownFonts, unique.c_str(), font);
  }
}

void PageGrafter::addTopField(Source& source, pdf_obj* field) {
  if (!source.joinedForm) joinForm(source);
  pdf_obj* ours = form();
  pdf_obj* fields = pdf_dict_get(ctx_, ours, PDF_NAME(Fields));
  if (!namesRead_) {
    namesRead_ = true;
    for (int i = 0; i < pdf_array_len(ctx_, fields); ++i) {
      topNames_.insert(pdf_dict_get_text_string(ctx_, pdf_array_get(ctx_, fields, i), PDF_NAME(T)));
    }
  }
  // Two top-level fields of one name are one field to readers: one value
  // for both, typed into one and shown in the other, and only one of them
  // kept. Fields copied from another form, or a second time from the same
  // one, would take the value of the field already named so; renamed,
  // each keeps its own.
  if (pdf_dict_get(ctx_, field, PDF_NAME(T))) {
    const std::string name = pdf_dict_get_text_string(ctx_, field, PDF_NAME(T));
    std::string unique = name;
    for (int n = 2; topNames_.count(unique); ++n) unique = name + "_" + std::to_string(n);
    topNames_.insert(unique);
    if (unique != name) {
      pdf_dict_put_text_string(ctx_, field, PDF_NAME(T), unique.c_str());
      renamed_.emplace_back(pdf_to_num(ctx_, field), name);
    }
  }
  // Fields take the form-wide appearance and alignment where they set none:
  // those of their own form, where the document's differ.
  pdf_obj* theirs = pdf_dict_getp(ctx_, pdf_trailer(ctx_, source.doc), "Root/AcroForm");
  for (pdf_obj* key : {PDF_NAME(DA), PDF_NAME(Q)}) {
    pdf_obj* value = pdf_dict_get(ctx_, theirs, key);
    // A default appearance that reads as ours may still name a font that
    // joined under another name: it goes onto the field, renamed.
    const bool alike = pdf_objcmp_resolve(ctx_, value, pdf_dict_get(ctx_, ours, key)) == 0 &&
                       (source.fontRenames.empty() || !pdf_name_eq(ctx_, key, PDF_NAME(DA)));
    if (!value || pdf_dict_get(ctx_, field, key) || alike) continue;
    pdf_dict_put_drop(ctx_, field, key, pdf_graft_mapped_object(ctx_, source.pages, value));
  }
  renameFonts(source, field);
  pdf_array_push(ctx_, fields, field);
  added_.push_back(pdf_to_num(ctx_, field));
}

void PageGrafter::withdraw() {
  pdf_obj* fields = pdf_dict_getp(ctx_, pdf_trailer(ctx_, doc_), "Root/AcroForm/Fields");
  for (int i = pdf_array_len(ctx_, fields) - 1; i >= 0; --i) {
    const int number = pdf_to_num(ctx_, pdf_array_get(ctx_, fields, i));
    if (std::find(added_.begin(), added_.end(), number) != added_.end()) pdf_array_delete(ctx_, fields, i);
  }
  added_.clear();
}

void PageGrafter::reclaimNames() {
  if (renamed_.empty()) return;
  pdf_obj* fields = pdf_dict_getp(ctx_, pdf_trailer(ctx_, doc_), "Root/AcroForm/Fields");
  // Every name the form holds now, the renamed fields' included: each
  // gives its name up only as it takes another.
  std::multiset<std::string> taken;
  std::map<int, pdf_obj*> renamedFields;
  for (int i = 0; i < pdf_array_len(ctx_, fields); ++i) {
    pdf_obj* field = pdf_array_get(ctx_, fields, i);
    taken.insert(pdf_dict_get_text_string(ctx_, field, PDF_NAME(T)));
    renamedFields.emplace(pdf_to_num(ctx_, field), field);
  }
  for (const auto& [number, name] : renamed_) {
    const auto found = renamedFields.find(number);
    if (found == renamedFields.end() || taken.count(name)) continue;
    if (const auto held = taken.find(pdf_dict_get_text_string(ctx_, found->second, PDF_NAME(T)));
        held != taken.end()) {
      taken.erase(held);
    }
    taken.insert(name);
    pdf_dict_put_text_string(ctx_, found->second, PDF_NAME(T), name.c_str());
  }
  renamed_.clear();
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
  PageGrafter grafter(ctx, doc);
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
        changedTree = true;
        made.objects[i] = grafter.graft(others[page.file]->document(), page.index);
      }
    }
    grafter.linkPages();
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
  fz_catch(ctx) { ok = false; }
  if (ok) {
    std::vector<pdf_obj*> removed;
    for (size_t i = 0; i < old.objects.size(); ++i) {
      if (!placed[i]) removed.push_back(old.objects[i]);
    }
    // The new page list stands even where a tie to a removed page could
    // not be cut: the file then keeps that page's objects, as before.
    fz_try(ctx) {
      dropRemovedPageReferences(ctx, doc, made.objects, removed);
      grafter.reclaimNames();
    }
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
    grafter.withdraw();
  }
  fz_catch(ctx) {}
  return std::nullopt;
}

}  // namespace zelk
