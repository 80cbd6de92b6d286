#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dangling_references.h"
#include "page_ties.h"
#include "wire.h"

typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_graft_map pdf_graft_map;
typedef struct pdf_obj pdf_obj;

namespace zelk {

class PdfFile;

// One page of a reorganised document, from the packed entries the
// application sends: bits 0-15 the source page (65535: a new blank page),
// bits 16-23 the other file, bits 24-25 the quarter turns to add, bits
// 26-30 zero, bit 31 set for a page of another file.
struct PagePlan {
  enum class Source { own, other, blank };
  Source source = Source::own;
  int index = 0;  // the page in its source
  int file = 0;   // the other file, for Source::other
  int quarterTurns = 0;
};

// Reads the entries; none (with `error`) when one is malformed or names a
// file outside `fileCount`. Page indexes are checked by checkPagePlan().
std::optional<std::vector<PagePlan>> parsePagePlan(const Json& entries, size_t fileCount, std::string& error);
// Whether every page index lies inside its source.
bool checkPagePlan(const std::vector<PagePlan>& plan, int ownPages, const std::vector<int>& otherPages,
                   std::string& error);

// Rebuilds the document's page list by the checked plan. A page of this
// document keeps its object (with its annotations, which the outline and
// links refer to) at its first place; later places get copies, without
// form widgets. Pages of other files are grafted with their annotations
// and form fields (see PageGrafter). A blank page takes the size of the
// nearest preceding page of the new list, else the following one, else US
// Letter. The caller holds the locks of `file` and of every other file,
// which are changed (see PageGrafter) and must not be used afterwards.
//
// The pages not placed leave no tie behind: destinations to them, their
// form fields and references to their annotations go (see
// dropRemovedPageReferences()), so that a save leaves them out.
//
// Gives, for each new page, the index of the page of this document whose
// object it is, or -1 for a page new to the document; none when MuPDF
// failed, in which case the old page list is back. `copied` gets the
// object numbers of the pages copied to later places, whose content their
// copies now share.
std::optional<std::vector<int>> reorganizePages(PdfFile& file, const std::vector<PagePlan>& plan,
                                                const std::vector<std::shared_ptr<PdfFile>>& others,
                                                std::vector<int>& copied);

// Grafts pages of other files at the end of one document's page tree,
// with their annotations and their form fields: each widget comes with
// the fields above it, which join the document's form. Objects a source's
// pages share are copied once. A page grafted again gets annotations and
// fields of its own, so that no widget sits on two pages; a copied field
// whose name the document's form already has is renamed. Made and dropped
// outside fz_try: it holds what it grafted for the pages still to come.
class PageGrafter {
 public:
  PageGrafter(fz_context* ctx, pdf_document* doc);
  ~PageGrafter();
  PageGrafter(const PageGrafter&) = delete;
  PageGrafter& operator=(const PageGrafter&) = delete;

  // Grafts page `index` of `source` and gives its object, kept: the caller
  // drops it. The source is left as it was; it must stay open while this
  // lives. Throws MuPDF errors.
  pdf_obj* graft(pdf_document* source, int index);
  // Points the links of the pages grafted at the pages of their own file
  // they lead to, where those were grafted too: at the first graft of
  // each. Links to pages not grafted lead nowhere. Called once, after the
  // last graft. Throws MuPDF errors.
  void linkPages();
  // Takes the fields it added out of the document's form again, for
  // grafts given up. Throws MuPDF errors.
  void withdraw();
  // Gives the fields it renamed their own names back where no field of
  // the form holds them any more: a page cut and pasted comes back while
  // its old place still held its fields' names. Called once the removed
  // pages' fields have left the form. Throws MuPDF errors.
  void reclaimNames();

 private:
  // The copies made for one graft of a source's pages: the second graft of
  // a page takes the second set, and so on.
  struct Round {
    pdf_graft_map* map = nullptr;  // the source's page map for the first
    std::map<int, pdf_obj*> fields;  // source object number -> copy, kept
  };
  // Where a link of a source leads, read before the graft takes it off.
  struct Destination {
    int pageObject = 0;       // the page's object number in the source; 0: none
    pdf_obj* view = nullptr;  // the destination array after the page, kept; null: none
    bool inAction = false;    // a GoTo action's, else the link's /Dest
  };
  struct Source {
    pdf_document* doc = nullptr;
    pdf_graft_map* pages = nullptr;
    std::map<int, int> grafts;  // page index -> times grafted
    std::vector<Round> rounds;
    // By page index and place in the page's /Annots.
    std::map<std::pair<int, int>, Destination> destinations;
    std::map<int, pdf_obj*> firstGrafts;  // page object number -> its first graft, kept
    std::set<int> pageTree;               // see PageTies
    bool joinedForm = false;
    // Fonts of its form that joined under another name: its name -> ours.
    std::map<std::string, std::string> fontRenames;
    // Its objects searched for dangling references, and those found:
    // cleared for every graft.
    std::set<int> searched;
    std::vector<DanglingReference> dangling;
  };

  // A grafted link and where it leads.
  struct GraftedLink {
    pdf_obj* annot = nullptr;  // kept
    const Source* source = nullptr;
    const Destination* destination = nullptr;
  };

  // An entry taken off a source object for the time of a graft.
  struct TakenEntry {
    pdf_obj* holder = nullptr;  // kept
    std::string key;
    pdf_obj* value = nullptr;  // kept
  };

  Source& sourceFor(pdf_document* doc);
  void readLinks(Source& source, int index, pdf_obj* page);
  void readDestination(Source& source, std::pair<int, int> place, pdf_obj* given, bool inAction);
  void cutTies(pdf_obj* page);
  void take(pdf_obj* holder, const char* key);
  void clearDangling(Source& source, pdf_obj* page);
  void putBack();
  Round& roundFor(Source& source, int index);
  pdf_obj* graftWidget(Source& source, Round& round, pdf_obj* widget);
  pdf_obj* copyField(const Source& source, Round& round, pdf_obj* field, bool& existed);
  void renameFonts(const Source& source, pdf_obj* holder);
  void aliasRenamedFonts(const Source& source, pdf_obj* holder);
  void addTopField(Source& source, pdf_obj* field);
  void joinForm(Source& source);
  pdf_obj* form();

  fz_context* ctx_;
  pdf_document* doc_;
  std::vector<std::unique_ptr<Source>> sources_;
  std::set<std::string> topNames_;  // of the document's top-level fields
  std::vector<int> added_;          // object numbers of the top-level fields added
  // Top-level fields added under another name: object number, own name.
  std::vector<std::pair<int, std::string>> renamed_;
  std::vector<GraftedLink> links_;
  PageTies ties_;                   // of the page being grafted
  std::vector<TakenEntry> taken_;   // from the source, until the graft ends
  bool namesRead_ = false;
};

}  // namespace zelk
