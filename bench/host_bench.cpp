// The host's packing of an engine frame (B, G, R, A rows) into the R, G, B,
// A rows its window textures take, for a 3840 × 2160 frame (a 1920 × 1080
// view at device pixel ratio 2), against MuPDF alone converting the same
// pixels from its BGR colour space into RGB.
#include <benchmark/benchmark.h>
#include <mupdf/fitz.h>

#include <cstdint>
#include <vector>

#include "host/core/frame_pixels.h"

namespace {

constexpr int kWidth = 3840, kHeight = 2160;

// A frame's worth of varied pixels, so that nothing is a constant.
std::vector<std::uint8_t> framePixels() {
  std::vector<std::uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
  return pixels;
}

void BM_ConvertFrame4K_Engine(benchmark::State& state) {
  const std::vector<std::uint8_t> source = framePixels();
  const gui::EngineFramePixels pixels{kWidth, kHeight, kWidth * 4, source.data()};
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    if (!gui::ConvertToRgba(pixels, out)) return state.SkipWithError("not converted");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}

void BM_ConvertFrame4K_MuPdfAlone(benchmark::State& state) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  fz_pixmap* bgr = fz_new_pixmap(ctx, fz_device_bgr(ctx), kWidth, kHeight, nullptr, 1);
  const std::vector<std::uint8_t> source = framePixels();
  std::copy(source.begin(), source.end(), fz_pixmap_samples(ctx, bgr));
  for (auto _ : state) {
    fz_pixmap* rgb = fz_convert_pixmap(ctx, bgr, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 1);
    benchmark::DoNotOptimize(fz_pixmap_samples(ctx, rgb));
    fz_drop_pixmap(ctx, rgb);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
  fz_drop_pixmap(ctx, bgr);
  fz_drop_context(ctx);
}

BENCHMARK(BM_ConvertFrame4K_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertFrame4K_MuPdfAlone)->Unit(benchmark::kMillisecond);

}  // namespace
