#pragma once

#include <optional>
#include <string>

#include "ui/painting/text_painter.h"
#include "ui/widgets/render_object_widget.h"

namespace ui {

// The text direction of a subtree (left to right when none is given).
class Directionality : public InheritedWidget {
 public:
  struct Args {
    Key key;
    TextDirection textDirection = TextDirection::ltr;
    WidgetRef child;
  };
  explicit Directionality(Args args);
  static TextDirection of(BuildContext& context);
  bool updateShouldNotify(const InheritedWidget& oldWidget) const override;
  TextDirection textDirection;
};

// The text style, alignment and line limits that Text widgets below start from.
class DefaultTextStyle : public InheritedWidget {
 public:
  struct Args {
    Key key;
    TextStyle style;
    std::optional<TextAlign> textAlign;
    std::optional<int> maxLines;
    TextOverflow overflow = TextOverflow::clip;
    bool softWrap = true;
    WidgetRef child;
  };
  explicit DefaultTextStyle(Args args);
  // The nearest one, or an empty default.
  static const DefaultTextStyle& of(BuildContext& context);
  bool updateShouldNotify(const InheritedWidget& oldWidget) const override;
  Args args;
};

struct TextArgs {
  Key key;
  TextStyle style;
  std::optional<TextAlign> textAlign;
  std::optional<TextDirection> textDirection;
  std::optional<bool> softWrap;
  std::optional<TextOverflow> overflow;
  std::optional<int> maxLines;
};

// A span of styled text, laid out as given.
class RichText : public LeafRenderObjectWidget {
 public:
  struct Args {
    Key key;
    TextSpan text;
    TextAlign textAlign = TextAlign::start;
    std::optional<TextDirection> textDirection;
    bool softWrap = true;
    TextOverflow overflow = TextOverflow::clip;
    std::optional<int> maxLines;
  };
  explicit RichText(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
  Args args;

 private:
  TextPainterOptions options(BuildContext& context) const;
};

// Text in one style, starting from the ambient DefaultTextStyle:
//   Text("Hello"), Text("Hello", {.style = {.fontSize = 12}, .maxLines = 1})
class Text : public StatelessWidget {
 public:
  explicit Text(std::string data);
  Text(std::string data, TextArgs args);
  // Rich text with the ambient style at its root.
  static Text rich(TextSpan span, TextArgs args);
  WidgetRef build(BuildContext& context) const override;

  std::string data;
  std::optional<TextSpan> span;
  TextArgs args;
};

}  // namespace ui
