// The message path every engine frame and event takes: bytes to message and back.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "base/src/message_text.h"
#include "base/src/native_message.h"

namespace {

using nlohmann::json;

// An engine message of the size the viewport receives with each frame.
json frameMessage() {
  json pages = json::array();
  for (int i = 0; i < 40; ++i) pages.push_back(json{{"index", i}, {"rect", {0.0, i * 1100.0, 850.0, i * 1100.0 + 1100.0}}});
  return json{{"_name", "/Frame"}, {"zoom", 1.25}, {"scroll", {0, 5400}}, {"pages", pages}, {"title", "Übersicht 報告"}};
}

void BM_DecodeMessage(benchmark::State& state) {
  std::string text = frameMessage().dump();
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  for (auto _ : state) {
    auto message = folivra::NativeMessageCodec::decodeMessage(std::span<const std::uint8_t>(bytes));
    benchmark::DoNotOptimize(message);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeMessage);

void BM_EncodeMessage(benchmark::State& state) {
  folivra::NativeMessage message(frameMessage());
  for (auto _ : state) benchmark::DoNotOptimize(folivra::NativeMessageCodec::encodeMessage(message));
}
BENCHMARK(BM_EncodeMessage);

void BM_MaskedText(benchmark::State& state) {
  json message = frameMessage();
  for (auto _ : state) benchmark::DoNotOptimize(folivra::maskedJsonText(message));
}
BENCHMARK(BM_MaskedText);

}  // namespace
