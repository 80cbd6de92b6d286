#include <benchmark/benchmark.h>

#include "document_probe.h"

// Opening the long sample document and counting its pages.
static void BM_OpenLongDocument(benchmark::State& state) {
  const std::string path = std::string(FOLIVRA_SAMPLE_PDFS) + "/GeoTopo-komprimiert.pdf";
  for (auto _ : state) benchmark::DoNotOptimize(zelk::countPages(path));
}
BENCHMARK(BM_OpenLongDocument)->Unit(benchmark::kMillisecond);
