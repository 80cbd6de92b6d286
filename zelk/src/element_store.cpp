/*
 * Keeps two maps in step: domain and object number to id, and id to element. Elements are never
 * erased and std::map nodes do not move, so the references and pointers handed out stay valid as
 * long as the store. find() takes no lock, unlike lookup().
 */
#include "element_store.h"

namespace zelk {

ElementStore::Element& ElementStore::elementFor(const std::string& domain, int object, int pageIndex) {
  std::lock_guard lock(mutex_);
  const auto key = std::make_pair(domain, object);
  if (auto known = byObject_.find(key); known != byObject_.end()) {
    Element& element = elements_.at(known->second);
    // The id and the deleted flag stay; only the page follows the caller.
    element.pageIndex = pageIndex;
    return element;
  }
  const int64_t id = nextId_++;
  byObject_.emplace(key, id);
  Element& element = elements_[id];
  element.id = id;
  element.domain = domain;
  element.object = object;
  element.pageIndex = pageIndex;
  return element;
}

ElementStore::Element* ElementStore::find(int64_t id) {
  const auto it = elements_.find(id);
  return it == elements_.end() ? nullptr : &it->second;
}

std::optional<ElementStore::Element> ElementStore::lookup(int64_t id) const {
  std::lock_guard lock(mutex_);
  const auto it = elements_.find(id);
  if (it == elements_.end()) return std::nullopt;
  // `record`, `session` and `annotsPlaces` keep their defaults in the copy, as the mutex does not
  // guard them.
  Element copy;
  copy.id = it->second.id;
  copy.domain = it->second.domain;
  copy.pageIndex = it->second.pageIndex;
  copy.object = it->second.object;
  copy.deleted = it->second.deleted;
  copy.picture = it->second.picture;
  copy.width = it->second.width;
  copy.height = it->second.height;
  copy.shape = it->second.shape;
  copy.cropped = it->second.cropped;
  return copy;
}

void ElementStore::setPicture(Element& element, std::shared_ptr<void> picture, double width, double height,
                              const std::array<double, 6>& shape, bool cropped) {
  std::lock_guard lock(mutex_);
  element.picture = std::move(picture);
  element.width = width;
  element.height = height;
  element.shape = shape;
  element.cropped = cropped;
}

void ElementStore::setDeleted(Element& element, bool deleted) {
  std::lock_guard lock(mutex_);
  element.deleted = deleted;
}

void ElementStore::movePages(const std::vector<int>& newIndexOfOld) {
  std::lock_guard lock(mutex_);
  for (auto& [id, element] : elements_) {
    // With {1, -1, 0}, page 0 becomes 1, page 1 becomes -1 and page 2 becomes 0. An index of -1 or
    // past the list gives -1.
    const bool known = element.pageIndex >= 0 && static_cast<size_t>(element.pageIndex) < newIndexOfOld.size();
    element.pageIndex = known ? newIndexOfOld[element.pageIndex] : -1;
  }
}

}  // namespace zelk
