#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/src/load_once.h"
#include "base/src/logger.h"
#include "base/src/native_message.h"
#include "pdf/src/element_type.h"
#include "ui/foundation/future.h"
#include "ui/painting/geometry.h"

namespace folivra {

class Editor;
class InsertSession;
class Mode;
class PDFElement;
class PDFPage;
class UndoManager;

// The elements of one page in one domain (annotations or page content),
// whatever their kinds: it loads the page's records once, inserts, deletes
// and undeletes elements on the engine with undo steps, and answers which
// element lies under a point. Each change of the list is reported to the
// document. Kinds' stores derive from Bucket<T>. Loop thread only.
class BucketBase : public LoadOnce, public Logging {
 public:
  using ElementPtr = std::shared_ptr<PDFElement>;

  // `domain`: kAnnotationDomain or kContentDomain.
  BucketBase(PDFPage& page, std::string_view domain);
  ~BucketBase() override;

  PDFPage& page() const { return page_; }
  Editor& editor() const;
  UndoManager& undoManager() const;
  const std::string& domain() const { return domain_; }
  bool isAnnotationStore() const { return domain_ == kAnnotationDomain; }
  // The editor's mode of this store's domain.
  Mode& mode() const;
  // Expires with the store.
  std::weak_ptr<int> lifetime() const { return lifetimeToken(); }

  // In load and insertion order; an undeleted element is back in its place.
  const std::vector<ElementPtr>& elementsNow() const { return elements_; }
  // Loads once, then the list.
  ui::Future<std::vector<ElementPtr>> elements();

  // Posted on the editor's connection with this domain as handler, or the
  // kind bound when one is given.
  ui::Future<NativeMessagePtr> postMessage(nlohmann::json message, ElementTypePtr kind = nullptr);
  // After "/Paste": the pasted record's element, added; none when the engine
  // did not give it or its kind is not supported.
  ui::Future<ElementPtr> didFinishPasting(std::int64_t id);
  // Adds a new element on the engine, with an undo step; false when the
  // engine refused it (the element is gone again).
  ui::Future<bool> insert(ElementPtr element, InsertSession* session = nullptr);
  // Marks the element deleted and removes it; with `canUndo` an undo step
  // brings it back. A deletion the engine refuses puts it back in its place.
  ui::Future<void> deleteElement(ElementPtr element, bool canUndo = true);
  // Puts a deleted element back under its id, at `place` in the list (as
  // near as the list allows); true when it is in the list.
  ui::Future<bool> undelete(ElementPtr element, std::ptrdiff_t place);
  // Selects the element after the selected one, wrapping to the first.
  void selectNext();
  // The element at a document point as the list is now: of several, the
  // smallest. Popups are never hit; links only in the content mode, where
  // the content store lets a link over its own elements win.
  ElementPtr getElementAtPointNow(ui::Offset documentPoint) const;

 protected:
  ui::Future<void> loadImpl() override;
  // One record's element; none when its kind is not supported. May throw
  // for a malformed record, which is then skipped.
  virtual ElementPtr decodeElement(const nlohmann::json& record) = 0;

 private:
  ElementPtr decodeAndAdd(const nlohmann::json& record);
  ui::Future<bool> insertNow(ElementPtr element);
  // Of the elements under the point, the one of smallest area.
  ElementPtr smallestAt(ui::Offset documentPoint) const;
  // `place`: where the element stood in the list, for the undo to put it back.
  void pushDeleteStep(const ElementPtr& element, std::shared_ptr<const std::ptrdiff_t> place);
  // "/Delete" of an element already taken from the list; a refusal puts it
  // back at `place`.
  ui::Future<void> sendDelete(ElementPtr element, std::ptrdiff_t place);
  // The action of a deletion's undo step: puts the element back and
  // records how to take it away again.
  ui::Future<void> restore(ElementPtr element, std::ptrdiff_t place);
  void putBack(const ElementPtr& element, std::ptrdiff_t place);
  void onChanged();

  PDFPage& page_;
  std::string domain_;
  std::vector<ElementPtr> elements_;
};

// The store of elements of type T (annotations or content elements).
template <class T>
class Bucket : public BucketBase {
 public:
  using BucketBase::BucketBase;

  std::vector<std::shared_ptr<T>> typedElementsNow() const {
    std::vector<std::shared_ptr<T>> typed;
    for (const ElementPtr& element : elementsNow()) typed.push_back(std::static_pointer_cast<T>(element));
    return typed;
  }

 protected:
  // The element of a record; none when the store does not support its kind.
  virtual std::shared_ptr<T> makeElement(const nlohmann::json&) { return nullptr; }

 private:
  ElementPtr decodeElement(const nlohmann::json& record) final { return makeElement(record); }
};

}  // namespace folivra
