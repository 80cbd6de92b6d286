#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/src/text_editing_delta.h"
#include "pdf/src/face.h"
#include "pdf/src/text_style.h"
#include "ui/painting/color.h"
#include "ui/services/text_editing.h"

namespace folivra {

// One change that a paragraph applied to its editing value and that its
// backend still has to send to the engine. Offsets are UTF-16 code units.
class ParaLocalDelta {
 public:
  virtual ~ParaLocalDelta() = default;

  // A text delta of kind select: it changes nothing the engine keeps.
  virtual bool isTextEditingDeltaNonTextUpdate() const { return false; }
  // The full text form, which includes the document's text.
  virtual std::string toString() const = 0;
  // The same form with every document text replaced by its length, for log
  // lines, which never carry the user's text.
  virtual std::string describe() const { return toString(); }
};

enum class ParaLocalDeltaTextType { insert, remove, replace, select };

std::string toString(ParaLocalDeltaTextType type);

// A text or selection change.
class ParaLocalDeltaText : public ParaLocalDelta {
 public:
  using StylePtr = std::shared_ptr<const PDFTextStyle>;

  ParaLocalDeltaText(ParaLocalDeltaTextType type, int start, int end, std::u16string text,
                     ui::TextSelection selection, ui::TextRange composing, TextEditingDeltaSource source,
                     StylePtr caretStyle = nullptr)
      : type(type), start(start), end(end), text(std::move(text)), selection(selection), composing(composing),
        source(source), caretStyle(std::move(caretStyle)) {}

  // The local delta of a text-editing delta: an insertion sits at its
  // offset, a deletion and a replacement keep their range, a non-text update
  // becomes a selection at [0, 0).
  static ParaLocalDeltaText fromTextEditingDelta(const ui::TextEditingDelta& delta, TextEditingDeltaSource source,
                                                 StylePtr caretStyle = nullptr);

  bool isSelection() const { return type == ParaLocalDeltaTextType::select; }
  bool isReplacement() const { return type == ParaLocalDeltaTextType::replace; }
  bool isTextEditingDeltaNonTextUpdate() const override { return isSelection(); }

  // "TEXT: insert/action/3-3/abc SEL:6-6".
  std::string toString() const override;
  // "TEXT: insert/action/3-3/<3 units> SEL:6-6".
  std::string describe() const override;

  ParaLocalDeltaTextType type;
  int start;
  // Exclusive; a negative end of a replacement runs to the end of the text.
  int end;
  std::u16string text;
  ui::TextSelection selection;
  ui::TextRange composing;
  TextEditingDeltaSource source;
  // The style the user picked at a collapsed caret, which the inserted text takes.
  StylePtr caretStyle;

 private:
  std::string form(const std::string& shownText) const;
};

// A style change over [start, end); an end of -1 runs to the end of the text.
// Only the given attributes change.
class ParaLocalDeltaStyle : public ParaLocalDelta {
 public:
  ParaLocalDeltaStyle(int start, int end, FacePtr face = nullptr, std::optional<double> fontSize = std::nullopt,
                      std::optional<ui::Color> color = std::nullopt)
      : start(start), end(end), face(std::move(face)), fontSize(fontSize), color(color) {}

  // "STYLE: 0--1/Helvetica/12/4278190080"; absent attributes read "null".
  std::string toString() const override;

  int start;
  int end;
  FacePtr face;
  std::optional<double> fontSize;
  std::optional<ui::Color> color;
};

// The alignment of the whole paragraph: "left", "center" or "right".
class ParaLocalDeltaAlignment : public ParaLocalDelta {
 public:
  explicit ParaLocalDeltaAlignment(std::string alignment) : alignment(std::move(alignment)) {}

  // "ALIGN: center".
  std::string toString() const override { return "ALIGN: " + alignment; }

  std::string alignment;
};

}  // namespace folivra
