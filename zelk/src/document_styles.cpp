// The "STYLE" handler: the document's table of text styles.

#include <cmath>

#include "document_connection.h"

namespace zelk {

void DocumentConnection::styleMessage(const Message& message) {
  const Json& body = message.body;
  if (message.name == "/Style.Ensure") {
    const auto face = textField(body, "faceName");
    const auto size = numberField(body, "fontSize");
    const auto fill = colourField(body, "fillColor");
    // The size must lie above 0 and may equal kMaxFontSize; an empty face name counts as missing.
    if (!face || face->empty() || !size || *size <= 0 || *size > kMaxFontSize || !fill) {
      return fail(message, kMalformed, "\"faceName\", \"fontSize\" and \"fillColor\" are required");
    }
    return reply(message, {{"index", styles_.ensure({*face, *size, *fill})}});
  }
  if (message.name == "/Style.Load") {
    const auto index = body.find("styleIndex");
    // An absent index or one like 1.5 is malformed; a whole number that matches no style is
    // answered as not found below.
    if (index == body.end() || !index->is_number_integer()) return fail(message, kMalformed, "\"styleIndex\" is missing");
    // An unsigned index past INT64_MAX would turn negative in get<int64_t>, so it gets no style
    // without asking styles_. Every other index, negative ones included, is left for styles_.at to
    // judge.
    const auto style = index->is_number_unsigned() && index->get<uint64_t>() > INT64_MAX
                           ? std::nullopt
                           : styles_.at(index->get<int64_t>());
    if (!style) return fail(message, kNotFound, "no such style");
    return reply(message, {{"style", {{"faceName", style->faceName},
                                      {"fontSize", style->fontSize},
                                      {"fillColor", style->fillColor}}}});
  }
  fail(message, kUnknownMessage, "unknown style message: " + message.name);
}

}  // namespace zelk
