#include "outline.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <atomic>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "layout.h"
#include "mupdf_context.h"
#include "object_references.h"
#include "page_links.h"
#include "pdf_file.h"
#include "record_limits.h"

namespace zelk {
namespace {

// Deeper trees or more items than any real outline: a malformed or
// hostile file or message, cut off there.
constexpr int kMaxDepth = 64;
constexpr size_t kMaxItems = 100000;
// Page-space coordinates an item may point at: far beyond any page, yet
// small enough for the file's single-precision numbers to keep them
// (larger ones would be written as infinities and read back as the edge).
constexpr double kMaxCoordinate = 1e6;

struct ReadBudget {
  std::set<int> seen;  // object numbers: a /Next or /First chain that loops ends
  size_t items = kMaxItems;
  ReplyTextBudget titles;
};

Json readLevel(fz_context* ctx, pdf_document* doc, pdf_obj* first, int depth, ReadBudget& budget,
               LoadedOutline& loaded) {
  Json entries = Json::array();
  for (pdf_obj* item = first; item && budget.items > 0;) {
    const char* title = nullptr;
    pdf_obj* child = nullptr;
    pdf_obj* next = nullptr;
    pdf_obj* copy = nullptr;
    int number = 0;
    int count = 0;
    bool ok = true;
    fz_var(copy);
    fz_try(ctx) {
      number = pdf_to_num(ctx, item);
      copy = pdf_deep_copy_obj(ctx, pdf_resolve_indirect(ctx, item));
      title = pdf_to_text_string(ctx, pdf_dict_get(ctx, item, PDF_NAME(Title)));
      child = pdf_dict_get(ctx, item, PDF_NAME(First));
      next = pdf_dict_get(ctx, item, PDF_NAME(Next));
      count = pdf_to_int(ctx, pdf_dict_get(ctx, item, PDF_NAME(Count)));
    }
    fz_catch(ctx) { ok = false; }
    LoadedOutline::Item kept{number, copy};
    // A positive /Count opens the item; readers take any other as closed.
    if (child) kept.open = count > 0;
    if (!ok || !pdf_is_dict(ctx, item) || (number > 0 && !budget.seen.insert(number).second)) {
      pdf_drop_obj(ctx, copy);
      break;
    }
    size_t room = budget.titles.left();
    std::string shownTitle = recordText(title, room);
    if (!budget.titles.take(shownTitle.size())) {
      pdf_drop_obj(ctx, copy);
      break;
    }
    --budget.items;
    Json entry = {{"title", std::move(shownTitle)}};
    const LinkTarget target = readTarget(ctx, doc, item);
    if (target.kind == LinkTarget::Kind::destination) {
      entry["page"] = target.page;
      entry["x"] = target.point.x;
      entry["y"] = target.point.y;
      fz_try(ctx) { kept.pageNumber = pdf_to_num(ctx, pdf_lookup_page_obj(ctx, doc, target.page)); }
      fz_catch(ctx) { kept.pageNumber = 0; }
      kept.x = target.point.x;
      kept.y = target.point.y;
    }
    entry["_key"] = loaded.add(kept);
    entry["children"] =
        depth + 1 < kMaxDepth ? readLevel(ctx, doc, child, depth + 1, budget, loaded) : Json::array();
    entries.push_back(std::move(entry));
    item = next;
  }
  return entries;
}

// The whole titles of the outline's entries that a reply may have cut, by
// their cut form.
using CutTitles = std::map<std::string, std::string, std::less<>>;

void collectCutTitles(fz_context* ctx, pdf_obj* first, int depth, std::set<int>& seen, std::set<pdf_obj*>& titles,
                      CutTitles& cut) {
  for (pdf_obj* item = first; item && depth < kMaxDepth && seen.size() < kMaxItems;) {
    const int number = pdf_to_num(ctx, item);
    if (!pdf_is_dict(ctx, item) || (number > 0 && !seen.insert(number).second)) break;
    // Many entries may share one title: it is looked at once.
    pdf_obj* title = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, item, PDF_NAME(Title)));
    if (pdf_is_string(ctx, title) && pdf_to_str_len(ctx, title) > kMaxRecordTextBytes && titles.insert(title).second) {
      const std::string whole = pdf_to_text_string(ctx, title);
      cut.emplace(boundedRecordText(whole), whole);
    }
    collectCutTitles(ctx, pdf_dict_get(ctx, item, PDF_NAME(First)), depth + 1, seen, titles, cut);
    item = pdf_dict_get(ctx, item, PDF_NAME(Next));
  }
}

CutTitles cutTitles(fz_context* ctx, pdf_document* doc) {
  CutTitles cut;
  std::set<int> seen;
  std::set<pdf_obj*> titles;
  fz_try(ctx) {
    collectCutTitles(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Outlines/First"), 0, seen, titles, cut);
  }
  fz_catch(ctx) {}
  return cut;
}

// An entry checked and converted before MuPDF's error handling starts, so
// that nothing it may jump over needs freeing.
struct Entry {
  std::string title;
  int page = -1;  // -1: no destination
  double x = 0, y = 0;
  const LoadedOutline::Item* loaded = nullptr;  // the item it was read from
  bool open = true;                             // whether its children show when the file is opened
  std::vector<Entry> children;
};

// A title that is the cut form of one the outline holds stands for the
// whole one: only titles the user changed replace what the file has.
// An "_key" that names no item read (an application that keeps none, an
// older read) makes a new item.
bool parseLevel(const Json& list, int depth, int pageCount, const CutTitles& cut, const LoadedOutline& loaded,
                size_t& items, std::vector<Entry>& out, std::string& error) {
  if (!list.is_array()) return error = "an outline level must be a list", false;
  if (depth >= kMaxDepth) return error = "the outline is too deep", false;
  for (const Json& item : list) {
    if (!item.is_object()) return error = "an outline entry must be an object", false;
    if (items-- == 0) return error = "the outline has too many entries", false;
    Entry entry;
    if (auto title = item.find("title"); title != item.end()) {
      if (!title->is_string()) return error = "\"title\" must be a text", false;
      entry.title = title->get<std::string>();
      if (auto whole = cut.find(entry.title); whole != cut.end()) entry.title = whole->second;
    }
    if (auto key = item.find("_key"); key != item.end() && key->is_number_unsigned()) {
      entry.loaded = loaded.find(key->get<size_t>());
    }
    entry.open = entry.loaded && entry.loaded->open ? *entry.loaded->open : loaded.openByDefault();
    if (auto page = item.find("page"); page != item.end() && !page->is_null()) {
      if (!page->is_number_integer() || *page < 0 || *page >= pageCount) {
        return error = "\"page\" must be a page index of the document", false;
      }
      entry.page = page->get<int>();
      for (auto [key, value] : {std::pair{"x", &entry.x}, std::pair{"y", &entry.y}}) {
        auto found = item.find(key);
        if (found == item.end() || found->is_null()) continue;
        if (!found->is_number() || !(std::abs(found->get<double>()) <= kMaxCoordinate)) {
          return error = std::string("\"") + key + "\" must be a number", false;
        }
        *value = found->get<double>();
      }
    }
    if (auto children = item.find("children"); children != item.end() && !children->is_null()) {
      if (!parseLevel(*children, depth + 1, pageCount, cut, loaded, items, entry.children, error))
        return false;
    }
    out.push_back(std::move(entry));
  }
  return true;
}

// A destination at a page-space point: /XYZ with the zoom left as it is.
pdf_obj* newDestination(fz_context* ctx, pdf_document* doc, const Entry& entry) {
  pdf_obj* page = pdf_lookup_page_obj(ctx, doc, entry.page);
  fz_rect box;
  fz_matrix ctm;
  pdf_page_obj_transform(ctx, page, &box, &ctm);
  const fz_rect bounds = fz_transform_rect(box, ctm);
  const fz_point shown = fz_make_point(static_cast<float>((entry.x - kInsetLeft) / kUnitsPerPoint + bounds.x0),
                                       static_cast<float>((entry.y - kInsetTop) / kUnitsPerPoint + bounds.y0));
  const fz_point user = fz_transform_point(shown, fz_invert_matrix(ctm));
  pdf_obj* dest = pdf_new_array(ctx, doc, 5);
  fz_try(ctx) {
    pdf_array_push_drop(ctx, dest, newReferenceTo(ctx, doc, page));
    pdf_array_push(ctx, dest, PDF_NAME(XYZ));
    pdf_array_push_real(ctx, dest, user.x);
    pdf_array_push_real(ctx, dest, user.y);
    pdf_array_push(ctx, dest, PDF_NULL);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, dest);
    fz_rethrow(ctx);
  }
  return dest;
}

// Whether `entry` still leads where the item it was read from led: the
// same page object (the pages may have moved since) at the same point.
bool leadsAsRead(fz_context* ctx, pdf_document* doc, const Entry& entry) {
  const LoadedOutline::Item& loaded = *entry.loaded;
  if (entry.page < 0 || loaded.pageNumber == 0) return entry.page < 0 && loaded.pageNumber == 0;
  constexpr double kSamePoint = 1e-6;
  return pdf_to_num(ctx, pdf_lookup_page_obj(ctx, doc, entry.page)) == loaded.pageNumber &&
         std::abs(entry.x - loaded.x) < kSamePoint && std::abs(entry.y - loaded.y) < kSamePoint;
}

// What an item read keeps when written again, besides its place in the
// tree and its title: how it looks, and where it leads while it still leads
// there. Copied into a new object, never written over the old one: the old
// item may sit in an object stream, and a malformed outline may reach an
// object that is not an item at all.
pdf_obj* startItem(fz_context* ctx, pdf_document* doc, const Entry& entry) {
  pdf_obj* item = pdf_new_dict(ctx, doc, 8);
  fz_try(ctx) {
    if (entry.loaded && pdf_is_dict(ctx, entry.loaded->copy)) {
      std::vector<pdf_obj*> kept = {PDF_NAME(C), PDF_NAME(F)};
      if (leadsAsRead(ctx, doc, entry)) {
        kept.push_back(PDF_NAME(A));
        kept.push_back(PDF_NAME(Dest));
      }
      for (pdf_obj* key : kept) {
        if (pdf_obj* value = pdf_dict_get(ctx, entry.loaded->copy, key)) {
          pdf_dict_put_drop(ctx, item, key, pdf_deep_copy_obj(ctx, value));
        }
      }
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, item);
    fz_rethrow(ctx);
  }
  pdf_obj* added = nullptr;
  fz_try(ctx) { added = pdf_add_object(ctx, doc, item); }
  fz_always(ctx) { pdf_drop_obj(ctx, item); }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return added;
}

// Writes `entries` as the children of `parent`, whose /Count is left to the
// caller; returns how many of them show while `parent` shows its children:
// each entry, and below an open one what shows of its own children. An
// item's /Count is that number of its children, negative when it is closed.
int64_t writeLevel(fz_context* ctx, pdf_document* doc, pdf_obj* parent, const std::vector<Entry>& entries) {
  pdf_obj* previous = nullptr;
  int64_t shown = 0;
  for (const Entry& entry : entries) {
    pdf_obj* item = startItem(ctx, doc, entry);
    // The document holds the item from here on; our reference ends at once.
    fz_try(ctx) {
      if (!previous) pdf_dict_put(ctx, parent, PDF_NAME(First), item);
      pdf_dict_put(ctx, parent, PDF_NAME(Last), item);
      if (previous) {
        pdf_dict_put(ctx, previous, PDF_NAME(Next), item);
        pdf_dict_put(ctx, item, PDF_NAME(Prev), previous);
      }
    }
    fz_always(ctx) { pdf_drop_obj(ctx, item); }
    fz_catch(ctx) { fz_rethrow(ctx); }
    pdf_dict_put_text_string(ctx, item, PDF_NAME(Title), entry.title.c_str());
    pdf_dict_put_drop(ctx, item, PDF_NAME(Parent), newReferenceTo(ctx, doc, parent));
    if (entry.page >= 0 && !pdf_dict_get(ctx, item, PDF_NAME(Dest)) &&
        !pdf_dict_get(ctx, item, PDF_NAME(A))) {
      pdf_dict_put_drop(ctx, item, PDF_NAME(Dest), newDestination(ctx, doc, entry));
    }
    ++shown;
    if (!entry.children.empty()) {
      const int64_t below = writeLevel(ctx, doc, item, entry.children);
      pdf_dict_put_int(ctx, item, PDF_NAME(Count), entry.open ? below : -below);
      if (entry.open) shown += below;
    }
    previous = item;
  }
  return shown;
}

}  // namespace

void LoadedOutline::drop(Read& read) {
  if (read.items.empty()) return;
  fz_context* ctx = threadContext();
  for (Item& item : read.items) pdf_drop_obj(ctx, item.copy);
  read.items.clear();
}

void LoadedOutline::clear() {
  for (Read& read : reads_) drop(read);
  reads_.clear();
  openItems_ = closedItems_ = 0;
}

void LoadedOutline::startRead() {
  // Earlier reads are kept up to as many items as one read may hold; the
  // oldest go first.
  size_t kept = 0;
  auto firstKept = reads_.end();
  while (firstKept != reads_.begin() && kept + std::prev(firstKept)->items.size() <= kMaxItems) {
    --firstKept;
    kept += firstKept->items.size();
  }
  for (auto read = reads_.begin(); read != firstKept; ++read) drop(*read);
  reads_.erase(reads_.begin(), firstKept);
  std::erase_if(reads_, [](const Read& read) { return read.items.empty(); });
  openItems_ = closedItems_ = 0;
  // Keys are never given twice in the process: one pasted from another
  // document's outline names nothing here.
  static std::atomic<size_t> nextFirstKey{0};
  reads_.push_back(Read{nextFirstKey.fetch_add(kMaxItems), {}});
}

const LoadedOutline::Item* LoadedOutline::find(size_t key) const {
  for (const Read& read : reads_) {
    if (key >= read.firstKey && key - read.firstKey < read.items.size())
      return &read.items[key - read.firstKey];
  }
  return nullptr;
}

size_t LoadedOutline::add(Item item) {
  if (reads_.empty()) startRead();
  if (item.open) ++(*item.open ? openItems_ : closedItems_);
  Read& read = reads_.back();
  read.items.push_back(item);
  return read.firstKey + read.items.size() - 1;
}

Json readOutline(PdfFile& file, LoadedOutline& loaded) {
  fz_context* ctx = threadContext();
  pdf_document* doc = file.document();
  pdf_obj* first = nullptr;
  fz_try(ctx) { first = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Outlines/First"); }
  fz_catch(ctx) { first = nullptr; }
  ReadBudget budget;
  loaded.startRead();
  return readLevel(ctx, doc, first, 0, budget, loaded);
}

bool writeOutline(PdfFile& file, const LoadedOutline& loaded, const Json& entries, std::string& error) {
  fz_context* ctx = threadContext();
  pdf_document* doc = file.document();
  const int pageCount = realPageCount(doc);
  if (pageCount < 0) return error = "the page tree cannot be read", false;
  std::vector<Entry> tree;
  size_t items = kMaxItems;
  if (!parseLevel(entries, 0, pageCount, cutTitles(ctx, doc), loaded, items, tree, error)) return false;
  pdf_obj* outlines = nullptr;
  fz_var(outlines);
  bool ok = true;
  fz_try(ctx) {
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    if (tree.empty()) {
      pdf_dict_del(ctx, root, PDF_NAME(Outlines));
    } else {
      outlines = pdf_add_new_dict(ctx, doc, 4);
      pdf_dict_put(ctx, outlines, PDF_NAME(Type), PDF_NAME(Outlines));
      pdf_dict_put_int(ctx, outlines, PDF_NAME(Count), writeLevel(ctx, doc, outlines, tree));
      pdf_dict_put(ctx, root, PDF_NAME(Outlines), outlines);
    }
  }
  fz_always(ctx) { pdf_drop_obj(ctx, outlines); }
  fz_catch(ctx) { ok = false; }
  if (!ok) error = "the outline could not be written";
  return ok;
}

}  // namespace zelk
