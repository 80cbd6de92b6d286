#include "ui/services/qt_input_method.h"

#include <QtCore/QRectF>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethod>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QInputMethodQueryEvent>
#include <QtGui/QKeyEvent>
#include <algorithm>

namespace ui {
namespace {

std::u16string toU16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}
QString toQString(const std::u16string& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
QRectF toQRect(const Rect& r) { return QRectF(r.left, r.top, r.width(), r.height()); }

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
  int length = int(old.text.size());
  // What the event replaces: the text being composed, else the selection.
  TextRange region = old.isComposingRangeValid()   ? old.composing
                     : old.isSelectionWithinText() ? TextRange{old.selection.start(), old.selection.end()}
                                                   : TextRange::collapsed(length);
  std::u16string text = old.text.substr(0, region.start) + old.text.substr(region.end);
  int at = region.start;
  TextRange changed = region;

  // Surrounding text the input method corrects, relative to the caret.
  if (event.replacementLength() > 0 || event.replacementStart() != 0) {
    int from = std::clamp(at + int(event.replacementStart()), 0, int(text.size()));
    int to = std::clamp(from + int(event.replacementLength()), from, int(text.size()));
    text.erase(std::size_t(from), std::size_t(to - from));
    // Back in the old text's offsets, the change spans both ranges.
    auto toOld = [&](int offset) {
      return offset <= region.start ? offset : offset + (region.end - region.start);
    };
    if (to > from)
      changed = {std::min(changed.start, toOld(from)), std::max(changed.end, toOld(to))};
    else
      changed = {std::min(changed.start, toOld(from)), changed.end};
    at = from;
  }

  std::u16string commit = toU16(event.commitString());
  std::u16string preedit = toU16(event.preeditString());
  text.insert(std::size_t(at), commit);
  at += int(commit.size());
  text.insert(std::size_t(at), preedit);

  TextEditingValue next{std::move(text), TextSelection::collapsed(at + int(preedit.size())), {}};
  if (!preedit.empty()) next.composing = {at, at + int(preedit.size())};
  int newLength = int(next.text.size());
  for (const QInputMethodEvent::Attribute& a : event.attributes()) {
    if (a.type == QInputMethodEvent::Cursor && !preedit.empty()) {
      next.selection = TextSelection::collapsed(std::clamp(at + a.start, at, at + int(preedit.size())));
    } else if (a.type == QInputMethodEvent::Selection) {
      next.selection = {std::clamp(a.start, 0, newLength), std::clamp(a.start + a.length, 0, newLength)};
    }
  }
  report(std::move(next), changed);
  return true;
}

bool QtTextInputPlatform::handleKeyText(const QKeyEvent& event) {
  if (!hasClient_ || configuration_.readOnly || event.type() != QEvent::KeyPress) return false;
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
    if (configuration_.inputType != TextInputType::multiline) {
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
  answer(Qt::ImCursorPosition, value_.selection.extentOffset);
  answer(Qt::ImAnchorPosition, value_.selection.baseOffset);
  // An obscured field's text stays with the field.
  answer(Qt::ImSurroundingText, secret ? QString() : toQString(value_.text));
  answer(Qt::ImCurrentSelection, secret ? QString() : toQString(value_.selectedText()));
  answer(Qt::ImTextBeforeCursor,
         secret ? QString()
                : toQString(value_.text.substr(
                      0, std::clamp(value_.selection.extentOffset, 0, int(value_.text.size())))));
  answer(Qt::ImTextAfterCursor, secret ? QString()
                                       : toQString(value_.text.substr(std::clamp(
                                             value_.selection.extentOffset, 0, int(value_.text.size())))));
}

void QtTextInputPlatform::updateInputMethod() const {
  if (QGuiApplication::instance()) QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
}

}  // namespace ui
