#include "element_store.h"

namespace zelk {

ElementStore::Element& ElementStore::elementFor(const std::string& domain, int object, int pageIndex) {
  const auto key = std::make_pair(domain, object);
  if (auto known = byObject_.find(key); known != byObject_.end()) {
    Element& element = elements_.at(known->second);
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

void ElementStore::movePages(const std::vector<int>& newIndexOfOld) {
  for (auto& [id, element] : elements_) {
    const bool known = element.pageIndex >= 0 && static_cast<size_t>(element.pageIndex) < newIndexOfOld.size();
    element.pageIndex = known ? newIndexOfOld[element.pageIndex] : -1;
  }
}

}  // namespace zelk
