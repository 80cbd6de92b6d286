#pragma once

namespace folivra {

class PDFElement;

// The pointer drawing of a new element, which takes the pointer events
// while it is the editor's current session. What the document model asks
// of one: the element it is drawing, if any yet.
class InsertSession {
 public:
  virtual ~InsertSession() = default;
  virtual PDFElement* insertingElement() const = 0;
};

}  // namespace folivra
