// Reading and writing GPX: a 100,000-point track of the kind a logger leaves after a day at sea,
// parsed into the GPX model and written back out, in MB/s of the input; and one way point whose
// start tag carries ever more attributes, which must cost time in proportion to their number. bench/gpx_compare.sh
// sets TAVRIK_GPX_BENCH_FILE to keep the generated file and times gpsbabel on it beside ours.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "overlays/gpx/parser.h"
#include "overlays/gpx/writer.h"

namespace {

constexpr int kPointCount = 100'000;

// One track of kPointCount points with elevation, time and name, as loggers write them.
std::string MakeTrack()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                       "  <trk>\n    <name>day track</name>\n    <trkseg>\n";
    char point[256];
    for (int i = 0; i < kPointCount; ++i) {
        const int seconds = i * 5;
        std::snprintf(point, sizeof point,
                      "      <trkpt lat=\"%.9f\" lon=\"%.9f\">\n        <ele>%.3f</ele>\n"
                      "        <time>2024-05-%02dT%02d:%02d:%02dZ</time>\n        <name>P%d</name>\n      </trkpt>\n",
                      31.0 + i * 1e-5, 121.5 + i * 2e-5, (i % 100) * 0.25, 1 + seconds / 86400,
                      seconds / 3600 % 24, seconds / 60 % 60, seconds % 60, i);
        text += point;
    }
    text += "    </trkseg>\n  </trk>\n</gpx>\n";
    return text;
}

const std::string& Track()
{
    static const std::string track = [] {
        std::string text = MakeTrack();
        if (const char* keep = std::getenv("TAVRIK_GPX_BENCH_FILE")) std::ofstream(keep, std::ios::binary) << text;
        return text;
    }();
    return track;
}

void ParseAndWriteGpx(benchmark::State& state)
{
    const std::string& input = Track();
    for (auto _ : state) {
        std::istringstream in(input);
        gpx::Parser parser(nullptr);
        if (!gpx::ParseStream(in, parser) || parser.Root() == nullptr) {
            state.SkipWithError("the generated track does not parse");
            break;
        }
        std::ostringstream out;
        gpx::Writer().Write(out, parser.Root());
        benchmark::DoNotOptimize(out.str().size());
        gpx::DeleteAllNodes();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(ParseAndWriteGpx)->Unit(benchmark::kMillisecond);

void ParseManyAttributes(benchmark::State& state)
{
    std::string input = "<gpx><wpt lat=\"1\" lon=\"2\"";
    for (std::int64_t i = 0; i < state.range(0); ++i) input += " a" + std::to_string(i) + "=\"1\"";
    input += "/></gpx>";
    for (auto _ : state) {
        std::istringstream in(input);
        gpx::Parser parser(nullptr);
        benchmark::DoNotOptimize(gpx::ParseStream(in, parser));
        gpx::DeleteAllNodes();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ParseManyAttributes)->Arg(10'000)->Arg(40'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
