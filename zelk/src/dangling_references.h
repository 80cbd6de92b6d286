#pragma once

#include <set>
#include <string>
#include <vector>

typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;

namespace zelk {

// A reference to an object number past the file's last object (or below 1)
// names the null object to every reader, but MuPDF refuses to copy one into
// another document: a page holding one, in its resources or annotations,
// could not be grafted at all. Such a place: a dictionary's entry or an
// array's item.
struct DanglingReference {
  pdf_obj* holder = nullptr;   // kept
  std::string key;             // the entry's key; empty for an array item
  int index = -1;              // the item's place in the array
  pdf_obj* cleared = nullptr;  // the reference, kept while cleared
};

// Adds to `found` the dangling references of the objects reachable from
// `root`. Objects in `stops` (a page tree, but for `root` itself) and in
// `walked` are not walked into; `walked` gets the objects walked, so that
// objects several roots share are searched once. Throws MuPDF errors.
void findDanglingReferences(fz_context* ctx, pdf_document* doc, pdf_obj* root, const std::set<int>& stops,
                            std::set<int>& walked, std::vector<DanglingReference>& found);

// Clears the references for a copy: an entry goes, an item becomes null.
// One already gone (taken off by the caller for now) stays as it is.
// Throws MuPDF errors; restoreDanglingReferences() still puts back what
// was cleared until then.
void clearDanglingReferences(fz_context* ctx, std::vector<DanglingReference>& references);

// Puts back what clearDanglingReferences() cleared, the holders then as
// they were. Never throws.
void restoreDanglingReferences(fz_context* ctx, std::vector<DanglingReference>& references);

// Restores them and lets go of their holders.
void dropDanglingReferences(fz_context* ctx, std::vector<DanglingReference>& references);

// A copy in `to` of `object` of `from` and of all it leads to, as MuPDF
// grafts it, but without the dangling references (an entry goes, an item
// becomes null). `from` stays untouched: clearing them there instead would
// have its next save write those objects again. Throws MuPDF errors.
pdf_obj* graftWithoutDanglingReferences(fz_context* ctx, pdf_document* from, pdf_document* to,
                                        pdf_obj* object);

}  // namespace zelk
