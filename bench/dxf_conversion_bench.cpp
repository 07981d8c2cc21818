// The stand-in's AutoCAD conversion service on drawings of blocks, each uploaded with the
// requests the import sends (an opening, then gzip chunks of 1 MiB, the last with the conversion's
// parameters) and timed to the conversion's answer: how soon it refuses a drawing of a few
// kilobytes whose blocks GDAL would expand to a billion lines, and the stand-in's peak memory
// then, both when the measure of the blocks sees them and when they are hidden from it (where
// a limit of the converter process ends the conversion); the peak for the largest insertion it
// lets through; and the time of drawings it converts as before (symbols inserted one by one, and
// the largest drawing it takes, of lines without blocks), which the measure of the blocks and the
// converter process must slow little. Each benchmark starts a stand-in of its own, so that its
// peak memory ("standin_peak_mb") and the processor time per upload of the stand-in and its
// converters ("standin_cpu_ms", which a loaded machine inflates far less than the wall time) are
// the benchmark's own. Last, the download of a large converted store block by block, timed alone,
// with the bytes the stand-in read for it ("standin_read_mb", and "read_per_store", those bytes
// over the store's). Compare builds by the medians of repetitions (--benchmark_repetitions).
#include <benchmark/benchmark.h>

#include "auxdata/epsg_table.h"
#include "auxdata/gzip_member.h"
#include "tests/auxdata/dxf_drawing.h"
#include "tests/net/standin_process.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Tavrik::test::DxfDrawing;
namespace dxf = Tavrik::test;

// The chunk size of the program's upload.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr char kLonLat[] = "+proj=longlat +datum=WGS84 +no_defs";
constexpr char kUtm18North[] = "+proj=utm +zone=18 +datum=WGS84 +units=m +no_defs";

struct Uploaded {
    std::string status;  // of the last chunk's reply: "1" converted, "2" refused; empty without one
    std::string token;
    std::string file;  // the converted store's name
};

// Uploads a drawing as the import does, its coordinates in `source`.
Uploaded Upload(std::uint16_t port, const std::string& drawing, const char* source = kLonLat) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::seconds(600));
    const auto opened = client.Post("/files/upload", {{"file", "plan.dxf"}, {"fileToken", ""}}, "", "application/json");
    if (!opened) return {};
    Uploaded uploaded;
    uploaded.token = nlohmann::json::parse(opened->body, nullptr, false).value("fileToken", "");
    for (std::size_t offset = 0;; offset += kChunkBytes) {
        const bool last = drawing.size() < offset + kChunkBytes;
        const std::size_t length = std::min(kChunkBytes, drawing.size() - offset);
        const auto member = Tavrik::GzipMember(reinterpret_cast<const std::uint8_t*>(drawing.data()) + offset, length);
        httplib::Headers headers = {{"file", "plan.dxf"}, {"fileToken", uploaded.token}, {"status", last ? "1" : "0"}};
        if (last) {
            headers.insert({{"srcPrj", source},
                            {"destPrj", Tavrik::EpsgToProj4(Tavrik::kEpsgWebMercator)},
                            {"xOffset", "0"},
                            {"yOffset", "0"}});
        }
        const auto reply = client.Post("/files/upload", headers, std::string(member.begin(), member.end()),
                                       "application/octet-stream");
        if (!reply) return {};
        const nlohmann::json answer = nlohmann::json::parse(reply->body, nullptr, false);
        uploaded.status = answer.value("status", "");
        uploaded.file = answer.value("file", "");
        if (last || uploaded.status != "0") return uploaded;
    }
}

// Downloads the converted store of an upload block by block, each asked for as the program asks
// for it and inflated (kept in memory, where the program appends it to the store's file); the
// store's size, or -1 when a block did not come.
std::int64_t Download(std::uint16_t port, const Uploaded& uploaded) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::seconds(60));
    std::string store;
    for (;;) {
        const auto reply = client.Post(
            "/files/download",
            {{"file", uploaded.file}, {"fileToken", uploaded.token}, {"pos", std::to_string(store.size())}}, "",
            "application/octet-stream");
        std::vector<std::uint8_t> block;
        if (!reply || !Tavrik::InflateMember(reply->body, block, kChunkBytes)) return -1;
        store.append(block.begin(), block.end());
        const std::string status = reply->get_header_value("status");
        if (status == "1") return static_cast<std::int64_t>(store.size());
        if (status != "0" || block.empty()) return -1;
    }
}

// The processor time the stand-in and the converters it has waited for have spent (user and
// system), in ms: on a loaded machine it varies far less than the wall time.
double CpuMs(const Tavrik::Testing::StandinProcess& standin) {
    std::ifstream stat("/proc/" + std::to_string(standin.Pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 17 && fields >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The bytes the stand-in and the converters it has waited for have read through the system's read
// calls (files above all), in MB.
double ReadMb(const Tavrik::Testing::StandinProcess& standin) {
    return static_cast<double>(standin.BytesRead()) / 1e6;
}

// The stand-in's resident peak, in MB.
double PeakMb(const Tavrik::Testing::StandinProcess& standin) {
    return static_cast<double>(standin.PeakResidentKib()) / 1024.0;
}

// A stand-in of the benchmark's own on a data folder of its own, which goes with it.
class BenchStandin {
public:
    BenchStandin() : data_(MakeFolder()) {
        if (!data_.empty())
            standin_.emplace(std::vector<std::string>{"--data", data_.string(), "--conversion-exchanges", "1000",
                                                      "--conversion-bytes", "1000000000"});
    }
    ~BenchStandin() {
        standin_.reset();
        std::error_code ignored;
        if (!data_.empty()) std::filesystem::remove_all(data_, ignored);
    }
    BenchStandin(const BenchStandin&) = delete;
    BenchStandin& operator=(const BenchStandin&) = delete;

    // Null, with the benchmark skipped, when the stand-in did not start.
    const Tavrik::Testing::StandinProcess* Started(benchmark::State& state) const {
        if (standin_ && standin_->Started()) return &*standin_;
        state.SkipWithError(data_.empty() ? "no temporary folder" : "the stand-in did not start");
        return nullptr;
    }

private:
    static std::filesystem::path MakeFolder() {
        char pattern[] = "/tmp/tavrik-dxf-bench-XXXXXX";
        return mkdtemp(pattern) ? std::filesystem::path(pattern) : std::filesystem::path();
    }

    std::filesystem::path data_;
    std::optional<Tavrik::Testing::StandinProcess> standin_;
};

// Uploads one drawing again and again; `converts`: whether the service should convert it. The
// converted stores wait for a download that never comes; the stand-in may hold many of them.
void Uploads(benchmark::State& state, const std::string& drawing, bool converts) {
    const BenchStandin bench;
    const Tavrik::Testing::StandinProcess* started = bench.Started(state);
    if (!started) return;
    const Tavrik::Testing::StandinProcess& standin = *started;
    const double cpuBefore = CpuMs(standin);
    for (auto _ : state) {
        if (Upload(standin.Port(), drawing).status != (converts ? "1" : "2")) {
            state.SkipWithError(converts ? "the drawing did not convert" : "the drawing was not refused");
            break;
        }
    }
    state.counters["drawing_kb"] = static_cast<double>(drawing.size()) / 1024.0;
    state.counters["standin_peak_mb"] = PeakMb(standin);
    state.counters["standin_cpu_ms"] = (CpuMs(standin) - cpuBefore) / static_cast<double>(state.iterations());
}

// Ten blocks, each inserting the one before ten times: a billion lines.
void RefuseFanOut(benchmark::State& state) { Uploads(state, dxf::FanOutDrawing(10, 10).Text(), false); }
BENCHMARK(RefuseFanOut)->Unit(benchmark::kMillisecond);

// The billion lines hidden from the measure: the converter's limits end the conversion.
void RefuseHiddenFanOut(benchmark::State& state) {
    Uploads(state, dxf::HiddenFanOutDrawing(10, 10).Text(), false);
}
BENCHMARK(RefuseHiddenFanOut)->Unit(benchmark::kMillisecond)->Iterations(3);

// Ten thousand copies of a polyline of 10,000 vertices hidden from the measure: 1.6 GB of points.
void RefuseHiddenPolylines(benchmark::State& state) {
    Uploads(state, dxf::HiddenFanOutDrawing(5, 10, dxf::DxfPolyline(10000)).Text(), false);
}
BENCHMARK(RefuseHiddenPolylines)->Unit(benchmark::kMillisecond)->Iterations(3);

// One insertion just inside the limit: a block of four circles nested five deep, ten times a
// level (40,000 circles of 91 points).
void ConvertLargestInsertion(benchmark::State& state) {
    DxfDrawing drawing;
    drawing.Block("B0", "100",
                  dxf::DxfJoin({dxf::DxfCircle(0, 0), dxf::DxfCircle(0.001, 0), dxf::DxfCircle(0, 0.001),
                                dxf::DxfCircle(0.001, 0.001)}));
    for (int level = 1; level < 5; ++level)
        drawing.Block("B" + std::to_string(level), std::to_string(100 + level),
                      dxf::DxfInsertions("B" + std::to_string(level - 1), 10, 0.002));
    drawing.Entities(dxf::DxfInsert("B4", -76.5, 38.9));
    Uploads(state, drawing.Text(), true);
}
BENCHMARK(ConvertLargestInsertion)->Unit(benchmark::kMillisecond)->Iterations(3);

// 5,000 buoys (a circle and a line) inserted one by one, as a chart drawing places its symbols.
void ConvertSymbols(benchmark::State& state) {
    DxfDrawing drawing;
    drawing.Block("BUOY", "20", dxf::DxfJoin({dxf::DxfCircle(0, 0), dxf::DxfLine(0, 0, 0, 0.002)}));
    for (int i = 0; i < 5000; ++i)
        drawing.Entities(dxf::DxfInsert("BUOY", -76.5 + (i % 100) * 0.003, 38.9 + (i / 100) * 0.003));
    Uploads(state, drawing.Text(), true);
}
BENCHMARK(ConvertSymbols)->Unit(benchmark::kMillisecond);

// The largest drawing the service takes (just under 10 MiB), of lines alone.
void ConvertLargestDrawing(benchmark::State& state) {
    constexpr std::size_t kLargest = (std::size_t{10} << 20) - 4096;
    DxfDrawing drawing;
    for (int i = 0; i < 130000; ++i)
        drawing.Entities(dxf::DxfLine(-76.5 + (i % 1000) * 1e-4, 38.9 + (i / 1000) * 1e-4));
    std::string text = drawing.Text();
    if (text.size() > kLargest) {
        state.SkipWithError("the drawing is larger than the service takes");
        return;
    }
    Uploads(state, text, true);
}
BENCHMARK(ConvertLargestDrawing)->Unit(benchmark::kMillisecond)->Iterations(3);

// Circles of 5 m, 25 m apart, in UTM zone 18 north near Annapolis, each of 91 points: 150,000 of
// them are a drawing of 10 MB (the most the service takes is 10 MiB) and a store of some 120 MB.
// Each is converted untimed, then its store downloaded block by block (timed).
void DownloadCircles(benchmark::State& state) {
    const std::string drawing =
        DxfDrawing()
            .Entities(dxf::DxfCircleGrid(static_cast<int>(state.range(0)), 400, 370000, 4300000, 25, 5))
            .Text();
    const BenchStandin bench;
    const Tavrik::Testing::StandinProcess* started = bench.Started(state);
    if (!started) return;
    const Tavrik::Testing::StandinProcess& standin = *started;
    double readMb = 0;
    double storeMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Uploaded uploaded = Upload(standin.Port(), drawing, kUtm18North);
        const double readBefore = ReadMb(standin);
        state.ResumeTiming();
        const std::int64_t size = uploaded.status == "1" ? Download(standin.Port(), uploaded) : -1;
        state.PauseTiming();
        readMb += ReadMb(standin) - readBefore;
        storeMb = static_cast<double>(size) / 1e6;
        state.ResumeTiming();
        if (size < 0) {
            state.SkipWithError(uploaded.status == "1" ? "the store did not come down" : "the drawing did not convert");
            break;
        }
    }
    const double downloads = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["drawing_kb"] = static_cast<double>(drawing.size()) / 1024.0;
    state.counters["store_mb"] = storeMb;
    state.counters["standin_read_mb"] = readMb / downloads;
    state.counters["read_per_store"] = storeMb > 0 ? readMb / downloads / storeMb : 0;
}
BENCHMARK(DownloadCircles)->Arg(20000)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
