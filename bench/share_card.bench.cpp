// The share card's cost: building the scene, drawing it (Cairo and Pango),
// and the whole render with PNG encoding, on a document of 100 incomes with a
// goal. The dialog redraws the preview on every option change, so the whole
// render is what decides whether drawing stays on the main loop.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <vector>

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

// Baseline: encoding a flat 2400 x 1260 surface of the card's background,
// without drawing anything. RenderPng over this is the drawing's share.
void EncodeFlatPng(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2400, 1260);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0xfa / 255.0, 0xf9 / 255.0, 0xf7 / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    for (auto _ : state) {
        std::vector<unsigned char> png;
        cairo_surface_write_to_png_stream(
            surface,
            [](void* closure, const unsigned char* data, unsigned int length) {
                auto* out = static_cast<std::vector<unsigned char>*>(closure);
                out->insert(out->end(), data, data + length);
                return CAIRO_STATUS_SUCCESS;
            },
            &png);
        benchmark::DoNotOptimize(png.data());
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(EncodeFlatPng)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace brightfold::bench

BENCHMARK_MAIN();
