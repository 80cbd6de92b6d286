#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wire.h"

namespace zelk {

// The matrix from an image's unit square (its bottom row first) to its
// visible box taken as the unit square, y down: an image shown upright and
// whole fills the box by this one.
inline constexpr std::array<double, 6> kUprightPictureShape{1, 0, 0, -1, 0, 1};

// The ids of a document's page elements. An element is known by its PDF
// object, which saves keep, so its id holds for the connection's life; ids
// are handed out in the order elements are first seen, from 1. A deleted
// element stays here, with its page and last record, until the connection
// closes, so that it can come back under the same id.
class ElementStore {
 public:
  struct Element {
    int64_t id = 0;
    std::string domain;
    int pageIndex = 0;
    int object = 0;
    bool deleted = false;
    Json record;   // the last record read or written, without "id"
    // Keys kept for the session only, never written into the PDF.
    Json session = Json::object();
    // A deleted annotation's: where it and what went with it stood in the
    // page's /Annots (object number, index), for its undelete.
    std::vector<std::pair<int, int>> annotsPlaces;
    // What another document needs to paste a copy of a content image: its
    // pixels (shared, never changed), its size in document units, and how
    // the picture stands in that box (as kUprightPictureShape has it).
    std::shared_ptr<void> picture;
    double width = 0, height = 0;
    std::array<double, 6> shape = kUprightPictureShape;
    bool cropped = false;
  };

  // The element of `object` in `domain`, made on first sight.
  Element& elementFor(const std::string& domain, int object, int pageIndex);
  // Null when there is no such id.
  Element* find(int64_t id);
  // Any thread: the element as it is now (paste reads another document's
  // elements). The owner changes "deleted" only through setDeleted().
  std::optional<Element> lookup(int64_t id) const;
  void setDeleted(Element& element, bool deleted);
  // Sets what lookup() gives of a content image for pasting elsewhere:
  // `shape` turns and flips the picture within its box, and `cropped` says
  // the box shows only part of it.
  void setPicture(Element& element, std::shared_ptr<void> picture, double width, double height,
                  const std::array<double, 6>& shape = kUprightPictureShape, bool cropped = false);
  // The pages were rearranged: an element on old page i moves to
  // `newIndexOfOld[i]`; one whose page went (-1) is found on no page.
  void movePages(const std::vector<int>& newIndexOfOld);

 private:
  mutable std::mutex mutex_;  // guards the map and what lookup() reads, against other threads
  int64_t nextId_ = 1;
  std::map<int64_t, Element> elements_;
  std::map<std::pair<std::string, int>, int64_t> byObject_;
};

}  // namespace zelk
