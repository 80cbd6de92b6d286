#include "ui/services/qt_input_method.h"

#include <QtCore/QRectF>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethod>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QInputMethodQueryEvent>
#include <QtGui/QKeyEvent>
#include <algorithm>

#include "ui/painting/qt_types.h"

namespace ui {
namespace {

std::u16string toU16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}
QString toQString(const std::u16string& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

// The delta that replaces old[range) by what now stands there in `next`.
TextEditingDelta deltaFor(const TextEditingValue& old, const TextEditingValue& next, TextRange range) {
  int insertedLength = range.end - range.start + int(next.text.size()) - int(old.text.size());
  std::u16string inserted =
      next.text.substr(std::size_t(range.start), std::size_t(std::max(0, insertedLength)));
  if (range.isCollapsed() && inserted.empty())
    return TextEditingDeltaNonTextUpdate{old.text, next.selection, next.composing};
  if (range.isCollapsed()) {
    return TextEditingDeltaInsertion{old.text, std::move(inserted), range.start, next.selection,
                                     next.composing};
  }
  if (inserted.empty()) return TextEditingDeltaDeletion{old.text, range, next.selection, next.composing};
  return TextEditingDeltaReplacement{old.text, std::move(inserted), range, next.selection, next.composing};
}

bool splitsSurrogatePair(const std::u16string& text, int offset) {
  return offset > 0 && offset < int(text.size()) && QChar::isHighSurrogate(text[std::size_t(offset - 1)]) &&
         QChar::isLowSurrogate(text[std::size_t(offset)]);
}
// `offset`, moved back (forward) when it would split a surrogate pair.
int codePointStartAt(const std::u16string& text, int offset) {
  return splitsSurrogatePair(text, offset) ? offset - 1 : offset;
}
int codePointEndAt(const std::u16string& text, int offset) {
  return splitsSurrogatePair(text, offset) ? offset + 1 : offset;
}

// The field's value as the input method knows it: without the pre-edit,
// which the input method keeps itself and sends apart. Its events count
// offsets in this text too.
struct CommittedText {
  std::u16string text;
  int cursor = 0;
  int anchor = 0;
};

CommittedText committedText(const TextEditingValue& value) {
  const int length = int(value.text.size());
  auto clampIn = [&](int offset) { return offset < 0 ? length : std::min(offset, length); };
  int cursor = clampIn(value.selection.extentOffset), anchor = clampIn(value.selection.baseOffset);
  if (!value.isComposingRangeValid()) return {value.text, cursor, anchor};
  const TextRange c = value.composing;
  auto outside = [&](int offset) {
    return offset <= c.start ? offset : offset >= c.end ? offset - (c.end - c.start) : c.start;
  };
  return {value.text.substr(0, std::size_t(c.start)) + value.text.substr(std::size_t(c.end)), outside(cursor),
          outside(anchor)};
}

}  // namespace

QtTextInputPlatform::~QtTextInputPlatform() = default;

void QtTextInputPlatform::setClient(const TextInputConfiguration& configuration) {
  hasClient_ = true;
  configuration_ = configuration;
  value_ = {};
  updateInputMethod();
}

void QtTextInputPlatform::clearClient() {
  hasClient_ = false;
  value_ = {};
  // A pre-edit left in the input method would be committed into the next field.
  if (QGuiApplication::instance()) QGuiApplication::inputMethod()->reset();
  updateInputMethod();
}

void QtTextInputPlatform::show() {
  if (QGuiApplication::instance()) QGuiApplication::inputMethod()->show();
}

void QtTextInputPlatform::hide() {
  if (QGuiApplication::instance()) QGuiApplication::inputMethod()->hide();
}

void QtTextInputPlatform::setEditingState(const TextEditingValue& value) {
  // The field ended the composition itself (its owner replaced the text, or
  // it lost the focus): the input method must drop its pre-edit too.
  bool compositionEnded = value_.isComposingRangeValid() && !value.isComposingRangeValid();
  value_ = value;
  if (compositionEnded && QGuiApplication::instance()) QGuiApplication::inputMethod()->reset();
  updateInputMethod();
}

void QtTextInputPlatform::setEditableSizeAndTransform(Size size, const Matrix4& transform) {
  editableSize_ = size;
  transform_ = transform;
  updateInputMethod();
}

void QtTextInputPlatform::setComposingRect(const Rect& rect) { composingRect_ = rect; }

void QtTextInputPlatform::setCaretRect(const Rect& rect) {
  if (rect == caretRect_) return;
  caretRect_ = rect;
  updateInputMethod();
}

bool QtTextInputPlatform::handleInputMethodEvent(const QInputMethodEvent& event) {
  if (!hasClient_ || configuration_.readOnly) return false;
  const TextEditingValue& old = value_;
  const int length = int(old.text.size());
  std::u16string commit = toU16(event.commitString());
  std::u16string preedit = toU16(event.preeditString());
  if (!takesLineBreaks(configuration_)) {
    commit = withoutLineBreaks(commit);
    preedit = withoutLineBreaks(preedit);
  }
  const bool textArrives = !commit.empty() || !preedit.empty();
  const bool replaces = event.replacementLength() != 0 || event.replacementStart() != 0;
  const int caret = old.isSelectionWithinText() ? old.selection.extentOffset : length;
  // What the event replaces: the text being composed, else the selection
  // when text arrives for it. Input methods send events that only hide their
  // pre-edit or move the selection; those must leave the selected text.
  TextRange region = old.isComposingRangeValid() ? old.composing
                     : textArrives && old.isSelectionWithinText()
                         ? TextRange{old.selection.start(), old.selection.end()}
                         : TextRange::collapsed(caret);
  std::u16string text = old.text.substr(0, region.start) + old.text.substr(region.end);
  int at = region.start;
  TextRange changed = region;

  // Surrounding text the input method corrects, relative to the caret.
  if (replaces) {
    // Wide enough that no offset the input method sends can overflow.
    const long long size = (long long)text.size();
    long long from = std::clamp((long long)at + event.replacementStart(), 0LL, size);
    long long to = std::clamp(from + std::max(0, event.replacementLength()), from, size);
    // An empty range is a place to insert: off a pair it moves before it,
    // where a range would widen and take the pair with it.
    int a = codePointStartAt(text, int(from));
    int b = to == from ? a : codePointEndAt(text, int(to));
    text.erase(std::size_t(a), std::size_t(b - a));
    // Back in the old text's offsets, the change spans both ranges.
    auto toOld = [&](int offset) {
      return offset <= region.start ? offset : offset + (region.end - region.start);
    };
    changed = {std::min(changed.start, toOld(a)), std::max(changed.end, toOld(b))};
    at = a;
  }

  text.insert(std::size_t(at), commit);
  at += int(commit.size());
  text.insert(std::size_t(at), preedit);

  TextEditingValue next{std::move(text), TextSelection::collapsed(at + int(preedit.size())), {}};
  if (!preedit.empty()) next.composing = {at, at + int(preedit.size())};
  // Nothing written, nothing removed: the selection stays as it was.
  if (!textArrives && !replaces && !old.isComposingRangeValid()) next.selection = old.selection;
  const int newLength = int(next.text.size());
  for (const QInputMethodEvent::Attribute& attribute : event.attributes()) {
    if (attribute.type == QInputMethodEvent::Cursor && !preedit.empty()) {
      long long inPreedit = std::clamp<long long>(attribute.start, 0, (long long)preedit.size());
      next.selection = TextSelection::collapsed(codePointStartAt(next.text, at + int(inPreedit)));
    } else if (attribute.type == QInputMethodEvent::Selection) {
      long long base = std::clamp<long long>(attribute.start, 0, newLength);
      long long extent = std::clamp<long long>((long long)attribute.start + attribute.length, 0, newLength);
      // Off the middle of a surrogate pair: a caret moves before it, the
      // ends of a range move outward.
      auto snap = [&](long long offset, bool isEnd) {
        return isEnd ? codePointEndAt(next.text, int(offset)) : codePointStartAt(next.text, int(offset));
      };
      next.selection = {snap(base, base > extent), snap(extent, extent > base)};
    }
  }
  report(std::move(next), changed);
  return true;
}

bool QtTextInputPlatform::handleKeyText(const QKeyEvent& event) {
  if (!hasClient_ || configuration_.readOnly || event.type() != QEvent::KeyPress) return false;
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
    if (!takesLineBreaks(configuration_)) {
      TextInput::performAction(configuration_.inputAction);
      return true;
    }
  } else {
    // Keys with modifiers other than Shift are commands, not text.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString typed = event.text();
    if (typed.isEmpty() || std::any_of(typed.begin(), typed.end(),
                                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
      return false;
  }
  std::u16string typed =
      (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) ? u"\n" : toU16(event.text());
  const TextEditingValue& old = value_;
  TextRange region = old.isSelectionWithinText() ? TextRange{old.selection.start(), old.selection.end()}
                                                 : TextRange::collapsed(int(old.text.size()));
  report(old.replaced(region, typed), region);
  return true;
}

void QtTextInputPlatform::report(TextEditingValue next, TextRange changedInOld) {
  if (next == value_) return;
  TextEditingDelta delta = deltaFor(value_, next, changedInOld);
  value_ = std::move(next);
  // The client may close the connection while it handles the change.
  if (configuration_.enableDeltaModel)
    TextInput::updateEditingValueWithDeltas({std::move(delta)});
  else
    TextInput::updateEditingValue(value_);
  updateInputMethod();
}

Rect QtTextInputPlatform::toWindow(const Rect& rect) const {
  Offset a = transform_.transformPoint(rect.topLeft());
  Offset b = transform_.transformPoint(rect.bottomRight());
  return Rect::fromLTRB(std::min(a.dx, b.dx), std::min(a.dy, b.dy), std::max(a.dx, b.dx),
                        std::max(a.dy, b.dy));
}

void QtTextInputPlatform::answerQuery(QInputMethodQueryEvent& query) const {
  const bool secret = configuration_.obscureText;
  const Qt::InputMethodQueries asked = query.queries();
  auto answer = [&](Qt::InputMethodQuery q, const QVariant& v) {
    if (asked & q) query.setValue(q, v);
  };
  answer(Qt::ImEnabled, hasClient_ && !configuration_.readOnly);
  if (!hasClient_) return;
  Qt::InputMethodHints hints = Qt::ImhNone;
  if (secret)
    hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
  if (configuration_.inputType == TextInputType::multiline) hints |= Qt::ImhMultiLine;
  if (!configuration_.autocorrect) hints |= Qt::ImhNoPredictiveText;
  answer(Qt::ImHints, int(hints));
  answer(Qt::ImCursorRectangle, toQRect(toWindow(caretRect_)));
  answer(Qt::ImAnchorRectangle,
         toQRect(toWindow(value_.isComposingRangeValid() ? composingRect_ : caretRect_)));
  answer(Qt::ImInputItemClipRectangle, toQRect(toWindow(Rect::fromOffsetSize({}, editableSize_))));
  CommittedText committed = committedText(value_);
  answer(Qt::ImCursorPosition, committed.cursor);
  answer(Qt::ImAnchorPosition, committed.anchor);
  // An obscured field's text stays with the field.
  if (secret) committed.text.clear();
  const std::u16string& text = committed.text;
  auto part = [&](int from, int to) {
    from = std::min(from, int(text.size()));
    to = std::clamp(to, from, int(text.size()));
    return toQString(text.substr(std::size_t(from), std::size_t(to - from)));
  };
  answer(Qt::ImSurroundingText, toQString(text));
  answer(Qt::ImCurrentSelection,
         part(std::min(committed.cursor, committed.anchor), std::max(committed.cursor, committed.anchor)));
  answer(Qt::ImTextBeforeCursor, part(0, committed.cursor));
  answer(Qt::ImTextAfterCursor, part(committed.cursor, int(text.size())));
}

void QtTextInputPlatform::updateInputMethod() const {
  if (QGuiApplication::instance()) QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
}

}  // namespace ui
