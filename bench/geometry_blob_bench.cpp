// Encoding and decoding of the feature geometry blob: the feature store writes one blob per
// stored feature and reads one per feature drawn, identified or edited, so both sides run once
// per feature in every query.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "core/geometry_blob.h"
#include "core/geometry_buffer.h"
#include "core/shape_ref.h"

namespace {

// An area of three open rings (an outline and two holes) of the given total size: the
// encoder then has to close every ring, its slowest path.
struct Area {
    std::vector<Tavrik::IntPoint> points;
    std::vector<std::int32_t> sizes;

    explicit Area(std::int32_t pointCount) {
        const std::int32_t outer = pointCount / 2;
        const std::int32_t hole = (pointCount - outer) / 2;
        AddRing(outer, 1'000'000, 0);
        AddRing(hole, 200'000, -400'000);
        AddRing(pointCount - outer - hole, 200'000, 400'000);
    }

    Tavrik::ShapeRef View() const {
        return {Tavrik::kShapeAreas, static_cast<std::int32_t>(points.size()), static_cast<std::int32_t>(sizes.size()),
                sizes.data(), points.data()};
    }

private:
    void AddRing(std::int32_t n, double radius, std::int32_t centreX) {
        for (std::int32_t i = 0; i < n; ++i) {
            const double angle = 2 * std::numbers::pi * i / n;
            points.push_back({centreX + static_cast<std::int32_t>(radius * std::cos(angle)),
                              static_cast<std::int32_t>(radius * std::sin(angle))});
        }
        sizes.push_back(n);
    }
};

void BM_EncodeArea(benchmark::State& state) {
    const Area area(static_cast<std::int32_t>(state.range(0)));
    const Tavrik::ShapeRef shape = area.View();
    std::vector<std::uint8_t> blob;
    for (auto _ : state) {
        blob.clear();
        benchmark::DoNotOptimize(shape.Serialize(blob));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * blob.size()));
    state.SetItemsProcessed(state.iterations());
}

std::vector<std::uint8_t> EncodedArea(std::int64_t pointCount) {
    std::vector<std::uint8_t> blob;
    Area(static_cast<std::int32_t>(pointCount)).View().Serialize(blob);
    return blob;
}

void BM_ViewArea(benchmark::State& state) {
    const std::vector<std::uint8_t> blob = EncodedArea(state.range(0));
    Tavrik::ShapeRef shape;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tavrik::ViewGeometryBlob(blob, shape));
        benchmark::DoNotOptimize(shape);
    }
    // A view reads only the header and part sizes: its cost is per blob, not per byte.
    state.SetItemsProcessed(state.iterations());
}

void BM_DecodeAreaCopy(benchmark::State& state) {
    const std::vector<std::uint8_t> blob = EncodedArea(state.range(0));
    Tavrik::GeometryI buffer;
    std::uint8_t kind = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tavrik::DecodeGeometryBlob(blob, buffer, kind));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * blob.size()));
    state.SetItemsProcessed(state.iterations());
}

// From a tiny area through typical ones to a large coastline.
BENCHMARK(BM_EncodeArea)->RangeMultiplier(16)->Range(4, 65536);
BENCHMARK(BM_ViewArea)->RangeMultiplier(16)->Range(4, 65536);
BENCHMARK(BM_DecodeAreaCopy)->RangeMultiplier(16)->Range(4, 65536);

}  // namespace
