/*
 * Resolves text settings from three sources, explicit arguments first, then inherited widgets,
 * then built-in defaults, and hands the result to a RenderParagraph. Text::build lays its own
 * arguments over the nearest DefaultTextStyle and returns a RichText. RichText turns those into
 * painter options, asking Directionality only when no direction was given. Creating and updating
 * the render object share options(), so both resolve alike.
 */
#include "ui/widgets/text.h"

#include "ui/rendering/paragraph.h"

namespace ui {

Directionality::Directionality(Args a) : InheritedWidget(std::move(a.key), std::move(a.child)), textDirection(a.textDirection) {}

TextDirection Directionality::of(BuildContext& context) {
  auto* found = context.dependOnInheritedWidgetOfExactType<Directionality>();
  return found ? found->textDirection : TextDirection::ltr;
}

bool Directionality::updateShouldNotify(const InheritedWidget& old) const {
  return static_cast<const Directionality&>(old).textDirection != textDirection;
}

DefaultTextStyle::DefaultTextStyle(Args a) : InheritedWidget(std::move(a.key), std::move(a.child)), args(std::move(a)) {}

const DefaultTextStyle& DefaultTextStyle::of(BuildContext& context) {
  // Built once and kept for the program's life, so the returned reference stays valid when no
  // widget is found.
  static const DefaultTextStyle fallback(Args{});
  auto* found = context.dependOnInheritedWidgetOfExactType<DefaultTextStyle>();
  return found ? *found : fallback;
}

bool DefaultTextStyle::updateShouldNotify(const InheritedWidget& old) const {
  const Args& o = static_cast<const DefaultTextStyle&>(old).args;
  // Compares the settings Text::build reads, not key or child. A new ambient setting must be added
  // here, or a change to it alone would not notify dependents.
  return !(o.style == args.style) || o.textAlign != args.textAlign || o.maxLines != args.maxLines ||
         o.overflow != args.overflow || o.softWrap != args.softWrap;
}

RichText::RichText(Args a) : LeafRenderObjectWidget(std::move(a.key)), args(std::move(a)) {}

TextPainterOptions RichText::options(BuildContext& context) const {
  TextPainterOptions options{
      .textAlign = args.textAlign,
      .textDirection = args.textDirection ? *args.textDirection : Directionality::of(context),
      .maxLines = args.maxLines,
      .softWrap = args.softWrap,
  };
  // With softWrap off and no maxLines the limit becomes 1; a given maxLines of 3 stays 3.
  if (args.overflow == TextOverflow::ellipsis) {
    options.ellipsis = "\u2026";
    // Without wrapping or a line limit an ellipsis needs the single line.
    if (!options.maxLines && !args.softWrap) options.maxLines = 1;
  }
  return options;
}

std::unique_ptr<RenderObject> RichText::createRenderObject(BuildContext& context) const {
  return std::make_unique<RenderParagraph>(args.text, options(context));
}

void RichText::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  static_cast<RenderParagraph&>(renderObject).configure(args.text, options(context));
}

Text::Text(std::string data) : Text(std::move(data), TextArgs{}) {}
Text::Text(std::string d, TextArgs a) : StatelessWidget(std::move(a.key)), data(std::move(d)), args(std::move(a)) {}

Text Text::rich(TextSpan span, TextArgs args) {
  // `data` stays empty here, as build() uses the span whenever one is set.
  Text text(std::string(), std::move(args));
  text.span = std::move(span);
  return text;
}

WidgetRef Text::build(BuildContext& context) const {
  const DefaultTextStyle::Args& ambient = DefaultTextStyle::of(context).args;
  TextSpan root{.style = ambient.style.merge(args.style)};
  // The span goes below the root instead of replacing it, which keeps the merged ambient style on
  // the root.
  if (span) root.children.push_back(*span);
  else root.text = data;
  return RichText({
      .text = std::move(root),
      .textAlign = args.textAlign.value_or(ambient.textAlign.value_or(TextAlign::start)),
      .textDirection = args.textDirection,
      .softWrap = args.softWrap.value_or(ambient.softWrap),
      .overflow = args.overflow.value_or(ambient.overflow),
      .maxLines = args.maxLines ? args.maxLines : ambient.maxLines,
  });
}

}  // namespace ui
