// Feeds damaged chart cells to the cell reader. A small valid cell (every layer kind, an index
// with node records, shared edges, rings, extension records, plain features, a rule table and a
// key block) is written once; each input either patches bytes of it, with the descriptor CRC
// made right again or not, so that the reader gets past its open check and meets damaged counts
// and offsets deep inside, or is taken whole as a cell. The reader must fail or end its walks
// cleanly, never read out of bounds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "presentation/oec_rule_table.h"
#include "presentation/presentation_rule.h"
#include "core/byte_buffer.h"
#include "store/oec_file.h"
#include "tests/s57/oec_cell_fixture.h"

namespace {

using namespace Tavrik;

// Input bytes: a mode byte, then patches of a 16-bit position and a value.
constexpr std::uint8_t kModeWhole = 0x01;
constexpr std::uint8_t kModeFixCrc = 0x02;
constexpr std::size_t kPatchSize = 3;
constexpr double kHitTolerance = 50.0;

std::string TemporaryPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / ("oec_reader_fuzz_" + std::to_string(::getpid()) + name)).string();
}

std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> BuildBaseCell()
{
    TavrikTest::OecCellFixture fixture;
    for (int i = 0; i < 12; ++i) {
        fixture.AddPoint(75, i * 40, (i * 37) % 300, {{116, "light " + std::to_string(i)}, {136, "10,20"}}, 3);
    }
    std::vector<SoundingPoint> soundings;
    for (int i = 0; i < 20; ++i) soundings.push_back({(i * 53) % 400, (i * 29) % 400, (i * 17) % 60});
    fixture.AddSoundings(soundings, 2);
    const EdgeGeom& a = fixture.Edge({{0, 0}, {200, 0}, {200, 200}}, 1);
    const EdgeGeom& b = fixture.Edge({{200, 200}, {0, 200}, {0, 0}});
    const EdgeGeom& hole = fixture.Edge({{50, 50}, {60, 50}, {60, 60}, {50, 50}});
    fixture.AddLine(30, {&a, &b}, {1, 2}, {2, 1});
    auto& area = fixture.AddArea(302, {&a, &b, &hole}, {2, 1}, {1, 1, 1}, {1, 1, 2}, {{18, "1"}});
    auto flags = std::make_unique<GeomExtFlags>(3);
    flags->SetNibble(0, kEdgeDepthContour | kEdgeDepthArea);
    flags->values = {5.0, kGeomExtMissing};
    fixture.SetGeomExt(area, std::move(flags));
    fixture.SetRules(1, 0);
    auto& wreck = fixture.AddPoint(159, 100, 100);
    auto pairs = std::make_unique<GeomExtPairs>();
    pairs->flag = 1;
    pairs->values = {2.0, 10.0};
    fixture.SetGeomExt(wreck, std::move(pairs));
    fixture.AddPlain(306, {{116, "plain"}});
    AppendOecRuleHead(1, 0, 1, 21010, fixture.ruleBlock);
    AppendLE(fixture.ruleBlock, std::int32_t{2});
    fixture.ruleBlock.push_back(3);  // a CS instruction calling procedure 9
    fixture.ruleBlock.push_back(9);
    fixture.header.name = "FUZZCELL";
    fixture.header.extent[2] = 10.0;
    fixture.header.extent[3] = 10.0;
    const std::string path = TemporaryPath("_base.oec");
    std::vector<std::uint8_t> bytes;
    if (fixture.Write(path)) bytes = ReadAll(path);
    std::remove(path.c_str());
    return bytes;
}

// The file each input is written to, removed when the fuzzer ends.
struct InputFile {
    InputFile() : path(TemporaryPath(".oec")) {}
    ~InputFile() { std::remove(path.c_str()); }
    std::string path;
};

void FixCrc(std::vector<std::uint8_t>& cell)
{
    if (cell.size() < static_cast<std::size_t>(kOecHeaderSize)) return;
    const std::int64_t layers = LoadLE<std::int32_t>(cell.data() + 92);
    if (layers < 0 || kOecHeaderSize + layers * kOecDescriptorSize > static_cast<std::int64_t>(cell.size())) return;
    const std::uint32_t crc = OecCrc32(0, cell.data() + kOecHeaderSize, static_cast<std::size_t>(layers * kOecDescriptorSize));
    for (int i = 0; i < 4; ++i) cell[108 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
}

void Exercise(OECFile& cell)
{
    OECFile::Feature feature;
    OECFile::FeatureIterator walk;
    GeometryI geometry;
    for (const OecDescriptor& descriptor : cell.Descriptors()) {
        walk.StartAll(cell.Stream(), descriptor);
        while (walk.Next()) {
            OECFile::FeatureHandle handle;
            handle.classCode = descriptor.classCode;
            handle.prim = descriptor.prim;
            walk.GetPointEntry(handle.point);
            walk.GetSoundingEntry(handle.sounding);
            walk.GetExtentEntry(handle.extent);
            if (handle.ReadFeature(cell, feature)) {
                std::uint8_t flags[32];
                feature.GetAttrList(136, flags);
                feature.References(0);
                feature.References(1);
            }
            handle.ReadGeometry(cell, geometry);
        }
    }
    OECFile::HitList hits;
    cell.HitTestPoint(hits, {100, 100}, kHitTolerance);
    cell.HitTestRect(hits, {-100, -100, 500, 500});
    OECFile::AreaData area;
    OECFile::CoordBuffer coords;
    cell.ForEachCoverageArea(feature, area, coords, geometry, [](const GeometryI&) { return true; }, nullptr);
    OecKeyCounts counts;
    std::vector<OecKeyEntry> keys;
    cell.ReadKeyBlock(counts, keys);
    LoadRuleTable(cell, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<std::uint8_t> base = BuildBaseCell();
    static const InputFile input;
    const std::string& path = input.path;
    if (size == 0 || base.empty()) return 0;
    std::vector<std::uint8_t> cell;
    if ((data[0] & kModeWhole) != 0) {
        cell.assign(data + 1, data + size);
    } else {
        cell = base;
        for (std::size_t at = 1; at + kPatchSize <= size; at += kPatchSize) {
            const std::size_t position = (data[at] | (std::size_t{data[at + 1]} << 8)) % cell.size();
            cell[position] = data[at + 2];
        }
        if ((data[0] & kModeFixCrc) != 0) FixCrc(cell);
    }
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(cell.data()), static_cast<std::streamsize>(cell.size()));
    }
    OECFile reader;
    if (reader.Open(path)) Exercise(reader);
    reader.Close();
    GetRuleSet().Clear();
    return 0;
}
