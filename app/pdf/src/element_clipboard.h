#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "ui/foundation/future.h"
#include "ui/painting/geometry.h"

// Page elements through the system clipboard: what copying an element
// writes, and how a paste turns the clipboard's items back into elements.

namespace folivra {

class Editor;
class PDFElement;

// The clipboard item that names a page element of an open document; its
// "data" is the JSON text of {"documentId", "pageId", "id", "domain"}.
inline constexpr std::string_view kPrivateClipboardFormat = "folivra.mac/private";

// The private item's data for `element`, keys in the order above.
std::string privateClipboardReference(const PDFElement& element);
// Any program can write the clipboard: only positive integer ids and an
// element domain may reach the engine.
bool isUsablePrivateReference(const nlohmann::json& reference);
// A pasted text block's width by the text's length in UTF-16 code units.
double pastedTextWidth(std::string_view text);
// The paste command's point: the view's centre moved by `across` - 100
// pixels across and `down` - 90 down, both drawn from 0 to 99.
ui::Offset commandPastePoint(const ui::Rect& viewRect, int across, int down);

// The element's public item (its text or image file) and, when it can be
// cut, its private item, handed to the host; the clipboard is replaced. An
// image's file is removed once the host holds its bytes.
ui::Future<void> copyElementToClipboard(std::shared_ptr<PDFElement> element);
// Pastes the clipboard's items at a point in window coordinates: the first
// private item the engine restores, else every public item as a new element
// of the current mode; what was made becomes the selected element. Nothing
// when the point lies on no page.
ui::Future<void> pasteClipboardAt(Editor& editor, ui::Offset globalPoint);

}  // namespace folivra
