#pragma once

#include <functional>
#include <string_view>

#include "ui/services/text_editing.h"

namespace ui {

// The editing commands of a text field as plain functions from one value to
// the next. Characters are grapheme clusters, so a move or a deletion never
// splits a surrogate pair or a letter from its accents. "Extend" moves only
// the selection's extent; otherwise the selection collapses to a caret.
// A value whose selection is invalid or outside the text comes back as it is.
// Every result drops the composing range.

// The line that holds an offset: hard lines by default, laid-out lines when
// a field knows its layout. Where a line wraps, its end and the next line's
// start are the same offset: upstream affinity names the line before.
using LineRangeAt = std::function<TextRange(int offset, TextAffinity affinity)>;

TextEditingValue moveSelectionByCharacter(const TextEditingValue& value, bool forward, bool extend);
TextEditingValue moveSelectionByWord(const TextEditingValue& value, bool forward, bool extend);
// A move to the end of a wrapped line leaves the caret upstream, at the end
// of that line rather than at the start of the next.
TextEditingValue moveSelectionToLineEdge(const TextEditingValue& value, bool forward, bool extend,
                                         const LineRangeAt& lineAt = {});
TextEditingValue moveSelectionToDocumentEdge(const TextEditingValue& value, bool forward, bool extend);
// The extent moved to `offset`, kept inside the text (a position found in a
// layout may be of text that has changed since); the base stays when
// extending, else both go there.
TextEditingValue moveSelectionTo(const TextEditingValue& value, int offset, bool extend);
TextEditingValue selectAllText(const TextEditingValue& value);

// A selected range is deleted whatever the unit; otherwise the unit before
// (or after) the caret.
TextEditingValue deleteByCharacter(const TextEditingValue& value, bool forward);
TextEditingValue deleteByWord(const TextEditingValue& value, bool forward);
TextEditingValue deleteToLineEdge(const TextEditingValue& value, bool forward,
                                  const LineRangeAt& lineAt = {});

// Typing and pasting: `text` replaces the selection, the caret follows it.
TextEditingValue insertText(const TextEditingValue& value, std::u16string_view text);
// Cutting: the selected text goes, the caret stands at its start.
TextEditingValue deleteSelection(const TextEditingValue& value);

}  // namespace ui
