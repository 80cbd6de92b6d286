#pragma once

#include <optional>
#include <string>
#include <vector>

#include "wire.h"

typedef struct pdf_obj pdf_obj;

namespace zelk {

class PdfFile;

// The outline items as the reads of this document gave them, by the "_key"
// of their entries: an entry written back with its "_key" starts from its
// item, so that what the application neither shows nor changed (an action,
// colour, style, the destination's own form and zoom) stays. Items of
// earlier reads stay too, for entries the application held outside the
// outline while it was read again (one cut before the pages were
// reorganised). Holds copies only, no object of the document itself.
class LoadedOutline {
 public:
  struct Item {
    int number = 0;           // the item's object number; 0 for a direct one
    pdf_obj* copy = nullptr;  // its dictionary as read
    int pageNumber = 0;       // object number of the page it led to; 0: none
    double x = 0, y = 0;      // where on that page, as read
    // Whether its children showed when the file was opened: none for an
    // item read without children.
    std::optional<bool> open;
  };

  LoadedOutline() = default;
  LoadedOutline(const LoadedOutline&) = delete;
  LoadedOutline& operator=(const LoadedOutline&) = delete;
  ~LoadedOutline() { clear(); }

  // Forgets every read.
  void clear();
  // Starts a read: the items added from now on get new keys. The earlier
  // reads' items stay while they are not too many.
  void startRead();
  const Item* find(size_t key) const;
  // Takes `item.copy`; returns the key of the item.
  size_t add(Item item);
  // Whether an item of this document shows its children when the file is
  // opened, when nothing says otherwise: as most items of the latest read
  // with children did; open when none had any.
  bool openByDefault() const { return closedItems_ <= openItems_; }

 private:
  struct Read {
    size_t firstKey = 0;  // keys are never given twice in the process
    std::vector<Item> items;
  };
  static void drop(Read& read);
  std::vector<Read> reads_;  // the latest last
  size_t openItems_ = 0, closedItems_ = 0;
};

// The document's outline as the application's entries:
// {"title", "page", "x", "y", "children", "_key"}, with "page", "x" and "y"
// (page space) only for an entry that leads to a page of this document,
// and "children" always there. The items read join `loaded` as a new read.
// Caller holds the file's lock.
Json readOutline(PdfFile& file, LoadedOutline& loaded);

// Replaces the whole outline by `entries`; an entry without "page" becomes
// an item without destination. An entry whose "_key" names an item of
// `loaded` keeps that item's colour and style, and its action or
// destination while it leads where the item led, and shows its children
// when the file is opened as the item did; other entries take the
// document's default for that (see openByDefault). Items are new objects. On
// malformed entries nothing changes, and `error` says why. Caller holds the
// file's lock.
bool writeOutline(PdfFile& file, const LoadedOutline& loaded, const Json& entries, std::string& error);

}  // namespace zelk
