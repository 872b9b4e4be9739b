// The share card's cost: building the scene, drawing it (Cairo and Pango),
// and the whole render with PNG encoding, on a document of 100 incomes with a
// goal. The dialog redraws the preview on every option change, so the whole
// render is what decides whether drawing stays on the main loop.
#include <benchmark/benchmark.h>

#include "app/share/share_render.hpp"
#include "app/share/share_scene.hpp"
#include "bench_data.hpp"
#include "core/dates.hpp"

namespace brightfold::bench {
namespace {

DataDocument cardDocument() {
    DataDocument doc = defaultDocument();
    doc.incomes = makeIncomes(100);
    Goal goal;
    goal.id = "g";
    goal.name = "Goal";
    goal.target = 1e7;
    doc.goals = {goal};
    return doc;
}

const TimeMs kNow = localMidnight(2026, 12, 15);

void Scene(benchmark::State& state) {
    const DataDocument doc = cardDocument();
    for (auto _ : state) benchmark::DoNotOptimize(shareCardScene(doc, {}, kNow));
}
BENCHMARK(Scene)->Unit(benchmark::kMillisecond);

void RenderPng(benchmark::State& state) {
    const ShareCardScene scene = shareCardScene(cardDocument(), {}, kNow);
    for (auto _ : state) benchmark::DoNotOptimize(renderShareCard(scene));
}
BENCHMARK(RenderPng)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace brightfold::bench

BENCHMARK_MAIN();
