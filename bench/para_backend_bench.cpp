// One keystroke in a long text block: the typed character's reply merged into
// the mirror of a 20,000-character block, then the caret and selection
// queries the next frame asks of it.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "pdf/src/para/para_backend.h"
#include "pdf/src/para/para_text_painter.h"
#include "ui/foundation/virtual_event_loop.h"

namespace {

using nlohmann::json;
using namespace folivra;

constexpr int kChars = 20000;
// 20,000 characters at 80 a line give 250 lines, each 80 * 6 = 480 wide.
constexpr int kPerLine = 80;
constexpr double kAdvance = 6;

// The engine's side answers at once with a prepared reply.
class ImmediateHost : public ParaHost {
 public:
  // Ignores the message and returns whatever reply holds at that moment, so the right reply must
  // be in place before the backend posts.
  ui::Future<NativeMessagePtr> postMessage(json) override {
    return ui::Future<NativeMessagePtr>::fromValue(reply);
  }
  // 250 lines of 15, the height of 12 plus the leading of 3, make the block 3,750 high.
  ui::Rect rect() const override { return ui::Rect::fromLTWH(72, 72, kPerLine * kAdvance, kChars / kPerLine * 15.0); }
  void setRectWithoutMessage(const ui::Rect&) override {}
  double zoom() const override { return 1.5; }
  ui::Future<StylePtr> loadStyle(std::int64_t) override { return ui::Future<StylePtr>::fromValue(style); }

  NativeMessagePtr reply;
  StylePtr style = std::make_shared<const PDFTextStyle>(nullptr, 12, ui::Color(4278190080u));
};

// Layout shared by both replies. Lines follow on without gaps, from 0 to 80 up to 19,920 to
// 20,000. Word boundaries fall on multiples of 6, the last at 19,998, since every sixth character
// is a space.
json layoutOf() {
  json lines = json::array();
  for (int start = 0; start < kChars; start += kPerLine)
    lines.push_back({{"start", start}, {"end", start + kPerLine}, {"left", 0}, {"width", kPerLine * kAdvance},
                     {"height", 12}, {"ascent", 9.6}, {"descent", 2.4}, {"leading", 3}, {"hardBreak", false}});
  json boundaries = json::array();
  for (int at = 0; at <= kChars; at += 6) boundaries.push_back(at);
  return json{{"lines", lines}, {"wordBoundaries", boundaries}};
}

// Wraps a delta as a successful edit reply, with the same rectangle as the host's: 72 to 552
// across and 72 to 3,822 down.
json replyOf(json delta) {
  json data = {{"props", {{"rect", {72, 72, 72 + kPerLine * kAdvance, 72 + kChars / kPerLine * 15.0}}}},
               {"para", {{"alignment", "left"}, {"delta", std::move(delta)}}}};
  return json{{"_name", "RE:/Edit"}, {"_success", true}, {"data", std::move(data)}};
}

void BM_TypeIntoLongBlock(benchmark::State& state) {
  ui::VirtualEventLoop loop;
  ImmediateHost host;
  ParaBackend backend(host);

  json full = layoutOf();
  full["type"] = "FULL";
  full["chars"] = {{"codes", json::array()}, {"styles", json::array()}, {"advances", json::array()}};
  for (int i = 0; i < kChars; ++i) {
    // The conditional yields an int, so the space is stored as the number 32 like the letters'
    // codes.
    full["chars"]["codes"].push_back(i % 6 == 5 ? ' ' : 'a' + i % 26);
    full["chars"]["styles"].push_back(0);
    full["chars"]["advances"].push_back(kAdvance);
  }
  host.reply = std::make_shared<const NativeMessage>(replyOf(std::move(full)));
  ui::unawaited(backend.init());
  // The full reply has to be merged before the text is read below and before the host's reply is
  // replaced.
  loop.runUntilIdle();

  // The character typed at the caret replaces the one there, so the block
  // keeps its size from one iteration to the next.
  constexpr int kCaret = kChars / 2 + 17;
  // The reply carries the whole layout again, all 250 lines, though only one character changes.
  // With the caret at 10,017 it deletes 10,017 to 10,018 and inserts one character there: 20,000 -
  // 1 + 1.
  json typed = layoutOf();
  typed["deleteStart"] = kCaret;
  typed["deleteEnd"] = kCaret + 1;
  typed["insertStart"] = kCaret;
  typed["chars"] = {{"codes", {'x'}}, {"styles", {0}}, {"advances", {kAdvance}}};
  host.reply = std::make_shared<const NativeMessage>(replyOf(std::move(typed)));

  ui::TextEditingValue value = ui::TextEditingValue::fromText(backend.text());
  // The selection runs from 9,917 to 10,018 and so touches three lines, those starting at 9,840,
  // 9,920 and 10,000.
  value.selection = {kCaret - 100, kCaret + 1};
  // The painter gets the backend and the value through callbacks that return references, so one
  // painter made before the loop serves every iteration.
  ParaTextPainter painter([&]() -> const ParaBackend& { return backend; },
                          [&]() -> const ui::TextEditingValue& { return value; });
  auto delta = std::make_shared<ParaLocalDeltaText>(ParaLocalDeltaTextType::insert, kCaret, kCaret, u"x",
                                                    ui::TextSelection::collapsed(kCaret + 1), ui::TextRange::empty(),
                                                    TextEditingDeltaSource::ime);
  for (auto _ : state) {
    backend.push(delta);
    // The reply is delivered through the loop, so it must run idle before the queries for them to
    // see the merged block.
    loop.runUntilIdle();
    benchmark::DoNotOptimize(painter.getOffsetForCaret({kCaret + 1}, {}));
    benchmark::DoNotOptimize(painter.getFullHeightForCaret({kCaret + 1}, {}));
    benchmark::DoNotOptimize(painter.getBoxesForSelection(value.selection));
    benchmark::DoNotOptimize(painter.preferredLineHeight());
  }
}
BENCHMARK(BM_TypeIntoLongBlock);

}  // namespace
